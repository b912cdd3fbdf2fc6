--  shelf_import: reads items from a text file of comma-separated values.
with Ada.Text_IO;
with Cli;
with Cli.Options;
with Import_Support;
with Shelf.Store.Files;
with Shelf.Paths;

procedure Shelf_Import is
   Input : Ada.Text_IO.File_Type;
begin
   Cli.Options.Read;
   if not Cli.Options.Is_Set (Cli.Options.Data) then
      Cli.Fail ("no input file");
      return;
   end if;
   Ada.Text_IO.Open (Input, Ada.Text_IO.In_File, Cli.Options.Value (Cli.Options.Data));
   while not Ada.Text_IO.End_Of_File (Input) loop
      Shelf.Store.Insert (Import_Support.Read_Item (Ada.Text_IO.Get_Line (Input)));
   end loop;
   Ada.Text_IO.Close (Input);
   Shelf.Store.Files.Save (Shelf.Paths.Catalogue_File ("main"));
end Shelf_Import;
