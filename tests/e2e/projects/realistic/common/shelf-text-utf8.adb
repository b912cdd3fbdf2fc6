with Ada.Strings.UTF_Encoding.Strings;

package body Shelf.Text.Utf8 is

   function Encode (S : String) return Encoded is
     (Ada.Strings.UTF_Encoding.Strings.Encode (S));

   function Decode (S : Encoded) return String is
     (Ada.Strings.UTF_Encoding.Strings.Decode (S));

end Shelf.Text.Utf8;
