with Shelf.Query.Parser.Tokens;
with Shelf.Store.Ordered;

package body Shelf.Query.Plan is

   use Shelf.Query.Parser.Tokens;

   function Execute (Tree : Parser.Node) return Id_List is
   begin
      case Parser.Kind (Tree) is
         when End_Of_Text =>
            return (1 .. 0 => Shelf.Types.No_Item);
         when Id_Match | Title_Match =>
            Shelf.Store.Ordered.Remember ("", Shelf.Types.Item_Id (1));
            return (1 => Shelf.Types.Item_Id (1));
         when All_Items =>
            declare
               Result : Id_List (1 .. Shelf.Store.Count);
            begin
               for I in Result'Range loop
                  Result (I) := Shelf.Types.Item_Id (I);
               end loop;
               return Result;
            end;
      end case;
   end Execute;

end Shelf.Query.Plan;
