// The predefined names: entered once at start-up, in a fixed order, so that
// their ids are the constants of core/snames_data.h; and their classes
// (reserved words, pragmas, attributes, conventions).
#pragma once

#include <cstdint>

#include "core/snames_data.h"
#include "core/types.h"

namespace Snames {

using Types::Name_Id;

// Groups of the list: each a contiguous range of ids.
inline constexpr Name_Id First_Operator_Name = Name_Op_Abs;
inline constexpr Name_Id Last_Operator_Name = Name_Op_Expon;
inline constexpr Name_Id First_Pragma_Name = Name_Ada_83;
inline constexpr Name_Id Last_Configuration_Pragma_Name = Name_Wide_Character_Encoding;
inline constexpr Name_Id Last_Pragma_Name = Name_Weak_External;
inline constexpr Name_Id First_Convention_Name = Name_Ada;
inline constexpr Name_Id Last_Convention_Name = Name_Stubbed;
inline constexpr Name_Id First_Attribute_Name = Name_Abort_Signal;
inline constexpr Name_Id First_Function_Attribute_Name = Name_Adjacent;
inline constexpr Name_Id Last_Function_Attribute_Name = Name_Wide_Wide_Value;
inline constexpr Name_Id First_Procedure_Attribute_Name = Name_Output;
inline constexpr Name_Id Last_Procedure_Attribute_Name = Name_Write;
inline constexpr Name_Id First_Entity_Attribute_Name = Name_Elab_Body;
inline constexpr Name_Id First_Type_Attribute_Name = Name_Base;
inline constexpr Name_Id Last_Attribute_Name = Name_Stub_Type;
inline constexpr Name_Id First_Dual_Name = Name_Cpu;
inline constexpr Name_Id Last_Dual_Name = Name_Secondary_Stack_Size;
inline constexpr Name_Id First_Locking_Policy_Name = Name_Ceiling_Locking;
inline constexpr Name_Id Last_Locking_Policy_Name = Name_Concurrent_Readers_Locking;
inline constexpr Name_Id First_Queuing_Policy_Name = Name_Fifo_Queuing;
inline constexpr Name_Id Last_Queuing_Policy_Name = Name_Priority_Queuing;
inline constexpr Name_Id First_Task_Dispatching_Policy_Name = Name_Edf_Across_Priorities;
inline constexpr Name_Id Last_Task_Dispatching_Policy_Name = Name_Round_Robin_Within_Priorities;
inline constexpr Name_Id First_Partition_Elaboration_Policy_Name = Name_Concurrent;
inline constexpr Name_Id Last_Partition_Elaboration_Policy_Name = Name_Sequential;
inline constexpr Name_Id First_Check_Name = Name_Access_Check;
inline constexpr Name_Id Last_Check_Name = Name_All_Checks;
inline constexpr Name_Id First_Ada_83_Reserved_Word = Name_Abort;
inline constexpr Name_Id Last_Ada_83_Reserved_Word = Name_Xor;

enum Convention_Id : uint8_t {
  Convention_Ada = 0,
  Convention_Intrinsic,
  Convention_Entry,
  Convention_Protected,
  Convention_Stubbed,
  Convention_Ada_Pass_By_Copy,
  Convention_Ada_Pass_By_Reference,
  Convention_Assembler,
  Convention_C,
  Convention_C_Variadic_0,
  Convention_C_Variadic_16 = Convention_C_Variadic_0 + 16,
  Convention_CPP,
  Convention_COBOL,
  Convention_Fortran,
  Convention_Stdcall,  // 29
};
inline constexpr int Convention_Count = 30;

// Initialize: Enter_Predefined_Names; called after Namet::Initialize.
void Initialize();
// Enters the 930 names (the last must get Last_Predefined_Name) and resets
// the convention identifiers to their seven predefined entries.
void Enter_Predefined_Names();

// A reserved word (a name whose byte info the scanner has set) under
// Language_Version_In_Force.
bool Is_Reserved_Word_Name(Name_Id id);

Attribute_Id Attribute_Id_Of(Name_Id id);
Pragma_Id Pragma_Id_Of(Name_Id id);
Convention_Id Convention_Id_Of(Name_Id id);  // PROGRAM_ERROR for a name of no convention
Name_Id Convention_Name_Of(Convention_Id convention);
void Add_Convention_Identifier(Name_Id id, Convention_Id convention);

bool Names_Attribute(Name_Id id);
bool Names_Configuration_Pragma(Name_Id id);
bool Names_Convention(Name_Id id);
bool Names_Entity_Attribute(Name_Id id);
bool Names_Function_Attribute(Name_Id id);
bool Names_Procedure_Attribute(Name_Id id);
bool Names_Type_Attribute(Name_Id id);
bool Names_Predefined_Operator(Name_Id id);
bool Names_Pragma(Name_Id id);
bool Names_Dual_Pragma_Attribute(Name_Id id);
bool Names_Locking_Policy(Name_Id id);
bool Names_Queuing_Policy(Name_Id id);
bool Names_Task_Dispatching_Policy(Name_Id id);
bool Names_Partition_Elaboration_Policy(Name_Id id);

}  // namespace Snames
