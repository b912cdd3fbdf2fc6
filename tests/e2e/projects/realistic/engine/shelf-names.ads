with Ada.Strings.Unbounded;
with Shelf.Containers;

package Shelf.Names is new Shelf.Containers
  (Ada.Strings.Unbounded.Unbounded_String, Ada.Strings.Unbounded."=");
