with Shelf.Stats;

package Shelf.Random_Fill is

   procedure Fill (S : out Shelf.Stats.Sample);
   function Pick (Low, High : Positive) return Positive;

end Shelf.Random_Fill;
