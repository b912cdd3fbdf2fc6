package Shelf.Store.Files is

   procedure Load (Path : String);
   procedure Save (Path : String);

end Shelf.Store.Files;
