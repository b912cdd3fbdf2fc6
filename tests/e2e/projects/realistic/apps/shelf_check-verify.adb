with Ada.Strings.Unbounded;

separate (Shelf_Check)
procedure Verify is
   All_Names : Shelf.Names.List;

   procedure Show (Name : Ada.Strings.Unbounded.Unbounded_String) is
   begin
      Ada.Text_IO.Put_Line (Ada.Strings.Unbounded.To_String (Name));
   end Show;

   procedure Show_All is new Shelf.Names.Iteration (Show);
begin
   Shelf.Names.Add (All_Names, Ada.Strings.Unbounded.To_Unbounded_String ("shelf"));
   Shelf.Sorted_Names.Sort (All_Names);
   if not Shelf.Sorted_Names.Is_Sorted (All_Names) then
      Ada.Text_IO.Put_Line ("names out of order");
   end if;
   Show_All (All_Names);
end Verify;
