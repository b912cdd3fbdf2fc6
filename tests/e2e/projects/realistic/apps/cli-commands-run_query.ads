procedure Cli.Commands.Run_Query (Text : String);
