generic
   with procedure Visit (E : Element);
procedure Shelf.Containers.Iteration (L : List);
