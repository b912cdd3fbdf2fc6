with Ada.Text_IO;
with Shelf.Paths;
with Shelf.Config.Defaults;

package body Cli.Commands.Run_Check is

   Found : Natural := 0;

   function Problems return Natural is (Found);

   procedure Check_All is
   begin
      if not Shelf.Paths.Exists (Shelf.Config.Defaults.File_Name) then
         Found := Found + 1;
         Ada.Text_IO.Put_Line ("no " & Shelf.Config.Defaults.File_Name);
      end if;
   end Check_All;

end Cli.Commands.Run_Check;
