package Shelf.Paths is

   function Data_Directory return String;
   function Catalogue_File (Name : String) return String;
   function Exists (Path : String) return Boolean;

end Shelf.Paths;
