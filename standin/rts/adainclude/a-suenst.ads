--  Encoding and decoding of values of type String (stand-in run time).
package Ada.Strings.UTF_Encoding.Strings is
   pragma Pure;

   function Encode
     (Item        : String;
      Output_Scheme : Encoding_Scheme;
      Output_BOM  : Boolean := False) return UTF_String;
   function Encode (Item : String; Output_BOM : Boolean := False) return UTF_8_String;
   function Decode (Item : UTF_String; Input_Scheme : Encoding_Scheme) return String;
   function Decode (Item : UTF_8_String) return String;

end Ada.Strings.UTF_Encoding.Strings;
