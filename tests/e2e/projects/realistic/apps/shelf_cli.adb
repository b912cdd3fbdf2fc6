--  shelf_cli: runs a query over the catalogue and prints what it finds.
with Ada.Command_Line;
with Cli.Commands.Run_Query;
with Cli.Options;
with Cli.Usage;
with Shelf.Log;
with Shelf.Version;

procedure Shelf_Cli is
begin
   Cli.Options.Read;
   if Cli.Options.Is_Set (Cli.Options.Help) or else Ada.Command_Line.Argument_Count = 0 then
      Cli.Usage ("[-v] [--format=plain|csv|json] QUERY");
      return;
   end if;
   Shelf.Log.Put ("shelf " & Shelf.Version.Text);
   Cli.Commands.Run_Query (Cli.Options.Value (Cli.Options.Data));
end Shelf_Cli;
