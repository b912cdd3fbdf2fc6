with Shelf.Text;

package body Cli.Commands is

   function Parse (Word : String) return Command is
   begin
      return Command'Value (Shelf.Text.Lower (Word));
   exception
      when Constraint_Error =>
         raise Unknown_Command with Word;
   end Parse;

end Cli.Commands;
