separate (Shelf.Store.Cache)
procedure Evict is
   Oldest : Positive := Slots'First;
begin
   for I in Slots'Range loop
      if Slots (I).Used < Slots (Oldest).Used then
         Oldest := I;
      end if;
   end loop;
   Slots (Oldest) := (others => <>);
end Evict;
