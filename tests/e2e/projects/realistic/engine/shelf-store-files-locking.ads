package Shelf.Store.Files.Locking is

   procedure Acquire (Path : String);
   procedure Release (Path : String);
   function Held return Natural;

end Shelf.Store.Files.Locking;
