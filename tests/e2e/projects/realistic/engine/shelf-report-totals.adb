with Ada.Float_Text_IO;
with Ada.Text_IO;

package body Shelf.Report.Totals is

   function Sum (Items : Shelf.Types.Item_Array) return Shelf.Types.Price is separate;
   function Average (Items : Shelf.Types.Item_Array) return Float is separate;

   procedure Print (Items : Shelf.Types.Item_Array) is
   begin
      Ada.Text_IO.Put ("total: " & Shelf.Types.Price'Image (Sum (Items)) & "  average: ");
      Ada.Float_Text_IO.Put (Average (Items), Fore => 4, Aft => 2, Exp => 0);
      Ada.Text_IO.New_Line;
   end Print;

end Shelf.Report.Totals;
