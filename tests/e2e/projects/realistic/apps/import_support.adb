with Ada.Strings.Unbounded;
with Shelf.Text.Formats.Csv;
with Shelf.Ids;

package body Import_Support is

   package Item_Ids is new Shelf.Ids (Shelf.Types.Item_Id);

   function Read_Item (Line : String) return Shelf.Types.Item is
      use Shelf.Text.Formats.Csv;
   begin
      Lines_Read := Lines_Read + 1;
      return (Id    => Item_Ids.Next,
              Title => Ada.Strings.Unbounded.To_Unbounded_String (Field (Line, 2)),
              Count => Shelf.Types.Quantity'Value (Field (Line, 3)),
              Cost  => 0.0);
   end Read_Item;

end Import_Support;
