--  The standard library unit of the stand-in run time, which every
--  partition's main program finalizes.
package System.Standard_Library is
   pragma Preelaborate;

   procedure Adafinal;
   pragma Import (C, Adafinal, "system__standard_library__adafinal");

end System.Standard_Library;
