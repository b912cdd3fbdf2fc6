--  Identifiers handed out in order, for any integer type.
generic
   type Id is range <>;
   First : Id := Id'First;
package Shelf.Ids is

   function Next return Id;
   procedure Reset;

end Shelf.Ids;
