--  Sorting of the lists of Shelf.Containers.
generic
   with function "<" (Left, Right : Element) return Boolean is <>;
package Shelf.Containers.Sorting is

   procedure Sort (L : in out List);
   function Is_Sorted (L : List) return Boolean;

end Shelf.Containers.Sorting;
