with Shelf.Types;

package Shelf.Report.Totals is

   function Sum (Items : Shelf.Types.Item_Array) return Shelf.Types.Price;
   function Average (Items : Shelf.Types.Item_Array) return Float;
   procedure Print (Items : Shelf.Types.Item_Array);

end Shelf.Report.Totals;
