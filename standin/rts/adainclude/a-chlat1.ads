--  Names of the Latin-1 characters (stand-in run time; the common ones).
package Ada.Characters.Latin_1 is
   pragma Pure;

   NUL   : constant Character := Character'Val (0);
   HT    : constant Character := Character'Val (9);
   LF    : constant Character := Character'Val (10);
   FF    : constant Character := Character'Val (12);
   CR    : constant Character := Character'Val (13);
   ESC   : constant Character := Character'Val (27);
   Space : constant Character := ' ';
   Quotation : constant Character := '"';
   Apostrophe : constant Character := ''';
   DEL   : constant Character := Character'Val (127);

end Ada.Characters.Latin_1;
