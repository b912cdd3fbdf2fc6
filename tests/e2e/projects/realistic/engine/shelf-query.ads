with Shelf.Store;
pragma Elaborate_All (Shelf.Store);
with Shelf.Types;

package Shelf.Query is

   type Result (Length : Natural) is record
      Items : Shelf.Types.Item_Array (1 .. Length);
   end record;

   function Run (Text : String) return Result;
   Last_Count : Natural := Shelf.Store.Count;

end Shelf.Query;
