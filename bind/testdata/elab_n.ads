pragma Warnings (Off);
pragma Ada_95;
with System;
package ada_main is

   procedure adainit;
   pragma Export (C, adainit, "adainit");

   procedure adafinal;
   pragma Export (C, adafinal, "adafinal");

   type Version_32 is mod 2 ** 32;
   u00001 : constant Version_32 := 16#504dc0e4#;
   pragma Export (C, u00001, "mainB");
   u00002 : constant Version_32 := 16#ec059b26#;
   pragma Export (C, u00002, "system__standard_libraryB");
   u00003 : constant Version_32 := 16#39346649#;
   pragma Export (C, u00003, "system__standard_libraryS");
   u00004 : constant Version_32 := 16#46fe189a#;
   pragma Export (C, u00004, "finB");
   u00005 : constant Version_32 := 16#b43e9c81#;
   pragma Export (C, u00005, "finS");
   u00006 : constant Version_32 := 16#b62c684c#;
   pragma Export (C, u00006, "pkgB");
   u00007 : constant Version_32 := 16#5ef07436#;
   pragma Export (C, u00007, "pkgS");
   u00008 : constant Version_32 := 16#d7999786#;
   pragma Export (C, u00008, "ada__text_ioB");
   u00009 : constant Version_32 := 16#c693177a#;
   pragma Export (C, u00009, "ada__text_ioS");
   u00010 : constant Version_32 := 16#3ffc8e18#;
   pragma Export (C, u00010, "adaS");
   u00011 : constant Version_32 := 16#2be7350b#;
   pragma Export (C, u00011, "sfinB");
   u00012 : constant Version_32 := 16#6f11818b#;
   pragma Export (C, u00012, "sfinS");
   u00013 : constant Version_32 := 16#7cab5be7#;
   pragma Export (C, u00013, "systemS");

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

end ada_main;
