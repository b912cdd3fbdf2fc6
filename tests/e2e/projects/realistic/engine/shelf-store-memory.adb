with Ada.Unchecked_Deallocation;

package body Shelf.Store.Memory is

   procedure Free is new Ada.Unchecked_Deallocation (Bytes, Bytes_Access);

   procedure Reserve (B : in out Buffer; Size : Positive) is
   begin
      Free (B.Data);
      B.Data := new Bytes (1 .. Size);
   end Reserve;

   function Size (B : Buffer) return Natural is
     (if B.Data = null then 0 else B.Data'Length);

   overriding procedure Finalize (B : in out Buffer) is
   begin
      Free (B.Data);
   end Finalize;

end Shelf.Store.Memory;
