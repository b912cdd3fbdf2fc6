with Shelf.Config.Defaults;

package Shelf.Config is

   Catalogue_Name : String (1 .. 64) := (others => ' ');
   Page_Size      : Positive := Shelf.Config.Defaults.Page_Size;
   Verbose        : Boolean := False;

   procedure Load (From : String);
   procedure Save (To : String);

end Shelf.Config;
