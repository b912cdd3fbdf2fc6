--  Conversion between encodings of Unicode text (stand-in run time).
package Ada.Strings.UTF_Encoding.Conversions is
   pragma Pure;

   function Convert
     (Item          : UTF_String;
      Input_Scheme  : Encoding_Scheme;
      Output_Scheme : Encoding_Scheme;
      Output_BOM    : Boolean := False) return UTF_String;

end Ada.Strings.UTF_Encoding.Conversions;
