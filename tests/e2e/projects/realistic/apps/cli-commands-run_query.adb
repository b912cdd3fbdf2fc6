with Shelf.Query;
with Shelf.Report;
with Cli.Options;

procedure Cli.Commands.Run_Query (Text : String) is
   R : constant Shelf.Query.Result := Shelf.Query.Run (Text);
begin
   if Cli.Options.Is_Set (Cli.Options.Format) then
      Shelf.Report.Print (R.Items, Shelf.Text.Formats.Format_Kind'Value (Cli.Options.Value (Cli.Options.Format)));
   else
      Shelf.Report.Print (R.Items);
   end if;
   Shelf.Report.Print_Count (R.Length);
end Cli.Commands.Run_Query;
