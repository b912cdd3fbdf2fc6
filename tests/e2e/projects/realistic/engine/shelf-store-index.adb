with Ada.Containers.Hashed_Maps;
with Shelf.Hashing;

package body Shelf.Store.Index is

   function Hash (Id : Shelf.Types.Item_Id) return Ada.Containers.Hash_Type is
     (Shelf.Hashing (Shelf.Types.Item_Id'Image (Id)));

   use type Shelf.Types.Item_Id;

   package Id_Maps is new Ada.Containers.Hashed_Maps
     (Key_Type        => Shelf.Types.Item_Id,
      Element_Type    => Positive,
      Hash            => Hash,
      Equivalent_Keys => "=");

   Map : Id_Maps.Map;

   procedure Add (Id : Shelf.Types.Item_Id; Position : Positive) is
   begin
      Id_Maps.Include (Map, Id, Position);
   end Add;

   procedure Delete (Id : Shelf.Types.Item_Id) is
   begin
      if Id_Maps.Contains (Map, Id) then
         Id_Maps.Delete (Map, Id);
      end if;
   end Delete;

   function Position (Id : Shelf.Types.Item_Id) return Natural is
     (if Id_Maps.Contains (Map, Id) then Id_Maps.Element (Map, Id) else 0);

end Shelf.Store.Index;
