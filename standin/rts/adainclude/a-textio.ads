--  Text output of the stand-in run time: the few operations that the
--  stand-in compiler's subset calls.  Their code is in the run-time archive.
package Ada.Text_IO is

   procedure Put (Item : String);
   pragma Import (C, Put, "ada__text_io__put");

   procedure Put_Line (Item : String);
   pragma Import (C, Put_Line, "ada__text_io__put_line");

   procedure New_Line;
   pragma Import (C, New_Line, "ada__text_io__new_line");

end Ada.Text_IO;
