with Ada.Containers.Vectors;

package body Shelf.Containers is

   package Element_Vectors is new Ada.Containers.Vectors (Positive, Element);

   Store : Element_Vectors.Vector;

   procedure Add (To : in out List; E : Element) is
   begin
      Element_Vectors.Append (Store, E);
      To.Count := To.Count + 1;
   end Add;

   function Length (L : List) return Natural is (L.Count);

   function Get (L : List; Index : Positive) return Element is
   begin
      pragma Assert (Index <= L.Count);
      return Element_Vectors.Element (Store, Index);
   end Get;

   function Contains (L : List; E : Element) return Boolean is
   begin
      for I in 1 .. L.Count loop
         if Element_Vectors.Element (Store, I) = E then
            return True;
         end if;
      end loop;
      return False;
   end Contains;

end Shelf.Containers;
