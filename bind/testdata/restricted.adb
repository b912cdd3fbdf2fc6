pragma Warnings (Off);
pragma Ada_95;
pragma Source_File_Name (ada_main, Spec_File_Name => "b~main.ads");
pragma Source_File_Name (ada_main, Body_File_Name => "b~main.adb");
pragma Suppress (Overflow_Check);

package body ada_main is

   E07 : Short_Integer; pragma Import (Ada, E07, "pkg_E");
   E06 : Short_Integer; pragma Import (Ada, E06, "pkg_E");
   E05 : Short_Integer; pragma Import (Ada, E05, "fin_E");
   E04 : Short_Integer; pragma Import (Ada, E04, "fin_E");
   E12 : Short_Integer; pragma Import (Ada, E12, "sfin_E");
   E11 : Short_Integer; pragma Import (Ada, E11, "sfin_E");

   Sec_Default_Sized_Stacks : array (1 .. 1) of aliased System.Secondary_Stack.SS_Stack (System.Parameters.Runtime_Default_Sec_Stack_Size);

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
      Binder_Sec_Stacks_Count : Natural;
      pragma Import (Ada, Binder_Sec_Stacks_Count, "__vorn_binder_ss_count");

      Default_Secondary_Stack_Size : System.Parameters.Size_Type;
      pragma Import (C, Default_Secondary_Stack_Size, "__vorn_default_ss_size");
      Default_Sized_SS_Pool : System.Address;
      pragma Import (Ada, Default_Sized_SS_Pool, "__vorn_default_ss_pool");

   begin
      null;

      ada_main'Elab_Body;
      Default_Secondary_Stack_Size := System.Parameters.Runtime_Default_Sec_Stack_Size;
      Binder_Sec_Stacks_Count := 1;
      Default_Sized_SS_Pool := Sec_Default_Sized_Stacks'Address;


      System.Standard_Library'Elab_Body;
      Ada.Text_Io'Elab_Body;
      Pkg'Elab_Body;
      E07 := E07 + 1;
      E05 := E05 + 1;
      Sfin'Elab_Spec;
      E12 := E12 + 1;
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
      if vorn_argc = 0 then
         vorn_argc := argc;
         vorn_argv := argv;
      end if;
      vorn_envp := envp;

      Initialize (System.Null_Address);
      adainit;
      Ada_Main_Program;
      adafinal;
      Finalize;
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

end ada_main;
