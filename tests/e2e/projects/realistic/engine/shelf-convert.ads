with Ada.Unchecked_Conversion;
with Interfaces;

package Shelf.Convert is
   pragma Preelaborate;

   function To_Bits is new Ada.Unchecked_Conversion (Float, Interfaces.Unsigned_32);
   function From_Bits is new Ada.Unchecked_Conversion (Interfaces.Unsigned_32, Float);

end Shelf.Convert;
