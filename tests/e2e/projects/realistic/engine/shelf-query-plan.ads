with Shelf.Query.Parser;
with Shelf.Types;

package Shelf.Query.Plan is

   type Id_List is array (Positive range <>) of Shelf.Types.Item_Id;

   function Execute (Tree : Parser.Node) return Id_List;

end Shelf.Query.Plan;
