package Shelf.Report.Tables is

   Width : Positive := 72;

   function Row (Text : String) return String;
   function Rule return String;

end Shelf.Report.Tables;
