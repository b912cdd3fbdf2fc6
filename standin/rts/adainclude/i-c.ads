--  The types of the C language (stand-in run time).
package Interfaces.C is
   pragma Pure;

   CHAR_BIT : constant := 8;

   type int is new Integer;
   type short is new Short_Integer;
   type long is range -(2 ** 63) .. 2 ** 63 - 1;
   type unsigned is mod 2 ** 32;
   type unsigned_long is mod 2 ** 64;
   type size_t is mod 2 ** 64;
   type C_float is new Float;
   type double is new Long_Float;

   type char is new Character;
   nul : constant char := char'First;
   type char_array is array (size_t range <>) of aliased char;

   function To_C (Item : String; Append_Nul : Boolean := True) return char_array;
   function To_Ada (Item : char_array; Trim_Nul : Boolean := True) return String;

end Interfaces.C;
