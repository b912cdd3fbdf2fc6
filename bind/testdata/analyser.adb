pragma Warnings (Off);
pragma Ada_95;
pragma Source_File_Name (ada_main_for_main, Spec_File_Name => "b~main.ads");
pragma Source_File_Name (ada_main_for_main, Body_File_Name => "b~main.adb");
pragma Suppress (Overflow_Check);
with Ada.Exceptions;

package body ada_main_for_main is

   procedure adafinal is

      procedure Runtime_Finalize;
      pragma Import (C, Runtime_Finalize, "__vorn_runtime_finalize");

   begin
      Runtime_Finalize;
      System.Standard_Library.Adafinal;
   end adafinal;

   procedure adainit is
   begin
      System.Standard_Library'Elab_Body;
      Ada.Text_Io'Elab_Body;
      Pkg'Elab_Body;
      Sfin'Elab_Spec;
      Main'Elab_Subp_Body;
   end adainit;

   procedure Ada_Main_Program;
   pragma Import (Ada, Ada_Main_Program, "_ada_main");

   procedure call_main_subprogram is 
   begin
      Ada_Main_Program;
   end call_main_subprogram;

   function main
     (argc : Integer;
      argv : System.Address;
      envp : System.Address)
      return Integer
   is
   begin
      adainit;
      call_main_subprogram;
      adafinal;
      return (vorn_exit_status);
   end;

--  BEGIN Object file/option list
   --   ./pkg.o
   --   ./fin.o
   --   ./sfin.o
   --   ./main.o
   --   -L./
   --   -L@RTS@/adalib/
   --   -shared
   --   -lvorn-14
--  END Object file/option list   

end ada_main_for_main;
