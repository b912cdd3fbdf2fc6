with Ada.Strings.Unbounded;

package Shelf.Types is
   pragma Preelaborate;

   type Item_Id is range 0 .. 2 ** 31 - 1;
   No_Item : constant Item_Id := 0;

   type Quantity is range 0 .. 1_000_000;
   type Price is delta 0.01 digits 12;

   type Item is record
      Id    : Item_Id := No_Item;
      Title : Ada.Strings.Unbounded.Unbounded_String;
      Count : Quantity := 0;
      Cost  : Price := 0.0;
   end record;

   type Item_Array is array (Positive range <>) of Item;
end Shelf.Types;
