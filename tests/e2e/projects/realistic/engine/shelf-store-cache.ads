private package Shelf.Store.Cache is

   Capacity : constant := 128;

   procedure Forget (Id : Shelf.Types.Item_Id);
   procedure Evict;

end Shelf.Store.Cache;
