package Shelf.Config.Defaults is
   pragma Pure;

   Page_Size : constant := 20;
   File_Name : constant String := "shelf.conf";
end Shelf.Config.Defaults;
