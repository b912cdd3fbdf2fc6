/*
 * Holds the binder's option variables, sets their defaults and hands the elaboration-order group
 * on as one structure. Initialize must run before the command line is scanned, because it
 * overwrites every variable, including any already set by a switch. Order_Options belongs after
 * the scan, since it reads the variables as they stand when it is called.
 */
#include "bind/bind_opt.h"

namespace Bind_Opt {

// These have no initializers, so before Initialize the scalars are zero, which is not always the
// default: Default_Stack_Size would read 0 instead of the -1 that means unset.
bool Verbose_Mode;
bool Quiet_Output;
bool Usage_Requested;
bool Check_Only;
bool Tolerate_Consistency_Errors;
int32_t Default_Exit_Status;
char Warning_Mode_Letter;
std::string Output_File_Name;
bool Output_File_Name_Seen;
bool Output_File_Name_Taken;
std::string Mapping_File_Name;
bool List_ALI_Files;
std::string ALI_List_File_Name;
bool List_Objects;
std::string Object_List_File_Name;
bool Static_Run_Time;
bool Shared_Run_Time;
bool No_Run_Time_Library_Options;
char Identifier_Character_Set;
bool Legacy_Order_Requested;
bool Pessimistic_Elaboration_Order;
std::string Force_Elab_Order_File;
bool Elab_Dependency_Output;
bool Elab_Order_Output;
bool List_Closure;
bool List_Closure_All;
bool Zero_Formatting;
bool List_Restrictions;
bool Automatic_Elaboration;
bool No_Main_Program;
std::string Library_Prefix;
std::string Main_Program_Name;
bool No_Main_Subprogram;
bool Minimal_Binder;
bool Quillmap_Binder;
bool KVT_Binder;
bool List_Linker_Options;
bool Elab_Flags_Not_Tested;
bool Elab_Flags_Always_Tested;
char Traceback_Mode;
int32_t Default_Stack_Size;
int32_t Default_Sec_Stack_Size;
int32_t Quantity_Of_Default_Size_Sec_Stacks;
int32_t Time_Slice_Value;
bool Dynamic_Stack_Measurement;
int32_t Dynamic_Stack_Measurement_Array_Size;
char Initialize_Scalars_Mode1;
char Initialize_Scalars_Mode2;
bool Leap_Seconds_Support;
bool Use_XDR_Stream_Attributes;
int32_t Debug_Level;
bool Ignore_ALI_Errors;
bool CUDA_Host_Mode;
bool CUDA_Device_Mode;
std::string CUDA_Device_Prefix;
// Generator options
char Wide_Character_Encoding_Letter;

void Initialize() {
  Verbose_Mode = Quiet_Output = Usage_Requested = Check_Only = false;
  Tolerate_Consistency_Errors = false;
  Default_Exit_Status = 0;
  // A blank marks "no letter given", so no separate flag is needed; Traceback_Mode uses the same
  // convention.
  Warning_Mode_Letter = ' ';
  Output_File_Name.clear();
  // Two flags accompany the name because "-o" and its file are separate arguments: one records the
  // switch, the other that its argument was consumed.
  Output_File_Name_Seen = Output_File_Name_Taken = false;
  Mapping_File_Name.clear();
  List_ALI_Files = false;
  ALI_List_File_Name.clear();
  List_Objects = false;
  Object_List_File_Name.clear();
  // Both run-time flags start false, so an explicit "-shared" can be told from neither switch
  // being given.
  Static_Run_Time = Shared_Run_Time = No_Run_Time_Library_Options = false;
  Identifier_Character_Set = '1';
  Legacy_Order_Requested = Pessimistic_Elaboration_Order = false;
  Force_Elab_Order_File.clear();
  Elab_Dependency_Output = Elab_Order_Output = List_Closure = List_Closure_All = false;
  Zero_Formatting = List_Restrictions = false;
  Automatic_Elaboration = No_Main_Program = false;
  Library_Prefix.clear();
  Main_Program_Name.clear();
  No_Main_Subprogram = Minimal_Binder = Quillmap_Binder = KVT_Binder = false;
  List_Linker_Options = Elab_Flags_Not_Tested = Elab_Flags_Always_Tested = false;
  Traceback_Mode = ' ';
  // With -1 for unset, an explicit 0 stays a distinct value.
  Default_Stack_Size = Default_Sec_Stack_Size = -1;
  Quantity_Of_Default_Size_Sec_Stacks = Time_Slice_Value = -1;
  Dynamic_Stack_Measurement = false;
  // The array size has a usable default even while measurement is off.
  Dynamic_Stack_Measurement_Array_Size = 100;
  // The two letters form one mode and must be reset together, or a half of an earlier pair would
  // remain.
  Initialize_Scalars_Mode1 = 'I';
  Initialize_Scalars_Mode2 = 'N';
  Leap_Seconds_Support = Use_XDR_Stream_Attributes = false;
  Debug_Level = 0;
  Ignore_ALI_Errors = false;
  CUDA_Host_Mode = CUDA_Device_Mode = false;
  CUDA_Device_Prefix.clear();
  // Generator options
  Wide_Character_Encoding_Letter = ' ';
}

// Designated initializers must follow the declaration order of the fields in Bindo::Order_Options,
// so reordering either side alone does not compile.
Bindo::Order_Options Order_Options() {
  return {.Legacy_Order_Requested = Legacy_Order_Requested,
          .Pessimistic_Elaboration_Order = Pessimistic_Elaboration_Order,
          .Force_Elab_Order_File = Force_Elab_Order_File,
          .Elab_Dependency_Output = Elab_Dependency_Output,
          .Elab_Order_Output = Elab_Order_Output,
          .List_Closure = List_Closure,
          .List_Closure_All = List_Closure_All,
          .Zero_Formatting = Zero_Formatting};
}

}  // namespace Bind_Opt
