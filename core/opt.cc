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
}

}  // namespace Opt
