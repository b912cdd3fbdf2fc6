with Ada.Directories;
with Ada.Environment_Variables;

package body Shelf.Paths is

   function Data_Directory return String is
   begin
      if Ada.Environment_Variables.Exists ("SHELF_DATA") then
         return Ada.Environment_Variables.Value ("SHELF_DATA");
      end if;
      return Ada.Directories.Current_Directory;
   end Data_Directory;

   function Catalogue_File (Name : String) return String is
     (Ada.Directories.Compose (Data_Directory, Name, "shelf"));

   function Exists (Path : String) return Boolean renames Ada.Directories.Exists;

end Shelf.Paths;
