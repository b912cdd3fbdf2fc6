// Global option variables that switch scanners set and every unit reads.
#pragma once

#include <cstdint>

#include "core/types.h"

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
// Tool message reports: the brief form with full file names, and the full
// listing of the report source.
extern bool Full_Paths_In_Brief_Messages;
extern bool Full_Listing;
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

// The names the binder gives the generated elaboration procedure, the
// finalisation procedure and the main unit ("adainit", "adafinal",
// "ada_main"); a binder switch may point them at texts of its own.
extern const char* Ada_Init_Name;
extern const char* Ada_Final_Name;
extern const char* Ada_Main_Name;

// Language version levels.
inline bool All_Extensions_Allowed() {
  return Language_Version_In_Force == Ada_With_All_Extensions;
}
inline bool Core_Extensions_Allowed() { return Language_Version_In_Force > Ada_2022; }

// Further settings of configuration pragmas.  Config_Switch_Set gathers them
// with Language_Version_In_Force and Suppress_Exception_Locations:
extern Language_Version Language_Version_Explicit;  // the version given explicitly
extern Types::Node_Id Version_Pragma_Node;           // Empty: no pragma set it
extern Types::Node_Id Check_Policy_List;
extern Types::Node_Id Default_Pool;
extern Types::Node_Id Koral_Mode_Pragma;
extern int32_t Warnings_As_Errors_Count;
extern bool Assertions_Enabled;
extern bool Assume_No_Invalid_Values;
extern bool Check_Float_Overflow;
extern char Default_Scalar_Storage_Order;  // ' ' none, 'H' high, 'L' low order first
extern bool Dynamic_Elaboration_Checks;
extern bool Exception_Extra_Info;
extern bool Fast_Math;
extern uint8_t Koral_Mode;                   // 0 none, 1 off, 2 on
extern char Optimize_Alignment;              // 'O' off, 'S' space, 'T' time
extern uint8_t Overflow_Mode_General;        // 1 strict, 2 minimized, 3 eliminated
extern uint8_t Overflow_Mode_Assertions;
extern bool Persistent_BSS_Mode;
extern bool Polling_Required;
extern bool Prefix_Exception_Messages;
extern char Uneval_Old;                      // 'A' allow, 'E' error, 'W' warn
extern bool Use_Legacy_Size_Attribute;
extern bool Validity_Checks_On;

// The 25 settings together: seven 32-bit values, then 18 one-byte ones.
struct Config_Switch_Set {
  Language_Version Language_Version_In_Force;
  Language_Version Language_Version_Explicit;
  Types::Node_Id Version_Pragma_Node;
  Types::Node_Id Check_Policy_List;
  Types::Node_Id Default_Pool;
  Types::Node_Id Koral_Mode_Pragma;
  int32_t Warnings_As_Errors_Count;
  bool Assertions_Enabled;
  bool Assume_No_Invalid_Values;
  bool Check_Float_Overflow;
  char Default_Scalar_Storage_Order;
  bool Dynamic_Elaboration_Checks;
  bool Exception_Extra_Info;
  bool Suppress_Exception_Locations;
  bool Fast_Math;
  uint8_t Koral_Mode;
  char Optimize_Alignment;
  uint8_t Overflow_Mode_General;
  uint8_t Overflow_Mode_Assertions;
  bool Persistent_BSS_Mode;
  bool Polling_Required;
  bool Prefix_Exception_Messages;
  char Uneval_Old;
  bool Use_Legacy_Size_Attribute;
  bool Validity_Checks_On;
};

// Records the current settings as those of the configuration files.
void Register_Config_Switches();
Config_Switch_Set Save_Config_Switches();
void Restore_Config_Switches(const Config_Switch_Set& saved);
// Puts in force the settings for a unit: for the tool set's own units the
// latest language version and fixed policies; for any other unit the
// registered settings (an internal check fails when none were registered).
void Set_Config_Switches(bool internal_unit);

void Initialize();

}  // namespace Opt
