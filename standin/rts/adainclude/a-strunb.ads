--  Strings of any length (stand-in run time).
with Ada.Strings.Maps;

package Ada.Strings.Unbounded is
   pragma Preelaborate;

   type Unbounded_String is private;
   Null_Unbounded_String : constant Unbounded_String;

   function Length (Source : Unbounded_String) return Natural;
   function To_Unbounded_String (Source : String) return Unbounded_String;
   function To_String (Source : Unbounded_String) return String;
   procedure Append (Source : in out Unbounded_String; New_Item : String);
   procedure Append (Source : in out Unbounded_String; New_Item : Character);
   function Element (Source : Unbounded_String; Index : Positive) return Character;
   function Slice (Source : Unbounded_String; Low : Positive; High : Natural) return String;

private

   type Unbounded_String is access all String;
   Null_Unbounded_String : constant Unbounded_String := null;

end Ada.Strings.Unbounded;
