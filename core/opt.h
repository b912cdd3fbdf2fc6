// Global option variables that switch scanners set and every unit reads.
#pragma once

#include <cstdint>

namespace Opt {

enum Language_Version : int32_t {
  Ada_83 = 0,
  Ada_95 = 1,
  Ada_2005 = 2,
  Ada_2012 = 3,
  Ada_2022 = 4,
  Ada_With_Core_Extensions = 5,
  Ada_With_All_Extensions = 6,
};

// What the front end is asked to do; a serious error turns Generate_Code into
// Check_Semantics for the rest of the run.
enum Operating_Mode_Kind : uint8_t {
  Check_Syntax = 0,
  Check_Semantics = 1,
  Generate_Code = 2,
};

enum Warning_Treatment_Kind : uint8_t {
  Suppress = 0,
  Normal = 1,
  Treat_As_Error = 2,
  Treat_Run_Time_Warnings_As_Errors = 3,
};

extern int32_t Table_Size_Factor;          // multiplies the initial length of every table
extern uint8_t Wide_Char_Method;           // a Wide_Char_Encoding code; 6 (brackets)
extern bool Upper_Half_Is_Encoding;
extern Language_Version Language_Version_In_Force;
extern Language_Version Latest_Language_Version;
extern bool Style_Checking_On;
extern Warning_Treatment_Kind Warnings_Handling;
extern bool Verbose_Reasons;
extern uint8_t Verbosity;                  // 1 low, 2 medium, 3 high
extern bool Primary_Dir_Lookup;
extern bool No_Standard_Source_Dirs;
extern bool Object_Consistency_Checked;
extern char Identifier_Char_Set_Code;
extern int32_t File_Name_Length_Limit;
extern int32_t Maximum_Message_Count;
extern bool Ignore_Unknown_Switch_Letters;
extern bool Quillmap_Mode;                // "-vorncC": analysis-tool compilation mode
extern Operating_Mode_Kind Front_End_Mode;
extern bool No_Standard_Object_Dirs;       // "-nostdlib"
extern bool Terse_Output;                  // the build tool's "-q"
// The source and object path lists of a run time named by "--RTS=": null
// until set; the setter owns them (checked allocations).
extern char* Run_Time_Source_Dirs;
extern char* Run_Time_Object_Dirs;
extern bool Brief_Binder_Messages;        // the binder's "-b": messages on standard error
extern int32_t Main_Unit_Index;            // "-eI": the unit's index in a multi-unit source; 0 none

// Configuration pragmas in force (the run time's system.ads may set them):
// each policy is the first letter of its name, ' ' when none, with the
// location of the pragma that set it.
extern char Task_Dispatching_Policy;
extern int32_t Task_Dispatching_Policy_Sloc;
extern char Locking_Policy;
extern int32_t Locking_Policy_Sloc;
extern char Queuing_Policy;
extern int32_t Queuing_Policy_Sloc;
extern char Partition_Elaboration_Policy;
extern int32_t Partition_Elaboration_Policy_Sloc;
extern bool Detect_Blocking;
extern bool Discard_Names;
extern bool Normalize_Scalars;
extern bool Init_Or_Norm_Scalars;          // scalars are initialised or normalised
extern bool Suppress_Exception_Locations;
// Set by the library-file reader from the configuration codes it reads.
extern bool Detect_Blocking_In_Force;        // "DB"
extern bool No_Run_Time_Mode_In_Force;       // "NR"
extern bool Configurable_Run_Time_In_Force;  // "NR"
extern bool Secondary_Stack_In_Use;          // "SS"
// Sources against library files: checksums under the build tool's "-m";
// the binder's "-x" clears Locate_Sources, its "-s" sets both.
extern bool Minimal_Rebuild;
extern bool Locate_Sources;
extern bool All_Sources_Required;

void Initialize();

}  // namespace Opt
