with Shelf.Types;

package Shelf.Text.Formats is

   type Format_Kind is (Plain, Csv, Json);

   function Image (Item : Shelf.Types.Item; Format : Format_Kind := Plain) return String;
   function Header (Format : Format_Kind) return String;

end Shelf.Text.Formats;
