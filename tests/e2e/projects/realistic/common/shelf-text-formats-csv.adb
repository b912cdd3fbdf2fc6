with Shelf.Text.Escapes;

package body Shelf.Text.Formats.Csv is

   function Line (Item : Shelf.Types.Item) return String is
   begin
      return Shelf.Types.Item_Id'Image (Item.Id) & Separator
        & Escaped_Title (Item) & Separator
        & Shelf.Types.Quantity'Image (Item.Count);
   end Line;

   function Escaped_Title (Item : Shelf.Types.Item) return String is
     (Shelf.Text.Escapes.Escaped (Ada.Strings.Unbounded.To_String (Item.Title)));

   function Header_Line return String is ("id,title,count");

   function Field (Line : String; Number : Positive) return String is
      First : Positive := Line'First;
      Count : Positive := 1;
   begin
      for I in Line'Range loop
         if Line (I) = Separator then
            if Count = Number then
               return Line (First .. I - 1);
            end if;
            Count := Count + 1;
            First := I + 1;
         end if;
      end loop;
      return Line (First .. Line'Last);
   end Field;

end Shelf.Text.Formats.Csv;
