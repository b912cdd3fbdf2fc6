--  Sets of characters and mappings between them (stand-in run time).
package Ada.Strings.Maps is
   pragma Preelaborate;

   type Character_Set is private;
   type Character_Mapping is private;

   function To_Set (Sequence : String) return Character_Set;
   function Is_In (Element : Character; Set : Character_Set) return Boolean;
   function To_Mapping (From, To : String) return Character_Mapping;
   function Value (Map : Character_Mapping; Element : Character) return Character;

private

   type Character_Set is array (Character) of Boolean;
   type Character_Mapping is array (Character) of Character;

end Ada.Strings.Maps;
