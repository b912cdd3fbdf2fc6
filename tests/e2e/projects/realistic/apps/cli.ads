--  What the command-line tools share.
package Cli is

   procedure Fail (Message : String);
   function Program_Name return String;

end Cli;
