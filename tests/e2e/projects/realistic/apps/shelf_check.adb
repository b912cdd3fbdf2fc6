--  shelf_check: checks the configuration and the catalogue's names.
with Ada.Environment_Variables;
with Ada.Text_IO;
with Shelf.Config;
with Shelf.Names;
with Shelf.Sorted_Names;
with Shelf.Containers.Iteration;
with Cli.Commands.Run_Check;

procedure Shelf_Check is

   procedure Verify is separate;

begin
   if Ada.Environment_Variables.Exists ("SHELF_CONFIG") then
      Shelf.Config.Load (Ada.Environment_Variables.Value ("SHELF_CONFIG"));
   end if;
   Verify;
   Cli.Commands.Run_Check.Check_All;
end Shelf_Check;
