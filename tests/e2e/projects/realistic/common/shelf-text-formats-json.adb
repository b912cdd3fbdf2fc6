with Shelf.Text.Escapes;
with Shelf.Text.Utf8;

package body Shelf.Text.Formats.Json is

   function Object (Item : Shelf.Types.Item) return String is
      Title : constant String :=
        Shelf.Text.Escapes.Escaped (Ada.Strings.Unbounded.To_String (Item.Title));
   begin
      return Shelf.Text.Utf8.Decode ("") & "{""id"":" & Shelf.Types.Item_Id'Image (Item.Id)
        & ",""title"":""" & Title & """}";
   end Object;

end Shelf.Text.Formats.Json;
