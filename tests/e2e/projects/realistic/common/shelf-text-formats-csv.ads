package Shelf.Text.Formats.Csv is

   Separator : constant Character := ',';

   function Line (Item : Shelf.Types.Item) return String;
   function Header_Line return String;
   function Field (Line : String; Number : Positive) return String;

end Shelf.Text.Formats.Csv;
