--  Vectors of elements of one indefinite type (stand-in run time).
generic
   type Index_Type is range <>;
   type Element_Type (<>) is private;
   with function "=" (Left, Right : Element_Type) return Boolean is <>;
package Ada.Containers.Indefinite_Vectors is
   pragma Preelaborate;

   type Vector is tagged private;
   type Cursor is private;
   No_Element : constant Cursor;

   function Length (Container : Vector) return Count_Type;
   function Is_Empty (Container : Vector) return Boolean;
   procedure Clear (Container : in out Vector);
   function Has_Element (Position : Cursor) return Boolean;
   function Next (Position : Cursor) return Cursor;
   subtype Extended_Index is Index_Type'Base range Index_Type'First - 1 .. Index_Type'Last;
   No_Index : constant Extended_Index := Extended_Index'First;
   function First (Container : Vector) return Cursor;
   function First_Index (Container : Vector) return Index_Type;
   function Last_Index (Container : Vector) return Extended_Index;
   function Element (Container : Vector; Index : Index_Type) return Element_Type;
   function Element (Position : Cursor) return Element_Type;
   procedure Append (Container : in out Vector; New_Item : Element_Type);
   procedure Replace_Element (Container : in out Vector; Index : Index_Type; New_Item : Element_Type);
   procedure Delete_Last (Container : in out Vector);

private

   type Vector is tagged null record;
   type Cursor is new Integer;
   No_Element : constant Cursor := 0;

end Ada.Containers.Indefinite_Vectors;
