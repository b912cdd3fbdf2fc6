--  Files of stream elements (stand-in run time).
with Ada.IO_Exceptions;

package Ada.Streams.Stream_IO is

   type Stream_Access is access all Root_Stream_Type'Class;
   type File_Type is limited private;
   type File_Mode is (In_File, Out_File, Append_File);

   procedure Create
     (File : in out File_Type;
      Mode : File_Mode := Out_File;
      Name : String := "";
      Form : String := "");
   procedure Open
     (File : in out File_Type;
      Mode : File_Mode;
      Name : String;
      Form : String := "");
   procedure Close (File : in out File_Type);
   function Stream (File : File_Type) return Stream_Access;
   function End_Of_File (File : File_Type) return Boolean;

   Name_Error : exception renames Ada.IO_Exceptions.Name_Error;
   End_Error  : exception renames Ada.IO_Exceptions.End_Error;

private

   type File_Type is new Integer;

end Ada.Streams.Stream_IO;
