with Shelf.Containers;
with Shelf.Store.Index;
with Shelf.Store.Cache;

package body Shelf.Store is

   use type Shelf.Types.Item_Id;

   function Same (Left, Right : Shelf.Types.Item) return Boolean is (Left.Id = Right.Id);

   package Item_Lists is new Shelf.Containers (Shelf.Types.Item, Same);

   Items : Item_Lists.List;

   procedure Insert (Item : Shelf.Types.Item) is
   begin
      Item_Lists.Add (Items, Item);
      Index.Add (Item.Id, Item_Lists.Length (Items));
      Cache.Forget (Item.Id);
   end Insert;

   procedure Remove (Id : Shelf.Types.Item_Id) is
   begin
      Index.Delete (Id);
      Cache.Forget (Id);
   end Remove;

   function Find (Id : Shelf.Types.Item_Id) return Shelf.Types.Item is
      Position : constant Natural := Index.Position (Id);
   begin
      if Position = 0 then
         raise Not_Found;
      end if;
      return Item_Lists.Get (Items, Position);
   end Find;

   function Count return Natural is (Item_Lists.Length (Items));

end Shelf.Store;
