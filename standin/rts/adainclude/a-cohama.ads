--  Maps by hashed keys (stand-in run time).
generic
   type Key_Type is private;
   type Element_Type is private;
   with function Hash (Key : Key_Type) return Hash_Type;
   with function Equivalent_Keys (Left, Right : Key_Type) return Boolean;
   with function "=" (Left, Right : Element_Type) return Boolean is <>;
package Ada.Containers.Hashed_Maps is
   pragma Preelaborate;

   type Map is tagged private;
   type Cursor is private;
   No_Element : constant Cursor;

   function Length (Container : Map) return Count_Type;
   function Is_Empty (Container : Map) return Boolean;
   procedure Clear (Container : in out Map);
   function Has_Element (Position : Cursor) return Boolean;
   function Next (Position : Cursor) return Cursor;
   function Find (Container : Map; Key : Key_Type) return Cursor;
   function Contains (Container : Map; Key : Key_Type) return Boolean;
   function Element (Container : Map; Key : Key_Type) return Element_Type;
   function Key (Position : Cursor) return Key_Type;
   function Element (Position : Cursor) return Element_Type;
   procedure Insert (Container : in out Map; Key : Key_Type; New_Item : Element_Type);
   procedure Include (Container : in out Map; Key : Key_Type; New_Item : Element_Type);
   procedure Delete (Container : in out Map; Key : Key_Type);
   function First (Container : Map) return Cursor;

private

   type Map is tagged null record;
   type Cursor is new Integer;
   No_Element : constant Cursor := 0;

end Ada.Containers.Hashed_Maps;
