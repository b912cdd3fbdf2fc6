--  Operations on wide strings of fixed length (stand-in run time).
package Ada.Strings.Wide_Fixed is
   pragma Preelaborate;

   function Index
     (Source  : Wide_String;
      Pattern : Wide_String;
      Going   : Direction := Forward) return Natural;
   function Trim (Source : Wide_String; Side : Trim_End) return Wide_String;
   procedure Move (Source : Wide_String; Target : out Wide_String);

end Ada.Strings.Wide_Fixed;
