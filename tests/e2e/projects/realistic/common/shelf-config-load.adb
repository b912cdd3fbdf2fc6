with Shelf.Text;

separate (Shelf.Config)
procedure Load (From : String) is
   File : Ada.Text_IO.File_Type;
begin
   Ada.Text_IO.Open (File, Ada.Text_IO.In_File, From);
   while not Ada.Text_IO.End_Of_File (File) loop
      declare
         Line : constant String := Shelf.Text.Trimmed (Ada.Text_IO.Get_Line (File));
      begin
         if Shelf.Text.Starts_With (Line, "verbose") then
            Verbose := True;
         end if;
      end;
   end loop;
   Ada.Text_IO.Close (File);
end Load;
