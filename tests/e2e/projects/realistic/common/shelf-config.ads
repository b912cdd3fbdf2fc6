package Shelf.Config is

   Catalogue_Name : String (1 .. 64) := (others => ' ');
   Page_Size      : Positive := 20;
   Verbose        : Boolean := False;

   procedure Load (From : String);
   procedure Save (To : String);

end Shelf.Config;
