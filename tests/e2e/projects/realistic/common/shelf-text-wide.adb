with Ada.Strings.Wide_Fixed;
with Ada.Wide_Text_IO;

package body Shelf.Text.Wide is

   function Widen (S : String) return Wide_String is
      Result : Wide_String (S'Range);
   begin
      for I in S'Range loop
         Result (I) := Wide_Character'Val (Character'Pos (S (I)));
      end loop;
      return Result;
   end Widen;

   procedure Put_Line (S : Wide_String) is
   begin
      Ada.Wide_Text_IO.Put_Line (Ada.Strings.Wide_Fixed.Trim (S, Ada.Strings.Right));
   end Put_Line;

end Shelf.Text.Wide;
