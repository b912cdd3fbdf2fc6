pragma Warnings (Off);
pragma Ada_95;
pragma No_Run_Time;
with System;
package ada_main is


   VORN_Version : constant String :=
                    "VORN Version: 14.2.0" & ASCII.NUL;
   pragma Export (C, VORN_Version, "__vorn_version");

   VORN_Version_Address : constant System.Address := VORN_Version'Address;
   pragma Export (C, VORN_Version_Address, "__vorn_version_address");

   Ada_Main_Program_Name : constant String := "_ada_main" & ASCII.NUL;
   pragma Export (C, Ada_Main_Program_Name, "__vorn_ada_main_program_name");

   procedure adainit;
   pragma Export (C, adainit, "adainit");

   procedure adafinal;
   pragma Export (C, adafinal, "adafinal");

   function main
     (argc : Integer;
      argv : System.Address;
      envp : System.Address)
      return Integer;
   pragma Export (C, main, "main");

   type Version_32 is mod 2 ** 32;
   u00001 : constant Version_32 := 16#504dc0e4#;
   pragma Export (C, u00001, "mainB");
   u00002 : constant Version_32 := 16#7cab5be7#;
   pragma Export (C, u00002, "systemS");
   u00003 : constant Version_32 := 16#46fe189a#;
   pragma Export (C, u00003, "finB");
   u00004 : constant Version_32 := 16#b43e9c81#;
   pragma Export (C, u00004, "finS");
   u00005 : constant Version_32 := 16#b62c684c#;
   pragma Export (C, u00005, "pkgB");
   u00006 : constant Version_32 := 16#5ef07436#;
   pragma Export (C, u00006, "pkgS");
   u00007 : constant Version_32 := 16#d7999786#;
   pragma Export (C, u00007, "ada__text_ioB");
   u00008 : constant Version_32 := 16#c693177a#;
   pragma Export (C, u00008, "ada__text_ioS");
   u00009 : constant Version_32 := 16#3ffc8e18#;
   pragma Export (C, u00009, "adaS");
   u00010 : constant Version_32 := 16#2be7350b#;
   pragma Export (C, u00010, "sfinB");
   u00011 : constant Version_32 := 16#6f11818b#;
   pragma Export (C, u00011, "sfinS");

   --  BEGIN ELABORATION ORDER
   --  system%s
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
