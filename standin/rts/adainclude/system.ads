------------------------------------------------------------------------------
--                                                                          --
--                     Stand-in run time of the tool set                    --
--                                                                          --
--                                S Y S T E M                               --
--                                                                          --
--                                  S p e c                                 --
--                                                                          --
--  The package System of the small run time that the stand-in compiler     --
--  builds against.  The tools read the parameter lines near the end of     --
--  this file (three blanks, the name, ":=" and the value) to learn what    --
--  the target supports; every parameter is stated here explicitly.         --
--                                                                          --
------------------------------------------------------------------------------

package System is
   pragma Pure (System);

   type Name is (Stand_In_Target);
   System_Name : constant Name := Stand_In_Target;

   --  Storage-related declarations

   Min_Int               : constant := -2 ** (Standard'Max_Integer_Size - 1);
   Max_Int               : constant := 2 ** (Standard'Max_Integer_Size - 1) - 1;
   Max_Binary_Modulus    : constant := 2 ** Standard'Max_Integer_Size;
   Max_Nonbinary_Modulus : constant := 2 ** Integer'Size - 1;
   Max_Base_Digits       : constant := Long_Long_Float'Digits;
   Max_Digits            : constant := Long_Long_Float'Digits;
   Max_Mantissa          : constant := Standard'Max_Integer_Size - 1;
   Fine_Delta            : constant := 2.0 ** (-Max_Mantissa);
   Tick                  : constant := 0.000_001;

   Storage_Unit : constant := 8;
   Word_Size    : constant := 64;
   Memory_Size  : constant := 2 ** 64;

   type Address is private;
   pragma Preelaborable_Initialization (Address);
   Null_Address : constant Address;

   type Bit_Order is (High_Order_First, Low_Order_First);
   Default_Bit_Order : constant Bit_Order := Low_Order_First;

   Max_Priority           : constant Positive := 30;
   Max_Interrupt_Priority : constant Positive := 31;

   subtype Any_Priority       is Integer      range  0 .. 31;
   subtype Priority           is Any_Priority range  0 .. 30;
   subtype Interrupt_Priority is Any_Priority range 31 .. 31;

   Default_Priority : constant Priority := 15;

private

   type Address is mod Memory_Size;
   Null_Address : constant Address := 0;

   --  Target parameters read by the tools

   Run_Time_Name : constant String := "Stand In Run Time";
   Executable_Extension : constant String := "";

   Always_Compatible_Rep     : constant Boolean := True;
   Atomic_Sync_Default       : constant Boolean := True;
   Backend_Divide_Checks     : constant Boolean := False;
   Backend_Overflow_Checks   : constant Boolean := True;
   Command_Line_Args         : constant Boolean := True;
   Configurable_Run_Time     : constant Boolean := False;
   Denorm                    : constant Boolean := True;
   Duration_32_Bits          : constant Boolean := False;
   Exit_Status_Supported     : constant Boolean := True;
   Machine_Overflows         : constant Boolean := False;
   Machine_Rounds            : constant Boolean := True;
   Preallocated_Stacks       : constant Boolean := False;
   Signed_Zeros              : constant Boolean := True;
   Stack_Check_Default       : constant Boolean := False;
   Stack_Check_Limits        : constant Boolean := False;
   Stack_Check_Probes        : constant Boolean := True;
   Support_Aggregates        : constant Boolean := True;
   Support_Atomic_Primitives : constant Boolean := True;
   Support_Composite_Assign  : constant Boolean := True;
   Support_Composite_Compare : constant Boolean := True;
   Support_Long_Shifts       : constant Boolean := True;
   Suppress_Standard_Library : constant Boolean := False;
   Use_Ada_Main_Program_Name : constant Boolean := False;
   ZCX_By_Default            : constant Boolean := True;

end System;
