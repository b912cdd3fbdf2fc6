// Target parameters: the facts about the target and the run time that the
// run time's "system.ads" states (Boolean parameters, the run-time name, the
// executable extension, restrictions and profiles, and a few configuration
// pragmas).  The file is read once per run; only fixed line shapes at the
// start of a line are recognised, every other line is ignored.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/types.h"

namespace Targparm {

// The Boolean target parameters, in the order lines are tried against them.
enum Parameter : int32_t {
  Always_Compatible_Rep,
  Atomic_Sync_Default,
  Backend_Divide_Checks,
  Backend_Overflow_Checks,
  Command_Line_Args,
  Configurable_Run_Time,
  Duration_32_Bits,
  Denorm,
  Exit_Status_Supported,
  Machine_Overflows,
  Machine_Rounds,
  Preallocated_Stacks,
  Support_Aggregates,
  Support_Atomic_Primitives,
  Support_Composite_Assign,
  Support_Composite_Compare,
  Stack_Check_Default,
  Stack_Check_Limits,
  Stack_Check_Probes,
  Support_Long_Shifts,
  Signed_Zeros,
  Suppress_Standard_Library,
  Use_Ada_Main_Program_Name,
  ZCX_By_Default,
};
inline constexpr int32_t Parameter_Count = 24;

std::string_view Parameter_Name(Parameter p);
bool Parameter_Default(Parameter p);
// The current value (the default until system.ads says otherwise).
bool Value_Of(Parameter p);

// Restriction ids: 0 to 89 without a value, 90 to 92 naming an aspect,
// attribute or pragma, 93 to 99 with a numeric value.
inline constexpr int32_t Restriction_Count = 100;
inline constexpr int32_t First_Named_Restriction = 90;
inline constexpr int32_t First_Value_Restriction = 93;
// Upper-case names of the ids 0 to 99, and NOT_A_RESTRICTION_ID at 100.
inline constexpr std::string_view Restriction_Names[Restriction_Count + 1] = {
    "SIMPLE_BARRIERS",
    "PURE_BARRIERS",
    "NO_ABORT_STATEMENTS",
    "NO_ACCESS_PARAMETER_ALLOCATORS",
    "NO_ACCESS_SUBPROGRAMS",
    "NO_ALLOCATORS",
    "NO_ANONYMOUS_ALLOCATORS",
    "NO_ASYNCHRONOUS_CONTROL",
    "NO_CALENDAR",
    "NO_COEXTENSIONS",
    "NO_DEFAULT_STREAM_ATTRIBUTES",
    "NO_DELAY",
    "NO_DIRECT_BOOLEAN_OPERATORS",
    "NO_DISPATCH",
    "NO_DISPATCHING_CALLS",
    "NO_DYNAMIC_ACCESSIBILITY_CHECKS",
    "NO_DYNAMIC_ATTACHMENT",
    "NO_DYNAMIC_CPU_ASSIGNMENT",
    "NO_DYNAMIC_PRIORITIES",
    "NO_ENUMERATION_MAPS",
    "NO_ENTRY_CALLS_IN_ELABORATION_CODE",
    "NO_ENTRY_QUEUE",
    "NO_EXCEPTION_HANDLERS",
    "NO_EXCEPTION_PROPAGATION",
    "NO_EXCEPTION_REGISTRATION",
    "NO_EXCEPTIONS",
    "NO_FINALIZATION",
    "NO_FIXED_IO",
    "NO_FIXED_POINT",
    "NO_FLOATING_POINT",
    "NO_IO",
    "NO_IMPLICIT_CONDITIONALS",
    "NO_IMPLICIT_DYNAMIC_CODE",
    "NO_IMPLICIT_HEAP_ALLOCATIONS",
    "NO_IMPLICIT_TASK_ALLOCATIONS",
    "NO_IMPLICIT_PROTECTED_OBJECT_ALLOCATIONS",
    "NO_INITIALIZE_SCALARS",
    "NO_LOCAL_TAGGED_TYPES",
    "NO_LOCAL_ALLOCATORS",
    "NO_LOCAL_TIMING_EVENTS",
    "NO_LOCAL_PROTECTED_OBJECTS",
    "NO_LONG_LONG_INTEGERS",
    "NO_MULTIPLE_ELABORATION",
    "NO_NESTED_FINALIZATION",
    "NO_PROTECTED_TYPE_ALLOCATORS",
    "NO_PROTECTED_TYPES",
    "NO_RECURSION",
    "NO_REENTRANCY",
    "NO_RELATIVE_DELAY",
    "NO_REQUEUE_STATEMENTS",
    "NO_SECONDARY_STACK",
    "NO_SELECT_STATEMENTS",
    "NO_SPECIFIC_TERMINATION_HANDLERS",
    "NO_STANDARD_ALLOCATORS_AFTER_ELABORATION",
    "NO_STANDARD_STORAGE_POOLS",
    "NO_STREAM_OPTIMIZATIONS",
    "NO_STREAMS",
    "NO_TAGGED_TYPE_REGISTRATION",
    "NO_TASK_ALLOCATORS",
    "NO_TASK_ATTRIBUTES_PACKAGE",
    "NO_TASK_AT_INTERRUPT_PRIORITY",
    "NO_TASK_HIERARCHY",
    "NO_TASK_HIERARCHY_IMPLICIT",
    "NO_TASK_TERMINATION",
    "NO_TASKS_UNASSIGNED_TO_CPU",
    "NO_TASKING",
    "NO_TERMINATE_ALTERNATIVES",
    "NO_UNCHECKED_ACCESS",
    "NO_UNCHECKED_CONVERSION",
    "NO_UNCHECKED_DEALLOCATION",
    "STATIC_PRIORITIES",
    "STATIC_STORAGE_SIZE",
    "NO_DEFAULT_INITIALIZATION",
    "IMMEDIATE_RECLAMATION",
    "NO_DYNAMIC_SIZED_OBJECTS",
    "NO_IMPLEMENTATION_ASPECT_SPECIFICATIONS",
    "NO_IMPLEMENTATION_ATTRIBUTES",
    "NO_IMPLEMENTATION_IDENTIFIERS",
    "NO_IMPLEMENTATION_PRAGMAS",
    "NO_IMPLEMENTATION_RESTRICTIONS",
    "NO_IMPLEMENTATION_UNITS",
    "NO_IMPLICIT_ALIASING",
    "NO_IMPLICIT_LOOPS",
    "NO_ELABORATION_CODE",
    "NO_OBSOLESCENT_FEATURES",
    "NO_UNRECOGNIZED_ASPECTS",
    "NO_UNRECOGNIZED_PRAGMAS",
    "NO_WIDE_CHARACTERS",
    "STATIC_DISPATCH_TABLES",
    "KORAL_05",
    "NO_SPECIFICATION_OF_ASPECT",
    "NO_USE_OF_ATTRIBUTE",
    "NO_USE_OF_PRAGMA",
    "MAX_PROTECTED_ENTRIES",
    "MAX_SELECT_ALTERNATIVES",
    "MAX_TASK_ENTRIES",
    "MAX_TASKS",
    "MAX_ASYNCHRONOUS_SELECT_NESTING",
    "MAX_ENTRY_QUEUE_LENGTH",
    "MAX_STORAGE_AT_BLOCKING",
    "NOT_A_RESTRICTION_ID",
};

struct Restriction_Set {
  bool Set[Restriction_Count];
  int32_t Value[Restriction_Count];  // meaningful for ids 90 to 99
};

enum Profile_Name : int32_t {
  Restricted,
  Ravenscar,
  Jorvik,
  Vorn_Extended_Ravenscar,
  Vorn_Ravenscar_EDF
};
const Restriction_Set& Profile_Restrictions(Profile_Name p);

// Results of the reading.
extern bool Parameters_Read;
extern bool Private_Address_Type;
extern Types::Name_Id Run_Time_Name;         // No_Name until set
extern Types::Name_Id Executable_Extension;  // No_Name until set
extern Restriction_Set Target_Restrictions;

void Initialize();

// Loads "system.ads" along the source path and parses it, once per run.  When
// no text can be read: "fatal error, run-time library not installed
// correctly" and "cannot locate file system.ads" (or "no read access for file
// system.ads") on the current output, then TYPES.UNRECOVERABLE_ERROR.
void Read_Target_Parameters();

// Parses the text of system.ads (without its end-of-file character); returns
// at once when the parameters were read already.  Malformed lines are all
// reported on standard error, and TYPES.UNRECOVERABLE_ERROR is raised at
// "end System;" (or at the end of the text, which is an error itself).
void Parse_Target_Parameters(std::string_view Text);

}  // namespace Targparm
