with Ada.Text_IO;
with Shelf.Clock;
with Shelf.Log.Sinks;

package body Shelf.Log is

   Written : Natural := 0;

   procedure Put (Message : String; At_Level : Level := Info) is
   begin
      if At_Level >= Threshold then
         Sinks.Write (Shelf.Clock.Stamp & " " & Level'Image (At_Level) & " " & Message);
         Written := Written + 1;
      end if;
   end Put;

   procedure Flush is
   begin
      Ada.Text_IO.Flush;
   end Flush;

begin
   Threshold := Info;
end Shelf.Log;
