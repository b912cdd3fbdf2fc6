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

// The 25 settings together: seven 32-bit values, then 18 one-byte ones.
struct Config_Switch_Set {
  Language_Version Language_Version_In_Force = Ada_2012;
  Language_Version Language_Version_Explicit = Ada_2012;  // the version given explicitly
  Types::Node_Id Version_Pragma_Node = Types::Empty;      // Empty: no pragma set it
  Types::Node_Id Check_Policy_List = Types::Empty;
  Types::Node_Id Default_Pool = Types::Empty;
  Types::Node_Id Koral_Mode_Pragma = Types::Empty;
  int32_t Warnings_As_Errors_Count = 0;
  bool Assertions_Enabled = false;
  bool Assume_No_Invalid_Values = false;
  bool Check_Float_Overflow = false;
  char Default_Scalar_Storage_Order = ' ';  // ' ' none, 'H' high, 'L' low order first
  bool Dynamic_Elaboration_Checks = false;
  bool Exception_Extra_Info = false;
  bool Suppress_Exception_Locations = false;
  bool Fast_Math = false;
  uint8_t Koral_Mode = 0;             // 0 none, 1 off, 2 on
  char Optimize_Alignment = 'O';      // 'O' off, 'S' space, 'T' time
  uint8_t Overflow_Mode_General = 1;  // 1 strict, 2 minimized, 3 eliminated
  uint8_t Overflow_Mode_Assertions = 1;
  bool Persistent_BSS_Mode = false;
  bool Polling_Required = false;
  bool Prefix_Exception_Messages = false;
  char Uneval_Old = 'E';  // 'A' allow, 'E' error, 'W' warn
  bool Use_Legacy_Size_Attribute = false;
  bool Validity_Checks_On = true;

  bool operator==(const Config_Switch_Set&) const = default;
};

// The options and settings of the run, with their defaults: Initialize
// puts them back by assignment, so that no field can be missed.
struct Option_State {
  int32_t Table_Size_Factor = 1;  // multiplies the initial length of every table
  uint8_t Wide_Char_Method = 6;   // a Wide_Char_Encoding code; 6 (brackets)
  bool Upper_Half_Is_Encoding = false;
  Language_Version Latest_Language_Version = Ada_With_All_Extensions;
  bool Style_Checking_On = false;
  Warning_Treatment_Kind Warnings_Handling = Normal;
  bool Verbose_Reasons = false;
  uint8_t Verbosity = 3;  // 1 low, 2 medium, 3 high
  bool Primary_Dir_Lookup = true;
  bool No_Standard_Source_Dirs = false;
  bool Object_Consistency_Checked = false;
  char Identifier_Char_Set_Code = '1';
  int32_t File_Name_Length_Limit = 2'147'483'647;
  int32_t Maximum_Message_Count = 9999;
  bool Ignore_Unknown_Switch_Letters = false;
  bool Quillmap_Mode = false;          // "-vorncC": analysis-tool compilation mode
  int32_t Instantiation_Limit = 8000;  // the most instantiations a compilation may make
  Operating_Mode_Kind Front_End_Mode = Generate_Code;
  bool No_Standard_Object_Dirs = false;  // "-nostdlib"
  bool Terse_Output = false;             // the build tool's "-q"
  // Tool message reports: the brief form with full file names, and the full
  // listing of the report source.
  bool Full_Paths_In_Brief_Messages = false;
  bool Full_Listing = false;
  // The source and object path lists of a run time named by "--RTS=": null
  // until set; the setter owns them (checked allocations).
  char* Run_Time_Source_Dirs = nullptr;
  char* Run_Time_Object_Dirs = nullptr;
  bool Brief_Binder_Messages = false;  // the binder's "-b": messages on standard error
  int32_t Main_Unit_Index = 0;         // "-eI": the unit's index in a multi-unit source; 0 none

