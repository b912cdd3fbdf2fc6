--  A list of elements of any type, in the order they were added.
generic
   type Element is private;
   with function "=" (Left, Right : Element) return Boolean is <>;
package Shelf.Containers is

   type List is private;

   procedure Add (To : in out List; E : Element);
   function Length (L : List) return Natural;
   function Get (L : List; Index : Positive) return Element;
   function Contains (L : List; E : Element) return Boolean;

private

   type List is record
      Count : Natural := 0;
   end record;

end Shelf.Containers;
