with Ada.Text_IO;
with Shelf.Errors;

package body Shelf.Config is

   procedure Load (From : String) is separate;

   procedure Save (To : String) is
      File : Ada.Text_IO.File_Type;
   begin
      Ada.Text_IO.Create (File, Ada.Text_IO.Out_File, To);
      Ada.Text_IO.Put_Line (File, "page_size=" & Positive'Image (Page_Size));
      Ada.Text_IO.Close (File);
   exception
      when others =>
         raise Shelf.Errors.Config_Error with "cannot save " & To;
   end Save;

end Shelf.Config;