  // Configuration pragmas in force (the run time's system.ads may set them):
  // each policy is the first letter of its name, ' ' when none, with the
  // location of the pragma that set it.
  char Task_Dispatching_Policy = ' ';
  int32_t Task_Dispatching_Policy_Sloc = -1;
  char Locking_Policy = ' ';
  int32_t Locking_Policy_Sloc = -1;
  char Queuing_Policy = ' ';
  int32_t Queuing_Policy_Sloc = -1;
  char Partition_Elaboration_Policy = ' ';
  int32_t Partition_Elaboration_Policy_Sloc = -1;
  bool Detect_Blocking = false;
  bool Discard_Names = false;
  bool Normalize_Scalars = false;
  bool Init_Or_Norm_Scalars = false;  // scalars are initialised or normalised
  // Set by the library-file reader from the configuration codes it reads.
  bool Detect_Blocking_In_Force = false;        // "DB"
  bool No_Run_Time_Mode_In_Force = false;       // "NR"
  bool Configurable_Run_Time_In_Force = false;  // "NR"
  bool Secondary_Stack_In_Use = false;          // "SS"
  // Sources against library files: checksums under the build tool's "-m";
  // the binder's "-x" clears Locate_Sources, its "-s" sets both.
  bool Minimal_Rebuild = false;
  bool Locate_Sources = true;
  bool All_Sources_Required = false;

  // The names the binder gives the generated elaboration procedure, the
  // finalisation procedure and the main unit ("adainit", "adafinal",
  // "ada_main"); a binder switch may point them at texts of its own.
  const char* Ada_Init_Name = "adainit";
  const char* Ada_Final_Name = "adafinal";
  const char* Ada_Main_Name = "ada_main";

  // The configuration settings, saved and restored together.
  Config_Switch_Set Config;
};
extern Option_State State;

// Each setting by its own name, as every unit reads and sets it.
constinit inline int32_t& Table_Size_Factor = State.Table_Size_Factor;
constinit inline uint8_t& Wide_Char_Method = State.Wide_Char_Method;
constinit inline bool& Upper_Half_Is_Encoding = State.Upper_Half_Is_Encoding;
constinit inline Language_Version& Language_Version_In_Force =
    State.Config.Language_Version_In_Force;
constinit inline Language_Version& Latest_Language_Version = State.Latest_Language_Version;
constinit inline bool& Style_Checking_On = State.Style_Checking_On;
constinit inline Warning_Treatment_Kind& Warnings_Handling = State.Warnings_Handling;
constinit inline bool& Verbose_Reasons = State.Verbose_Reasons;
constinit inline uint8_t& Verbosity = State.Verbosity;
constinit inline bool& Primary_Dir_Lookup = State.Primary_Dir_Lookup;
constinit inline bool& No_Standard_Source_Dirs = State.No_Standard_Source_Dirs;
constinit inline bool& Object_Consistency_Checked = State.Object_Consistency_Checked;
constinit inline char& Identifier_Char_Set_Code = State.Identifier_Char_Set_Code;
constinit inline int32_t& File_Name_Length_Limit = State.File_Name_Length_Limit;
constinit inline int32_t& Maximum_Message_Count = State.Maximum_Message_Count;
constinit inline bool& Ignore_Unknown_Switch_Letters = State.Ignore_Unknown_Switch_Letters;
constinit inline bool& Quillmap_Mode = State.Quillmap_Mode;
constinit inline int32_t& Instantiation_Limit = State.Instantiation_Limit;
constinit inline Operating_Mode_Kind& Front_End_Mode = State.Front_End_Mode;
constinit inline bool& No_Standard_Object_Dirs = State.No_Standard_Object_Dirs;
constinit inline bool& Terse_Output = State.Terse_Output;
constinit inline bool& Full_Paths_In_Brief_Messages = State.Full_Paths_In_Brief_Messages;
constinit inline bool& Full_Listing = State.Full_Listing;
constinit inline char*& Run_Time_Source_Dirs = State.Run_Time_Source_Dirs;
constinit inline char*& Run_Time_Object_Dirs = State.Run_Time_Object_Dirs;
constinit inline bool& Brief_Binder_Messages = State.Brief_Binder_Messages;
constinit inline int32_t& Main_Unit_Index = State.Main_Unit_Index;
constinit inline char& Task_Dispatching_Policy = State.Task_Dispatching_Policy;
constinit inline int32_t& Task_Dispatching_Policy_Sloc = State.Task_Dispatching_Policy_Sloc;
constinit inline char& Locking_Policy = State.Locking_Policy;
constinit inline int32_t& Locking_Policy_Sloc = State.Locking_Policy_Sloc;
constinit inline char& Queuing_Policy = State.Queuing_Policy;
constinit inline int32_t& Queuing_Policy_Sloc = State.Queuing_Policy_Sloc;
constinit inline char& Partition_Elaboration_Policy = State.Partition_Elaboration_Policy;
constinit inline int32_t& Partition_Elaboration_Policy_Sloc =
    State.Partition_Elaboration_Policy_Sloc;
