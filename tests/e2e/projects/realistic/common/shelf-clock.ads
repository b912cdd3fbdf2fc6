with Ada.Calendar;

package Shelf.Clock is

   function Now return Ada.Calendar.Time renames Ada.Calendar.Clock;
   function Stamp return String;
   function Elapsed (Since : Ada.Calendar.Time) return Duration;

end Shelf.Clock;
