with Shelf.Types;

package Shelf.Store.Ordered is

   procedure Remember (Title : String; Id : Shelf.Types.Item_Id);
   function First_Title return String;

end Shelf.Store.Ordered;
