with Ada.Streams.Stream_IO;
with Shelf.Paths;
with Shelf.Store.Files.Locking;
with Shelf.Errors;

package body Shelf.Store.Files is

   procedure Load (Path : String) is
      File : Ada.Streams.Stream_IO.File_Type;
   begin
      if not Shelf.Paths.Exists (Path) then
         raise Shelf.Errors.Storage_Error with Path & " does not exist";
      end if;
      Locking.Acquire (Path);
      Ada.Streams.Stream_IO.Open (File, Ada.Streams.Stream_IO.In_File, Path);
      while not Ada.Streams.Stream_IO.End_Of_File (File) loop
         Insert (Shelf.Types.Item'Input (Ada.Streams.Stream_IO.Stream (File)));
      end loop;
      Ada.Streams.Stream_IO.Close (File);
      Locking.Release (Path);
   end Load;

   procedure Save (Path : String) is
      File : Ada.Streams.Stream_IO.File_Type;
   begin
      Locking.Acquire (Path);
      Ada.Streams.Stream_IO.Create (File, Ada.Streams.Stream_IO.Out_File, Path);
      Ada.Streams.Stream_IO.Close (File);
      Locking.Release (Path);
   end Save;

end Shelf.Store.Files;
