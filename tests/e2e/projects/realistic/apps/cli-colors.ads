with Ada.Characters.Latin_1;

package Cli.Colors is
   pragma Preelaborate;

   Escape : constant Character := Ada.Characters.Latin_1.ESC;
   Red    : constant String := Escape & "[31m";
   Plain  : constant String := Escape & "[0m";
end Cli.Colors;
