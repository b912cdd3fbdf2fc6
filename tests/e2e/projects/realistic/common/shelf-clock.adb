package body Shelf.Clock is

   use type Ada.Calendar.Time;

   function Stamp return String is
      T : constant Ada.Calendar.Time := Ada.Calendar.Clock;
   begin
      return Integer'Image (Ada.Calendar.Year (T)) & "-"
        & Integer'Image (Ada.Calendar.Month (T)) & "-"
        & Integer'Image (Ada.Calendar.Day (T));
   end Stamp;

   function Elapsed (Since : Ada.Calendar.Time) return Duration is
     (Ada.Calendar.Clock - Since);

end Shelf.Clock;
