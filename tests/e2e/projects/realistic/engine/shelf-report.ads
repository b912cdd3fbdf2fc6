with Shelf.Types;
with Shelf.Text.Formats;

package Shelf.Report is

   procedure Print (Items : Shelf.Types.Item_Array;
                    Format : Shelf.Text.Formats.Format_Kind := Shelf.Text.Formats.Plain);
   procedure Print_Count (N : Natural);

end Shelf.Report;
