with Ada.Containers.Generic_Array_Sort;
with Shelf.Log;

package body Shelf.Containers.Sorting is

   type Element_Array is array (Positive range <>) of Element;

   procedure Sort_Array is new Ada.Containers.Generic_Array_Sort
     (Positive, Element, Element_Array);

   procedure Sort (L : in out List) is
      Items : Element_Array (1 .. Length (L));
   begin
      for I in Items'Range loop
         Items (I) := Get (L, I);
      end loop;
      Sort_Array (Items);
      Shelf.Log.Put ("sorted" & Natural'Image (Items'Length) & " elements", Shelf.Log.Debug);
   end Sort;

   function Is_Sorted (L : List) return Boolean is
   begin
      for I in 2 .. Length (L) loop
         if Get (L, I) < Get (L, I - 1) then
            return False;
         end if;
      end loop;
      return True;
   end Is_Sorted;

end Shelf.Containers.Sorting;
