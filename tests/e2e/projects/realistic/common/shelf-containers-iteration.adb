procedure Shelf.Containers.Iteration (L : List) is
begin
   for I in 1 .. Length (L) loop
      Visit (Get (L, I));
   end loop;
end Shelf.Containers.Iteration;
