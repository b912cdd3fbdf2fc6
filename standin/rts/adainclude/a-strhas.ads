--  The hash of a string (stand-in run time).
with Ada.Containers;

function Ada.Strings.Hash (Key : String) return Ada.Containers.Hash_Type;
