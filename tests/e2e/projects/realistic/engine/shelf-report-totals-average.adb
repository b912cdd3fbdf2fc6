separate (Shelf.Report.Totals)
function Average (Items : Shelf.Types.Item_Array) return Float is
begin
   if Items'Length = 0 then
      return 0.0;
   end if;
   return Float (Sum (Items)) / Float (Items'Length);
end Average;
