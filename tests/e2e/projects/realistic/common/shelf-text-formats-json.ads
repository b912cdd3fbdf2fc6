package Shelf.Text.Formats.Json is

   function Object (Item : Shelf.Types.Item) return String;

end Shelf.Text.Formats.Json;
