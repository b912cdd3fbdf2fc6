with Ada.Strings.UTF_Encoding;

package Shelf.Text.Utf8 is

   subtype Encoded is Ada.Strings.UTF_Encoding.UTF_8_String;

   function Encode (S : String) return Encoded;
   function Decode (S : Encoded) return String;

end Shelf.Text.Utf8;
