--  The parent of the character-handling units (stand-in run time).
package Ada.Characters is
   pragma Pure;
end Ada.Characters;
