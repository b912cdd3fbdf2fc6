with Ada.Command_Line;
with Ada.Text_IO;
with Cli.Colors;

package body Cli is

   procedure Fail (Message : String) is
   begin
      Ada.Text_IO.Put_Line (Ada.Text_IO.Standard_Error, Cli.Colors.Red & Program_Name & ": " & Message & Cli.Colors.Plain);
      Ada.Command_Line.Set_Exit_Status (Ada.Command_Line.Failure);
   end Fail;

   function Program_Name return String is (Ada.Command_Line.Command_Name);

end Cli;
