--  Shelf: a small catalogue of items kept in files, with tools to import,
--  query, check and summarise it.  This is the root of its units.
package Shelf is
   pragma Pure;

   Name : constant String := "shelf";
end Shelf;
