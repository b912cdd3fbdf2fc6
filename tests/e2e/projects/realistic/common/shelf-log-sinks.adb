with Ada.Text_IO;

package body Shelf.Log.Sinks is

   To_Error : Boolean := False;

   procedure Write (Line : String) is
   begin
      if To_Error then
         Ada.Text_IO.Put_Line (Ada.Text_IO.Standard_Error, Line);
      else
         Ada.Text_IO.Put_Line (Line);
      end if;
   end Write;

   procedure Use_Standard_Error (Yes : Boolean) is
   begin
      To_Error := Yes;
   end Use_Standard_Error;

end Shelf.Log.Sinks;
