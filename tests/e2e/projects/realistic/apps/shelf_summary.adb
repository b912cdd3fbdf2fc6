--  shelf_summary: statistics of the catalogue, or of a random sample.
with Ada.Text_IO;
with Shelf.Int_Vectors;
with Shelf.Random_Fill;
with Shelf.Report.Totals;
with Shelf.Stats;
with Shelf.C_Api;
with Shelf.Checksums;

procedure Shelf_Summary is
   Sample : Shelf.Stats.Sample (1 .. 100);
   Counts : Shelf.Int_Vectors.Vector;
begin
   Shelf.Random_Fill.Fill (Sample);
   for I in 1 .. 10 loop
      Shelf.Int_Vectors.Append (Counts, Shelf.Random_Fill.Pick (1, 10));
   end loop;
   Ada.Text_IO.Put_Line ("mean:" & Float'Image (Shelf.Stats.Mean (Sample)));
   Ada.Text_IO.Put_Line ("deviation:" & Float'Image (Shelf.Stats.Deviation (Sample)));
   Ada.Text_IO.Put_Line ("items:" & Shelf.C_Api.Item_Count'Image);
   Ada.Text_IO.Put_Line ("check:" & Shelf.Checksums.Of_Text ("shelf")'Image);
   Shelf.Report.Totals.Print ((1 .. 0 => <>));
end Shelf_Summary;
