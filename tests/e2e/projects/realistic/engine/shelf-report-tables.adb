with Ada.Strings.Fixed;
with Shelf.Text.Wide;

package body Shelf.Report.Tables is

   function Row (Text : String) return String is
     ("| " & Ada.Strings.Fixed.Head (Text, Width - 4) & " |");

   procedure Show (Text : String) is
   begin
      Shelf.Text.Wide.Put_Line (Shelf.Text.Wide.Widen (Row (Text)));
   end Show;

   function Rule return String is (Ada.Strings.Fixed."*" (Width, '-'));

end Shelf.Report.Tables;
