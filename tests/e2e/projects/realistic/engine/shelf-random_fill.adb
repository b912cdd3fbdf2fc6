with Ada.Numerics.Float_Random;
with Ada.Numerics.Discrete_Random;

package body Shelf.Random_Fill is

   subtype Small is Positive range 1 .. 1_000;
   package Small_Random is new Ada.Numerics.Discrete_Random (Small);

   Floats : Ada.Numerics.Float_Random.Generator;
   Smalls : Small_Random.Generator;

   procedure Fill (S : out Shelf.Stats.Sample) is
   begin
      for X of S loop
         X := Ada.Numerics.Float_Random.Random (Floats);
      end loop;
   end Fill;

   function Pick (Low, High : Positive) return Positive is
     (Low + (Small_Random.Random (Smalls) mod (High - Low + 1)));

begin
   Ada.Numerics.Float_Random.Reset (Floats);
   Small_Random.Reset (Smalls);
end Shelf.Random_Fill;
