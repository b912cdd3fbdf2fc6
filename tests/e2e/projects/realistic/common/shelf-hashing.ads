with Ada.Containers;

function Shelf.Hashing (Key : String) return Ada.Containers.Hash_Type;
