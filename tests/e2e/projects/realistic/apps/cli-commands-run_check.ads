package Cli.Commands.Run_Check is

   function Problems return Natural;
   procedure Check_All;

end Cli.Commands.Run_Check;
