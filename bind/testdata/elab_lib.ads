pragma Warnings (Off);
pragma Ada_95;
with System;
package libmain is

   procedure libinit;
   pragma Export (C, libinit, "libinit");
   pragma Linker_Constructor (libinit);

   procedure libfinal;
   pragma Export (C, libfinal, "libfinal");
   pragma Linker_Destructor (libfinal);

   type Version_32 is mod 2 ** 32;
   u00001 : constant Version_32 := 16#504dc0e4#;
   pragma Export (C, u00001, "mainB");

   --  BEGIN ELABORATION ORDER
   --  system%s
   --  system.standard_library%s
   --  system.standard_library%b
   --  ada%s
   --  ada.text_io%s
   --  ada.text_io%b
   --  pkg%s
   --  pkg%b
   --  fin%s
   --  fin%b
   --  sfin%s
   --  sfin%b
   --  main%b
   --  END ELABORATION ORDER

end libmain;
