with Interfaces.C;
with System.Storage_Elements;

package Shelf.C_Api is

   function Item_Count return Interfaces.C.int;
   pragma Export (C, Item_Count, "shelf_item_count");

   function Buffer_Size return System.Storage_Elements.Storage_Count;

end Shelf.C_Api;
