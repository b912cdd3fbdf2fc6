with Ada.Finalization;

private package Shelf.Store.Memory is

   type Buffer is new Ada.Finalization.Controlled with private;

   procedure Reserve (B : in out Buffer; Size : Positive);
   function Size (B : Buffer) return Natural;

private

   type Bytes is array (Positive range <>) of Character;
   type Bytes_Access is access Bytes;

   type Buffer is new Ada.Finalization.Controlled with record
      Data : Bytes_Access;
   end record;

   overriding procedure Finalize (B : in out Buffer);

end Shelf.Store.Memory;
