with Ada.Strings.Unbounded;

package Shelf.Text is

   subtype Text_Type is Ada.Strings.Unbounded.Unbounded_String;

   function Trimmed (S : String) return String;
   function Lower (S : String) return String;
   function Starts_With (S, Prefix : String) return Boolean;
   function To_Text (S : String) return Text_Type
     renames Ada.Strings.Unbounded.To_Unbounded_String;

end Shelf.Text;
