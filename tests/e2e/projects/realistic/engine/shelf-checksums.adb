with Shelf.Convert;

package body Shelf.Checksums is

   use type Interfaces.Unsigned_32;

   function Of_Text (S : String) return Interfaces.Unsigned_32 is
      C : Interfaces.Unsigned_32 := 16#FFFF_FFFF#;
   begin
      for Ch of S loop
         C := Interfaces.Shift_Right (C, 8) xor Interfaces.Unsigned_32 (Character'Pos (Ch));
      end loop;
      return C xor Shelf.Convert.To_Bits (Float (S'Length));
   end Of_Text;

end Shelf.Checksums;
