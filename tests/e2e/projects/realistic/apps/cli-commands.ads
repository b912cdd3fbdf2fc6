package Cli.Commands is

   type Command is (Query, Import, Check, Summary);

   function Parse (Word : String) return Command;
   Unknown_Command : exception;

end Cli.Commands;
