with Shelf.Types;

package Shelf.Store is

   procedure Insert (Item : Shelf.Types.Item);
   procedure Remove (Id : Shelf.Types.Item_Id);
   function Find (Id : Shelf.Types.Item_Id) return Shelf.Types.Item;
   function Count return Natural;

   Not_Found : exception;

end Shelf.Store;
