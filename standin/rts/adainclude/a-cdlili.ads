--  Lists linked both ways (stand-in run time).
generic
   type Element_Type is private;
   with function "=" (Left, Right : Element_Type) return Boolean is <>;
package Ada.Containers.Doubly_Linked_Lists is
   pragma Preelaborate;

   type List is tagged private;
   type Cursor is private;
   No_Element : constant Cursor;

   function Length (Container : List) return Count_Type;
   function Is_Empty (Container : List) return Boolean;
   procedure Clear (Container : in out List);
   function Has_Element (Position : Cursor) return Boolean;
   function Next (Position : Cursor) return Cursor;
   function First (Container : List) return Cursor;
   function Element (Position : Cursor) return Element_Type;
   procedure Append (Container : in out List; New_Item : Element_Type);
   procedure Prepend (Container : in out List; New_Item : Element_Type);

private

   type List is tagged null record;
   type Cursor is new Integer;
   No_Element : constant Cursor := 0;

end Ada.Containers.Doubly_Linked_Lists;
