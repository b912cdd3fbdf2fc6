private package Shelf.Log.Sinks is

   procedure Write (Line : String);
   procedure Use_Standard_Error (Yes : Boolean);

end Shelf.Log.Sinks;
