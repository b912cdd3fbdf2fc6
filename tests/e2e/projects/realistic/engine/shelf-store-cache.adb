with Shelf.Store.Memory;

package body Shelf.Store.Cache is

   Space : Shelf.Store.Memory.Buffer;

   type Slot is record
      Id   : Shelf.Types.Item_Id := Shelf.Types.No_Item;
      Used : Natural := 0;
   end record;

   Slots : array (1 .. Capacity) of Slot;

   procedure Forget (Id : Shelf.Types.Item_Id) is
      use type Shelf.Types.Item_Id;
   begin
      for S of Slots loop
         if S.Id = Id then
            S := (others => <>);
         end if;
      end loop;
   end Forget;

   procedure Evict is separate;

end Shelf.Store.Cache;
