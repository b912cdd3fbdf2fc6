package Shelf.Stats is

   type Sample is array (Positive range <>) of Float;

   function Mean (S : Sample) return Float;
   function Deviation (S : Sample) return Float;

end Shelf.Stats;
