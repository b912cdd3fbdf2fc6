package body Shelf.Ids is

   Last : Id := First;

   function Next return Id is
   begin
      Last := Last + 1;
      return Last;
   end Next;

   procedure Reset is
   begin
      Last := First;
   end Reset;

end Shelf.Ids;
