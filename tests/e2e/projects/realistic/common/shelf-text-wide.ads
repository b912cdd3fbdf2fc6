package Shelf.Text.Wide is

   function Widen (S : String) return Wide_String;
   procedure Put_Line (S : Wide_String);

end Shelf.Text.Wide;
