with Ada.Characters.Handling;
with Ada.Strings.Fixed;

package body Shelf.Text is

   function Trimmed (S : String) return String is
   begin
      return Ada.Strings.Fixed.Trim (S, Ada.Strings.Both);
   end Trimmed;

   function Lower (S : String) return String is
      Result : String (S'Range);
   begin
      for I in S'Range loop
         Result (I) := Ada.Characters.Handling.To_Lower (S (I));
      end loop;
      return Result;
   end Lower;

   function Starts_With (S, Prefix : String) return Boolean is
     (S'Length >= Prefix'Length
      and then S (S'First .. S'First + Prefix'Length - 1) = Prefix);

end Shelf.Text;
