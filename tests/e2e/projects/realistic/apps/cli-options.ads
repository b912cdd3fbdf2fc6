package Cli.Options is

   type Option_Kind is (Help, Verbose, Format, Data);

   function Is_Set (Kind : Option_Kind) return Boolean;
   function Value (Kind : Option_Kind) return String;
   procedure Read;

end Cli.Options;
