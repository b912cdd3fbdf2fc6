--  Text input and output of values of type Integer (stand-in run time).
with Ada.Text_IO;

package Ada.Integer_Text_IO is

   procedure Put (Item : Integer; Width : Natural := 0);
   procedure Get (Item : out Integer);
   procedure Get (From : String; Item : out Integer; Last : out Positive);

end Ada.Integer_Text_IO;
