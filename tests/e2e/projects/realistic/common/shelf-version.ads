package Shelf.Version is
   pragma Pure;

   Major : constant := 1;
   Minor : constant := 4;
   Text  : constant String := "1.4";
end Shelf.Version;
