--  The program's environment variables (stand-in run time).
package Ada.Environment_Variables is

   function Value (Name : String) return String;
   function Value (Name : String; Default : String) return String;
   function Exists (Name : String) return Boolean;
   procedure Set (Name : String; Value : String);
   procedure Clear (Name : String);

end Ada.Environment_Variables;
