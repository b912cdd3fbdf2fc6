--  Classification and conversion of characters (stand-in run time).
package Ada.Characters.Handling is
   pragma Preelaborate;

   function Is_Control (Item : Character) return Boolean;
   function Is_Letter (Item : Character) return Boolean;
   function Is_Lower (Item : Character) return Boolean;
   function Is_Upper (Item : Character) return Boolean;
   function Is_Digit (Item : Character) return Boolean;
   function Is_Alphanumeric (Item : Character) return Boolean;
   function Is_Space (Item : Character) return Boolean;
   function To_Lower (Item : Character) return Character;
   function To_Upper (Item : Character) return Character;
   function To_Lower (Item : String) return String;
   function To_Upper (Item : String) return String;

end Ada.Characters.Handling;
