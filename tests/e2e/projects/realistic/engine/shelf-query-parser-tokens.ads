package Shelf.Query.Parser.Tokens is
   pragma Pure;

   type Token_Kind is (End_Of_Text, Id_Match, Title_Match, All_Items);

   subtype Match_Kind is Token_Kind range Id_Match .. Title_Match;
end Shelf.Query.Parser.Tokens;
