with Shelf.Store;

package body Shelf.C_Api is

   function Item_Count return Interfaces.C.int is (Interfaces.C.int (Shelf.Store.Count));

   function Buffer_Size return System.Storage_Elements.Storage_Count is (4_096);

end Shelf.C_Api;
