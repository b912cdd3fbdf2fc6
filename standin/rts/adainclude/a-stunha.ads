--  The hash of an unbounded string (stand-in run time).
with Ada.Containers;

function Ada.Strings.Unbounded.Hash (Key : Unbounded_String) return Ada.Containers.Hash_Type;