constinit inline bool& Detect_Blocking = State.Detect_Blocking;
constinit inline bool& Discard_Names = State.Discard_Names;
constinit inline bool& Normalize_Scalars = State.Normalize_Scalars;
constinit inline bool& Init_Or_Norm_Scalars = State.Init_Or_Norm_Scalars;
constinit inline bool& Suppress_Exception_Locations = State.Config.Suppress_Exception_Locations;
constinit inline bool& Detect_Blocking_In_Force = State.Detect_Blocking_In_Force;
constinit inline bool& No_Run_Time_Mode_In_Force = State.No_Run_Time_Mode_In_Force;
constinit inline bool& Configurable_Run_Time_In_Force = State.Configurable_Run_Time_In_Force;
constinit inline bool& Secondary_Stack_In_Use = State.Secondary_Stack_In_Use;
constinit inline bool& Minimal_Rebuild = State.Minimal_Rebuild;
constinit inline bool& Locate_Sources = State.Locate_Sources;
constinit inline bool& All_Sources_Required = State.All_Sources_Required;
constinit inline const char*& Ada_Init_Name = State.Ada_Init_Name;
constinit inline const char*& Ada_Final_Name = State.Ada_Final_Name;
constinit inline const char*& Ada_Main_Name = State.Ada_Main_Name;
constinit inline Language_Version& Language_Version_Explicit =
    State.Config.Language_Version_Explicit;
constinit inline Types::Node_Id& Version_Pragma_Node = State.Config.Version_Pragma_Node;
constinit inline Types::Node_Id& Check_Policy_List = State.Config.Check_Policy_List;
constinit inline Types::Node_Id& Default_Pool = State.Config.Default_Pool;
constinit inline Types::Node_Id& Koral_Mode_Pragma = State.Config.Koral_Mode_Pragma;
constinit inline int32_t& Warnings_As_Errors_Count = State.Config.Warnings_As_Errors_Count;
constinit inline bool& Assertions_Enabled = State.Config.Assertions_Enabled;
constinit inline bool& Assume_No_Invalid_Values = State.Config.Assume_No_Invalid_Values;
constinit inline bool& Check_Float_Overflow = State.Config.Check_Float_Overflow;
constinit inline char& Default_Scalar_Storage_Order = State.Config.Default_Scalar_Storage_Order;
constinit inline bool& Dynamic_Elaboration_Checks = State.Config.Dynamic_Elaboration_Checks;
constinit inline bool& Exception_Extra_Info = State.Config.Exception_Extra_Info;
constinit inline bool& Fast_Math = State.Config.Fast_Math;
constinit inline uint8_t& Koral_Mode = State.Config.Koral_Mode;
constinit inline char& Optimize_Alignment = State.Config.Optimize_Alignment;
constinit inline uint8_t& Overflow_Mode_General = State.Config.Overflow_Mode_General;
constinit inline uint8_t& Overflow_Mode_Assertions = State.Config.Overflow_Mode_Assertions;
constinit inline bool& Persistent_BSS_Mode = State.Config.Persistent_BSS_Mode;
constinit inline bool& Polling_Required = State.Config.Polling_Required;
constinit inline bool& Prefix_Exception_Messages = State.Config.Prefix_Exception_Messages;
constinit inline char& Uneval_Old = State.Config.Uneval_Old;
constinit inline bool& Use_Legacy_Size_Attribute = State.Config.Use_Legacy_Size_Attribute;
constinit inline bool& Validity_Checks_On = State.Config.Validity_Checks_On;

// Language version levels.
inline bool All_Extensions_Allowed() {
  return Language_Version_In_Force == Ada_With_All_Extensions;
}
inline bool Core_Extensions_Allowed() { return Language_Version_In_Force > Ada_2022; }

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
