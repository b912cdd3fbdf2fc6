--  Messages of every tool, with the time they were written.
package Shelf.Log is
   pragma Elaborate_Body;

   type Level is (Debug, Info, Warning, Error);

   Threshold : Level := Info;

   procedure Put (Message : String; At_Level : Level := Info);
   procedure Flush;

end Shelf.Log;
