with Ada.Calendar;

package Shelf.Clock is
   pragma Elaborate_Body;

   function Now return Ada.Calendar.Time renames Ada.Calendar.Clock;
   function Stamp return String;
   function Elapsed (Since : Ada.Calendar.Time) return Duration;

end Shelf.Clock;
