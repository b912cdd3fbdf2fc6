--  Directories and the files in them (stand-in run time).
with Ada.Calendar;
with Ada.IO_Exceptions;

package Ada.Directories is

   type File_Kind is (Directory, Ordinary_File, Special_File);
   type File_Size is range 0 .. 2 ** 63 - 1;

   function Current_Directory return String;
   procedure Set_Directory (Directory : String);
   procedure Create_Directory (New_Directory : String; Form : String := "");
   procedure Create_Path (New_Directory : String; Form : String := "");
   procedure Delete_File (Name : String);
   procedure Rename (Old_Name, New_Name : String);
   procedure Copy_File (Source_Name, Target_Name : String; Form : String := "");

   function Full_Name (Name : String) return String;
   function Simple_Name (Name : String) return String;
   function Containing_Directory (Name : String) return String;
   function Extension (Name : String) return String;
   function Base_Name (Name : String) return String;
   function Compose
     (Containing_Directory : String := "";
      Name                 : String;
      Extension            : String := "") return String;

   function Exists (Name : String) return Boolean;
   function Kind (Name : String) return File_Kind;
   function Size (Name : String) return File_Size;
   function Modification_Time (Name : String) return Ada.Calendar.Time;

   Status_Error : exception renames Ada.IO_Exceptions.Status_Error;
   Name_Error   : exception renames Ada.IO_Exceptions.Name_Error;
   Use_Error    : exception renames Ada.IO_Exceptions.Use_Error;

end Ada.Directories;
