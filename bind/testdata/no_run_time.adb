pragma Warnings (Off);
pragma Ada_95;
pragma Source_File_Name (ada_main, Spec_File_Name => "b~main.ads");
pragma Source_File_Name (ada_main, Body_File_Name => "b~main.adb");
pragma Suppress (Overflow_Check);

package body ada_main is

   E06 : Short_Integer; pragma Import (Ada, E06, "pkg_E");
   E05 : Short_Integer; pragma Import (Ada, E05, "pkg_E");
   E04 : Short_Integer; pragma Import (Ada, E04, "fin_E");
   E03 : Short_Integer; pragma Import (Ada, E03, "fin_E");
   E11 : Short_Integer; pragma Import (Ada, E11, "sfin_E");
   E10 : Short_Integer; pragma Import (Ada, E10, "sfin_E");

   Is_Elaborated : Boolean := False;

   procedure adafinal is
      procedure s_stalib_adafinal;
      pragma Import (Ada, s_stalib_adafinal, "system__standard_library__adafinal");

      procedure Runtime_Finalize;
      pragma Import (C, Runtime_Finalize, "__vorn_runtime_finalize");

   begin
      if not Is_Elaborated then
         return;
      end if;
      Is_Elaborated := False;
      Runtime_Finalize;
      s_stalib_adafinal;
   end adafinal;

   procedure adainit is
   begin
      null;

      Pkg'Elab_Body;
      E06 := E06 + 1;
      E04 := E04 + 1;
      Sfin'Elab_Spec;
      E11 := E11 + 1;
   end adainit;

   procedure Ada_Main_Program;
   pragma Import (Ada, Ada_Main_Program, "_ada_main");

   function main
     (argc : Integer;
      argv : System.Address;
      envp : System.Address)
      return Integer
   is
      procedure Initialize (Addr : System.Address);
      pragma Import (C, Initialize, "__vorn_initialize");

      procedure Finalize;
      pragma Import (C, Finalize, "__vorn_finalize");
      Ensure_Reference : aliased System.Address := Ada_Main_Program_Name'Address;
      pragma Volatile (Ensure_Reference);

   begin
      Initialize (System.Null_Address);
      adainit;
      Ada_Main_Program;
      adafinal;
      Finalize;
      return (0);
   end;

--  BEGIN Object file/option list
   --   ./pkg.o
   --   ./fin.o
   --   ./sfin.o
   --   ./main.o
   --   -L./
   --   -L@RTS@/adalib/
--  END Object file/option list   

end ada_main;
