with Ada.Text_IO; use Ada.Text_IO;
package body Greet is
   procedure Say_Hello is
   begin
      Put_Line ("Hello from a program built with the vorn tools");
   end Say_Hello;
end Greet;
