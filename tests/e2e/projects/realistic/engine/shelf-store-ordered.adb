with Ada.Containers.Ordered_Maps;
with Ada.Strings.Unbounded;

package body Shelf.Store.Ordered is

   use Ada.Strings.Unbounded;

   package Title_Maps is new Ada.Containers.Ordered_Maps
     (Key_Type => Unbounded_String, Element_Type => Shelf.Types.Item_Id,
      "=" => Shelf.Types."=");

   Titles : Title_Maps.Map;

   procedure Remember (Title : String; Id : Shelf.Types.Item_Id) is
   begin
      Title_Maps.Include (Titles, To_Unbounded_String (Title), Id);
   end Remember;

   function First_Title return String is
   begin
      if Title_Maps.Length (Titles) = 0 then
         return "";
      end if;
      return To_String (Title_Maps.Key (Title_Maps.First (Titles)));
   end First_Title;

end Shelf.Store.Ordered;
