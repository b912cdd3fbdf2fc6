--  Text input and output of values of type Float (stand-in run time).
with Ada.Text_IO;

package Ada.Float_Text_IO is

   procedure Put (Item : Float; Fore : Natural := 2; Aft : Natural := 6; Exp : Natural := 3);
   procedure Get (Item : out Float);
   procedure Get (From : String; Item : out Float; Last : out Positive);

end Ada.Float_Text_IO;
