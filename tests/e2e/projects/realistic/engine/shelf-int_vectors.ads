with Ada.Containers.Vectors;

package Shelf.Int_Vectors is new Ada.Containers.Vectors (Positive, Integer);
