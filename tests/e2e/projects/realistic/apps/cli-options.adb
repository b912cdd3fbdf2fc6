with Ada.Command_Line;
with Ada.Strings.Unbounded;
with Shelf.Text;

package body Cli.Options is

   use Ada.Strings.Unbounded;

   Values : array (Option_Kind) of Unbounded_String;
   Given  : array (Option_Kind) of Boolean := (others => False);

   function Is_Set (Kind : Option_Kind) return Boolean is (Given (Kind));
   function Value (Kind : Option_Kind) return String is (To_String (Values (Kind)));

   procedure Read is
   begin
      for I in 1 .. Ada.Command_Line.Argument_Count loop
         declare
            A : constant String := Ada.Command_Line.Argument (I);
         begin
            if A = "-h" then
               Given (Help) := True;
            elsif A = "-v" then
               Given (Verbose) := True;
            elsif Shelf.Text.Starts_With (A, "--format=") then
               Given (Format) := True;
               Values (Format) := To_Unbounded_String (A (A'First + 9 .. A'Last));
            else
               Given (Data) := True;
               Values (Data) := To_Unbounded_String (A);
            end if;
         end;
      end loop;
   end Read;

end Cli.Options;
