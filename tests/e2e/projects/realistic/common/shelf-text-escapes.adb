package body Shelf.Text.Escapes is

   function Escaped (S : String; Quote : Character := '"') return String is
      Result : Text_Type;
   begin
      for C of S loop
         if C = Quote or else C = '\' then
            Ada.Strings.Unbounded.Append (Result, '\');
         end if;
         Ada.Strings.Unbounded.Append (Result, C);
      end loop;
      return Ada.Strings.Unbounded.To_String (Result);
   end Escaped;

   function Unescaped (S : String) return String is
      Result : Text_Type;
      Skip   : Boolean := False;
   begin
      for C of S loop
         if Skip or else C /= '\' then
            Ada.Strings.Unbounded.Append (Result, C);
            Skip := False;
         else
            Skip := True;
         end if;
      end loop;
      return Ada.Strings.Unbounded.To_String (Result);
   end Unescaped;

end Shelf.Text.Escapes;
