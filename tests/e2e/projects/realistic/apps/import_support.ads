with Shelf.Types;

package Import_Support is

   function Read_Item (Line : String) return Shelf.Types.Item;
   Lines_Read : Natural := 0;

end Import_Support;
