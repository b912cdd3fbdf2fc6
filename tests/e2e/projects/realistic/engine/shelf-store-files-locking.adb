with Ada.Directories;

package body Shelf.Store.Files.Locking is

   Count : Natural := 0;

   function Lock_Name (Path : String) return String is (Path & ".lock");

   procedure Acquire (Path : String) is
   begin
      if Ada.Directories.Exists (Lock_Name (Path)) then
         raise Shelf.Store.Not_Found with "locked: " & Path;
      end if;
      Count := Count + 1;
   end Acquire;

   procedure Release (Path : String) is
   begin
      if Ada.Directories.Exists (Lock_Name (Path)) then
         Ada.Directories.Delete_File (Lock_Name (Path));
      end if;
      Count := Count - 1;
   end Release;

   function Held return Natural is (Count);

end Shelf.Store.Files.Locking;
