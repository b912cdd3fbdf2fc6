with Ada.Numerics.Elementary_Functions;

package body Shelf.Stats is

   function Mean (S : Sample) return Float is
      Total : Float := 0.0;
   begin
      for X of S loop
         Total := Total + X;
      end loop;
      return (if S'Length = 0 then 0.0 else Total / Float (S'Length));
   end Mean;

   function Deviation (S : Sample) return Float is
      M     : constant Float := Mean (S);
      Total : Float := 0.0;
   begin
      for X of S loop
         Total := Total + (X - M) ** 2;
      end loop;
      return Ada.Numerics.Elementary_Functions.Sqrt (Total / Float'Max (1.0, Float (S'Length)));
   end Deviation;

end Shelf.Stats;
