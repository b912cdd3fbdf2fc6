--  Sets of ordered elements (stand-in run time).
generic
   type Element_Type is private;
   with function "<" (Left, Right : Element_Type) return Boolean is <>;
   with function "=" (Left, Right : Element_Type) return Boolean is <>;
package Ada.Containers.Ordered_Sets is
   pragma Preelaborate;

   type Set is tagged private;
   type Cursor is private;
   No_Element : constant Cursor;

   function Length (Container : Set) return Count_Type;
   function Is_Empty (Container : Set) return Boolean;
   procedure Clear (Container : in out Set);
   function Has_Element (Position : Cursor) return Boolean;
   function Next (Position : Cursor) return Cursor;
   function First (Container : Set) return Cursor;
   function Element (Position : Cursor) return Element_Type;
   function Contains (Container : Set; Item : Element_Type) return Boolean;
   procedure Insert (Container : in out Set; New_Item : Element_Type);
   procedure Include (Container : in out Set; New_Item : Element_Type);

private

   type Set is tagged null record;
   type Cursor is new Integer;
   No_Element : constant Cursor := 0;

end Ada.Containers.Ordered_Sets;
