with Shelf.Query.Parser.Tokens;

package Shelf.Query.Parser is

   type Node is private;

   function Parse (Text : String) return Node;
   function Kind (N : Node) return Tokens.Token_Kind;

private

   type Node is record
      Kind : Tokens.Token_Kind := Tokens.End_Of_Text;
      Low  : Natural := 0;
      High : Natural := 0;
   end record;

end Shelf.Query.Parser;
