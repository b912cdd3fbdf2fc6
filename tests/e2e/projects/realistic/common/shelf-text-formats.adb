with Shelf.Text.Formats.Csv;
with Shelf.Text.Formats.Json;

package body Shelf.Text.Formats is

   function Image (Item : Shelf.Types.Item; Format : Format_Kind := Plain) return String is
   begin
      case Format is
         when Plain =>
            return Ada.Strings.Unbounded.To_String (Item.Title);
         when Csv =>
            return Csv.Line (Item);
         when Json =>
            return Json.Object (Item);
      end case;
   end Image;

   function Header (Format : Format_Kind) return String is
     (case Format is
        when Plain => "",
        when Csv   => Csv.Header_Line,
        when Json  => "[");

end Shelf.Text.Formats;
