with Interfaces;

package Shelf.Checksums is
   pragma Preelaborate;

   function Of_Text (S : String) return Interfaces.Unsigned_32;

end Shelf.Checksums;
