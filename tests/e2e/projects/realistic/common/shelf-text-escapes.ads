package Shelf.Text.Escapes is

   function Escaped (S : String; Quote : Character := '"') return String;
   function Unescaped (S : String) return String;

end Shelf.Text.Escapes;
