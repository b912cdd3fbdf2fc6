with Ada.Strings.Hash;
with Shelf.Text;

function Shelf.Hashing (Key : String) return Ada.Containers.Hash_Type is
begin
   return Ada.Strings.Hash (Shelf.Text.Lower (Key));
end Shelf.Hashing;
