private package Shelf.Store.Index is

   procedure Add (Id : Shelf.Types.Item_Id; Position : Positive);
   procedure Delete (Id : Shelf.Types.Item_Id);
   function Position (Id : Shelf.Types.Item_Id) return Natural;

end Shelf.Store.Index;
