--  The parent of the container units (stand-in run time).
package Ada.Containers is
   pragma Pure;

   type Hash_Type is mod 2 ** 32;
   type Count_Type is range 0 .. 2 ** 31 - 1;

   Capacity_Error : exception;

end Ada.Containers;
