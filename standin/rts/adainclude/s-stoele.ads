--  Storage elements and addresses as integers (stand-in run time).
package System.Storage_Elements is
   pragma Pure;

   type Storage_Offset is range -(2 ** 63) .. 2 ** 63 - 1;
   subtype Storage_Count is Storage_Offset range 0 .. Storage_Offset'Last;
   type Storage_Element is mod 2 ** 8;
   type Storage_Array is array (Storage_Offset range <>) of aliased Storage_Element;
   type Integer_Address is mod 2 ** 64;

   function To_Address (Value : Integer_Address) return Address;
   function To_Integer (Value : Address) return Integer_Address;

end System.Storage_Elements;
