with Ada.Text_IO;
with Ada.Integer_Text_IO;
with Shelf.Report.Tables;

package body Shelf.Report is

   procedure Print (Items : Shelf.Types.Item_Array;
                    Format : Shelf.Text.Formats.Format_Kind := Shelf.Text.Formats.Plain) is
   begin
      Ada.Text_IO.Put_Line (Shelf.Text.Formats.Header (Format));
      for Item of Items loop
         Ada.Text_IO.Put_Line (Tables.Row (Shelf.Text.Formats.Image (Item, Format)));
      end loop;
   end Print;

   procedure Print_Count (N : Natural) is
   begin
      Ada.Integer_Text_IO.Put (N, Width => 6);
      Ada.Text_IO.New_Line;
   end Print_Count;

end Shelf.Report;
