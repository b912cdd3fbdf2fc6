#include "core/opt.h"

namespace Opt {

int32_t Table_Size_Factor = 1;
uint8_t Wide_Char_Method = 6;
bool Upper_Half_Is_Encoding = false;
Language_Version Language_Version_In_Force = Ada_2012;
Language_Version Latest_Language_Version = Ada_With_All_Extensions;
bool Style_Checking_On = false;
Warning_Treatment_Kind Warnings_Handling = Normal;
bool Verbose_Reasons = false;
uint8_t Verbosity = 3;
bool Primary_Dir_Lookup = true;
bool No_Standard_Source_Dirs = false;
bool Object_Consistency_Checked = false;
char Identifier_Char_Set_Code = '1';
int32_t File_Name_Length_Limit = 2'147'483'647;
int32_t Maximum_Message_Count = 9999;
bool Ignore_Unknown_Switch_Letters = false;
bool Quillmap_Mode = false;
Operating_Mode_Kind Front_End_Mode = Generate_Code;
bool No_Standard_Object_Dirs = false;
bool Terse_Output = false;
bool Full_Paths_In_Brief_Messages = false;
bool Full_Listing = false;
char* Run_Time_Source_Dirs = nullptr;
char* Run_Time_Object_Dirs = nullptr;
bool Brief_Binder_Messages = false;
int32_t Main_Unit_Index = 0;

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
bool Init_Or_Norm_Scalars = false;
bool Suppress_Exception_Locations = false;
bool Detect_Blocking_In_Force = false;
bool No_Run_Time_Mode_In_Force = false;
bool Configurable_Run_Time_In_Force = false;
bool Secondary_Stack_In_Use = false;
bool Minimal_Rebuild = false;
bool Locate_Sources = true;
bool All_Sources_Required = false;

const char* Ada_Init_Name = "adainit";
const char* Ada_Final_Name = "adafinal";
const char* Ada_Main_Name = "ada_main";

namespace {
constexpr Config_Switch_Set Config_Defaults = {
    .Language_Version_In_Force = Ada_2012,
    .Language_Version_Explicit = Ada_2012,
    .Version_Pragma_Node = Types::Empty,
    .Check_Policy_List = Types::Empty,
    .Default_Pool = Types::Empty,
    .Koral_Mode_Pragma = Types::Empty,
    .Warnings_As_Errors_Count = 0,
    .Assertions_Enabled = false,
    .Assume_No_Invalid_Values = false,
    .Check_Float_Overflow = false,
    .Default_Scalar_Storage_Order = ' ',
    .Dynamic_Elaboration_Checks = false,
    .Exception_Extra_Info = false,
    .Suppress_Exception_Locations = false,
    .Fast_Math = false,
    .Koral_Mode = 0,
    .Optimize_Alignment = 'O',
    .Overflow_Mode_General = 1,
    .Overflow_Mode_Assertions = 1,
    .Persistent_BSS_Mode = false,
    .Polling_Required = false,
    .Prefix_Exception_Messages = false,
    .Uneval_Old = 'E',
    .Use_Legacy_Size_Attribute = false,
    .Validity_Checks_On = true,
};
}  // namespace

Language_Version Language_Version_Explicit = Config_Defaults.Language_Version_Explicit;
Types::Node_Id Version_Pragma_Node = Config_Defaults.Version_Pragma_Node;
Types::Node_Id Check_Policy_List = Config_Defaults.Check_Policy_List;
Types::Node_Id Default_Pool = Config_Defaults.Default_Pool;
Types::Node_Id Koral_Mode_Pragma = Config_Defaults.Koral_Mode_Pragma;
int32_t Warnings_As_Errors_Count = Config_Defaults.Warnings_As_Errors_Count;
bool Assertions_Enabled = Config_Defaults.Assertions_Enabled;
bool Assume_No_Invalid_Values = Config_Defaults.Assume_No_Invalid_Values;
bool Check_Float_Overflow = Config_Defaults.Check_Float_Overflow;
char Default_Scalar_Storage_Order = Config_Defaults.Default_Scalar_Storage_Order;
bool Dynamic_Elaboration_Checks = Config_Defaults.Dynamic_Elaboration_Checks;
bool Exception_Extra_Info = Config_Defaults.Exception_Extra_Info;
bool Fast_Math = Config_Defaults.Fast_Math;
uint8_t Koral_Mode = Config_Defaults.Koral_Mode;
char Optimize_Alignment = Config_Defaults.Optimize_Alignment;
uint8_t Overflow_Mode_General = Config_Defaults.Overflow_Mode_General;
uint8_t Overflow_Mode_Assertions = Config_Defaults.Overflow_Mode_Assertions;
bool Persistent_BSS_Mode = Config_Defaults.Persistent_BSS_Mode;
bool Polling_Required = Config_Defaults.Polling_Required;
bool Prefix_Exception_Messages = Config_Defaults.Prefix_Exception_Messages;
char Uneval_Old = Config_Defaults.Uneval_Old;
bool Use_Legacy_Size_Attribute = Config_Defaults.Use_Legacy_Size_Attribute;
bool Validity_Checks_On = Config_Defaults.Validity_Checks_On;

namespace {
constinit Config_Switch_Set Registered = Config_Defaults;
constinit bool Config_Registered = false;
}  // namespace

Config_Switch_Set Save_Config_Switches() {
  return {Language_Version_In_Force,
          Language_Version_Explicit,
          Version_Pragma_Node,
          Check_Policy_List,
          Default_Pool,
          Koral_Mode_Pragma,
          Warnings_As_Errors_Count,
          Assertions_Enabled,
          Assume_No_Invalid_Values,
          Check_Float_Overflow,
          Default_Scalar_Storage_Order,
          Dynamic_Elaboration_Checks,
          Exception_Extra_Info,
          Suppress_Exception_Locations,
          Fast_Math,
          Koral_Mode,
          Optimize_Alignment,
          Overflow_Mode_General,
          Overflow_Mode_Assertions,
          Persistent_BSS_Mode,
          Polling_Required,
          Prefix_Exception_Messages,
          Uneval_Old,
          Use_Legacy_Size_Attribute,
          Validity_Checks_On};
}

void Restore_Config_Switches(const Config_Switch_Set& s) {
  Language_Version_In_Force = s.Language_Version_In_Force;
  Language_Version_Explicit = s.Language_Version_Explicit;
  Version_Pragma_Node = s.Version_Pragma_Node;
  Check_Policy_List = s.Check_Policy_List;
  Default_Pool = s.Default_Pool;
  Koral_Mode_Pragma = s.Koral_Mode_Pragma;
  Warnings_As_Errors_Count = s.Warnings_As_Errors_Count;
  Assertions_Enabled = s.Assertions_Enabled;
  Assume_No_Invalid_Values = s.Assume_No_Invalid_Values;
  Check_Float_Overflow = s.Check_Float_Overflow;
  Default_Scalar_Storage_Order = s.Default_Scalar_Storage_Order;
  Dynamic_Elaboration_Checks = s.Dynamic_Elaboration_Checks;
  Exception_Extra_Info = s.Exception_Extra_Info;
  Suppress_Exception_Locations = s.Suppress_Exception_Locations;
  Fast_Math = s.Fast_Math;
  Koral_Mode = s.Koral_Mode;
  Optimize_Alignment = s.Optimize_Alignment;
  Overflow_Mode_General = s.Overflow_Mode_General;
  Overflow_Mode_Assertions = s.Overflow_Mode_Assertions;
  Persistent_BSS_Mode = s.Persistent_BSS_Mode;
  Polling_Required = s.Polling_Required;
  Prefix_Exception_Messages = s.Prefix_Exception_Messages;
  Uneval_Old = s.Uneval_Old;
  Use_Legacy_Size_Attribute = s.Use_Legacy_Size_Attribute;
  Validity_Checks_On = s.Validity_Checks_On;
}

void Register_Config_Switches() {
  Registered = Save_Config_Switches();
  Config_Registered = true;
}

void Set_Config_Switches(bool internal_unit) {
  if (!internal_unit) {
    Types::Internal_Check(Config_Registered, "opt.cc: Set_Config_Switches without registered settings");
    Restore_Config_Switches(Registered);
    return;
  }
  // The tool set's own units: the latest language and fixed policies.
  Language_Version_In_Force = Latest_Language_Version;
  Language_Version_Explicit = Latest_Language_Version;
  Version_Pragma_Node = Types::Empty;
  Check_Policy_List = Types::Empty;
  Default_Pool = Types::Empty;
  Assertions_Enabled = false;
  Assume_No_Invalid_Values = false;
  Check_Float_Overflow = false;
  Default_Scalar_Storage_Order = ' ';
  Dynamic_Elaboration_Checks = false;
  Optimize_Alignment = 'O';
  Overflow_Mode_General = 1;
  Overflow_Mode_Assertions = 1;
  Persistent_BSS_Mode = false;
  Prefix_Exception_Messages = true;
  Uneval_Old = 'E';
  Use_Legacy_Size_Attribute = false;
  Validity_Checks_On = true;
}

void Initialize() {
  Task_Dispatching_Policy = ' ';
  Task_Dispatching_Policy_Sloc = -1;
  Locking_Policy = ' ';
  Locking_Policy_Sloc = -1;
  Queuing_Policy = ' ';
  Queuing_Policy_Sloc = -1;
  Partition_Elaboration_Policy = ' ';
  Partition_Elaboration_Policy_Sloc = -1;
  Detect_Blocking = false;
  Discard_Names = false;
  Normalize_Scalars = false;
  Init_Or_Norm_Scalars = false;
  Suppress_Exception_Locations = false;
  Table_Size_Factor = 1;
  Wide_Char_Method = 6;
  Upper_Half_Is_Encoding = false;
  Language_Version_In_Force = Ada_2012;
  Latest_Language_Version = Ada_With_All_Extensions;
  Style_Checking_On = false;
  Warnings_Handling = Normal;
  Verbose_Reasons = false;
  Verbosity = 3;
  Primary_Dir_Lookup = true;
  No_Standard_Source_Dirs = false;
  Object_Consistency_Checked = false;
  Identifier_Char_Set_Code = '1';
  File_Name_Length_Limit = 2'147'483'647;
  Maximum_Message_Count = 9999;
  Ignore_Unknown_Switch_Letters = false;
  Quillmap_Mode = false;
  Front_End_Mode = Generate_Code;
  No_Standard_Object_Dirs = false;
  Terse_Output = false;
  Full_Paths_In_Brief_Messages = false;
  Full_Listing = false;
  Run_Time_Source_Dirs = nullptr;
  Run_Time_Object_Dirs = nullptr;
  Brief_Binder_Messages = false;
  Main_Unit_Index = 0;
  Detect_Blocking_In_Force = false;
  No_Run_Time_Mode_In_Force = false;
  Configurable_Run_Time_In_Force = false;
  Secondary_Stack_In_Use = false;
  Minimal_Rebuild = false;
  Locate_Sources = true;
  All_Sources_Required = false;
  Ada_Init_Name = "adainit";
  Ada_Final_Name = "adafinal";
  Ada_Main_Name = "ada_main";
  Restore_Config_Switches(Config_Defaults);
  Registered = Config_Defaults;
  Config_Registered = false;
}

}  // namespace Opt
