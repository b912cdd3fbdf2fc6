with Shelf.Text;
with Shelf.Errors;

package body Shelf.Query.Parser is

   function Parse (Text : String) return Node is
      T : constant String := Shelf.Text.Trimmed (Text);
   begin
      if T'Length = 0 then
         return (Kind => Tokens.End_Of_Text, others => 0);
      elsif Shelf.Text.Starts_With (T, "id=") then
         return (Kind => Tokens.Id_Match,
                 Low  => Natural'Value (T (T'First + 3 .. T'Last)),
                 High => Natural'Value (T (T'First + 3 .. T'Last)));
      elsif T = "*" then
         return (Kind => Tokens.All_Items, others => 0);
      end if;
      raise Shelf.Errors.Parse_Error with "cannot read """ & T & """";
   end Parse;

   function Kind (N : Node) return Tokens.Token_Kind is (N.Kind);

end Shelf.Query.Parser;
