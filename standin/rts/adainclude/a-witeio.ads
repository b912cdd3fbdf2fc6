--  Text input and output of wide characters (stand-in run time).
with Ada.IO_Exceptions;

package Ada.Wide_Text_IO is

   type File_Type is limited private;
   type File_Mode is (In_File, Out_File, Append_File);

   procedure Put (Item : Wide_String);
   procedure Put_Line (Item : Wide_String);
   procedure New_Line;
   function Get_Line return Wide_String;

   Name_Error : exception renames Ada.IO_Exceptions.Name_Error;
   End_Error  : exception renames Ada.IO_Exceptions.End_Error;

private

   type File_Type is new Integer;

end Ada.Wide_Text_IO;
