with Shelf.Query.Parser;
with Shelf.Query.Plan;
with Shelf.Log;

package body Shelf.Query is

   function Run (Text : String) return Result is
      Tree : constant Parser.Node := Parser.Parse (Text);
      Ids  : constant Plan.Id_List := Plan.Execute (Tree);
      R    : Result (Ids'Length);
   begin
      for I in Ids'Range loop
         R.Items (I - Ids'First + 1) := Shelf.Store.Find (Ids (I));
      end loop;
      Last_Count := R.Length;
      Shelf.Log.Put ("query """ & Text & """:" & Natural'Image (R.Length));
      return R;
   end Run;

end Shelf.Query;
