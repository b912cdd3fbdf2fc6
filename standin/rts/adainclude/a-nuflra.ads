--  Random numbers of type Float (stand-in run time).
package Ada.Numerics.Float_Random is

   type Generator is limited private;
   subtype Uniformly_Distributed is Float range 0.0 .. 1.0;

   function Random (Gen : Generator) return Uniformly_Distributed;
   procedure Reset (Gen : Generator);
   procedure Reset (Gen : Generator; Initiator : Integer);

private

   type Generator is new Integer;

end Ada.Numerics.Float_Random;
