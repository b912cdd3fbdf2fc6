with Ada.Text_IO;

procedure Cli.Usage (Summary : String) is
begin
   Ada.Text_IO.Put_Line ("usage: " & Program_Name & " " & Summary);
end Cli.Usage;
