--  Operations on strings of fixed length (stand-in run time).
with Ada.Strings.Maps;

package Ada.Strings.Fixed is
   pragma Preelaborate;

   function Index
     (Source  : String;
      Pattern : String;
      Going   : Direction := Forward) return Natural;
   function Trim (Source : String; Side : Trim_End) return String;
   function Head (Source : String; Count : Natural; Pad : Character := Space) return String;
   function Tail (Source : String; Count : Natural; Pad : Character := Space) return String;
   procedure Move (Source : String; Target : out String);
   function Translate
     (Source  : String;
      Mapping : Ada.Strings.Maps.Character_Mapping) return String;

end Ada.Strings.Fixed;
