// The generator's shared working state and helpers, used by the files that
// write the parts of the generated main program.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bind/order/bindo.h"
#include "core/types.h"
#include "libinfo/ali.h"

namespace Bindgen::Internal {

// Settings in force for one generation, taken from the target parameters,
// the partition-wide flags of the library files and the switches.
struct Settings {
  bool Suppress_Standard_Library;   // the target's, or some file has "NR"
  bool Configurable_Run_Time;       // the target parameter
  bool Configurable_Run_Time_Mode;  // the target's, or "NR"
  bool Command_Line_Args;
  bool Exit_Status_Supported;
  bool Use_Ada_Main_Program_Name;
  bool Stack_Check_Default;
  bool Stack_Check_Limits;
  bool No_Run_Time;           // some file has "NR"
  bool Secondary_Stack_Used;  // "SS"
  bool Quillmap;              // "-P"
  bool Main_Program_Bound;    // neither "-n" nor "-L<prefix>"
  bool Library_Build;         // "-L<prefix>"
  bool Interface_Library_Mode;
  bool No_Finalization;     // the restriction, in the cumulative record
  bool Stack_Limit_Needed;  // Initialize_Stack_Limit is imported and called
  char Partition_Elaboration_Policy;
  std::string Init_Name;
  std::string Final_Name;
  std::string Package_Name;
  std::string Entry_Name;
  int32_t Time_Slice;
};

struct State {
  Settings S;
  bool Closure_Has_OS_Interface = false;
  bool Closure_Has_Restricted_Stages = false;
  bool Closure_Has_Interrupts = false;
  bool Closure_Has_Dispatching_Domains = false;
  bool Closure_Has_Restrictions = false;
  bool Closure_Has_Multiprocessors = false;
  bool Closure_Has_Version_Control = false;
  bool Command_Line_Needed = false;
  bool Library_Finalization_Needed = false;
  bool Finalize_Library_Written = false;
  bool Bind_Env_Written = false;
  bool Linker_Option_Heading_Written = false;
  int32_t Secondary_Stack_Count = 0;
  std::string IS_Pragma_Settings;
  std::string PSD_Pragma_Settings;
  Types::File_Name_Id Spec_File = Types::No_File;
  Types::File_Name_Id Body_File = Types::No_File;
};

extern State G;

// Whether the restriction of that upper-case name is set in the cumulative
// record.
bool Restriction_Set(std::string_view name);

// Writes one line of the generated file.
void Line(std::string_view text);

// Unit naming: the unit's number ("E" counters), a unit name without its
// suffix with each '.' written "__", and the main subprogram's link name.
std::string Unit_Number(ALI::U_Id u);
std::string Unit_Link_Name(Types::Name_Id unit_name);
std::string Ada_Main_Name();
// The unit's spec record: the next one for a body, the unit itself else.
ALI::U_Id Spec_Of(ALI::U_Id u);
// Whether a unit's source is a predefined file while some file has "NR":
// such units are neither counted nor elaborated.
bool Skipped_Under_No_Run_Time(ALI::U_Id u);

// TEXT for the inside of a string literal: quotation marks doubled.
std::string Quoted_Literal_Text(std::string_view text);

// Removes the generated files of this run and ends the binder with MESSAGE.
[[noreturn]] void Fail_Generation(std::string_view message);

// The parts written by the other files.
void Generate_Finalize_Library(const Bindo::Elaboration_Order& order);
void Generate_Final_Routine();
void Generate_Adainit_Body(const Bindo::Elaboration_Order& order);
void Generate_Device_Registration();
void Generate_Device_Registration_Statements();
void Generate_Bind_Env();
void Generate_Restrictions_Record();
void Generate_Object_List(const Bindo::Elaboration_Order& order);
// False, with a binder error posted, when an object or option that the
// list would carry holds a line terminator.
bool Check_Object_List(const Bindo::Elaboration_Order& order);

}  // namespace Bindgen::Internal
