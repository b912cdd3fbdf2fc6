--  Random values of a discrete type (stand-in run time).
generic
   type Result_Subtype is (<>);
package Ada.Numerics.Discrete_Random is

   type Generator is limited private;

   function Random (Gen : Generator) return Result_Subtype;
   procedure Reset (Gen : Generator);
   procedure Reset (Gen : Generator; Initiator : Integer);

private

   type Generator is new Integer;

end Ada.Numerics.Discrete_Random;
