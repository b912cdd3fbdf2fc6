separate (Shelf.Report.Totals)
function Sum (Items : Shelf.Types.Item_Array) return Shelf.Types.Price is
   use type Shelf.Types.Price;
   Total : Shelf.Types.Price := 0.0;
begin
   for Item of Items loop
      Total := Total + Item.Cost * Integer (Item.Count);
   end loop;
   return Total;
end Sum;
