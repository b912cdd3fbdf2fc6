--  Elementary functions of type Float (stand-in run time).
with Ada.Numerics.Generic_Elementary_Functions;

package Ada.Numerics.Elementary_Functions is
  new Ada.Numerics.Generic_Elementary_Functions (Float);
