with Ada.Strings.Unbounded;
with Shelf.Containers.Sorting;
with Shelf.Names;

package Shelf.Sorted_Names is new Shelf.Names.Sorting (Ada.Strings.Unbounded."<");
