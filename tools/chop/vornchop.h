// vornchop: splits source files that hold several compilation units into
// one file a unit, named by the compiler's default naming rules.  The
// compiler driver is run on each input in its unit-listing mode; the
// listing tells where each unit starts and which file it goes to.
//
// The state of one run lives in Vornchop::State; the three phases (parse
// every input, check the planned files, write them) share it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Vornchop {

// The end marker put after the bytes of a file read whole.
inline constexpr char End_Marker = 26;
inline constexpr std::string_view Config_Pragmas_File = "vorn.adc";

struct Input_File {
  std::string Path;            // as written on the command line
  std::string Reference_Name;  // the file a Source_Reference pragma inside it names
};

enum Entry_Kind : uint8_t { Spec_Unit = 0, Body_Unit = 1, Pragma_Block = 2 };

// One unit, or one block of configuration pragmas, of an input file.
struct Chop_Unit {
  std::string Target_Name;  // Target_Dir and the listed file name; "vorn.adc" for a block
  int32_t Input_Index = 0;  // into Input_Files, from 1
  int32_t First_Line = 0;
  int32_t Text_Offset = 0;
  bool Has_Source_Reference = false;
  int32_t Text_Length = 0;  // 0: up to the end of the input
  Entry_Kind Kind = Spec_Unit;
  int32_t Order_Position = 0;
  std::optional<std::string> Pragma_Text;  // written in front of the unit (compilation mode)
};

struct Run_State {
  // Switches.
  bool Config_Mode = false;        // -c
  bool Reference_Pragmas = false;  // -r
  bool Quiet = false;              // -q
  bool Keep_Stamps = false;        // -p
  bool Overwrite = false;          // -w
  bool Verbose = false;            // -v
  bool Stop_On_Error = false;      // -x
  bool Pragmas_Written = false;

  std::vector<std::string> Compiler_Args{"-c", "-x", "ada", "-vorns", "-vornu"};
  std::optional<std::string> Compiler_Name;  // --ZQL=
  std::string Compiler_Path;
  std::string Target_Dir;
  std::vector<Input_File> Input_Files;  // index 0 unused: inputs count from 1
  std::vector<Chop_Unit> Chop_Units;    // index 0 unused
  std::vector<int32_t> Unit_Order;      // index 0 unused; positions 1 .. N
  int32_t Warnings_Issued = 0;
  int32_t Host_Name_Limit = -1;
  int Exit_Status = 0;
};

extern Run_State State;

// Back to the state of a run's start.
void Reset_State();

// One line on standard error; an error (not Is_Warning) sets the exit
// status to 1 and, under -x, ends the run (raises TYPES.TERMINATE_PROGRAM).
void Report_Chop_Error(std::string_view message, bool is_warning = false);

void Show_Chop_Usage();

// The unit listing.  Positions index Buffer, which ends with End_Marker.
struct Word {
  size_t Start = 0;
  size_t Stop = 0;  // just after the token
};
Word Next_Listing_Word(std::string_view buffer, size_t position);
size_t Next_Line_Start(std::string_view buffer, size_t position);

// Reads the listing of input file F (its bytes followed by End_Marker) into
// Chop_Units; Input_Length is the input's size (offsets beyond it are
// refused).  May write "vorn.adc".
void Parse_Listing(std::string_view buffer, int32_t f, int64_t input_length);

// Runs the compiler on input file F and reads its listing; False when the
// run must not write any file.
bool Parse_File(int32_t f);

// The checks before writing and the writing itself.
void Sort_Chop_Units();
bool Check_Duplicate_Names();
bool Check_Existing_Files();
bool Write_Input_File(int32_t f);
void Append_Config_Pragmas(int32_t f, const Chop_Unit& block);
std::optional<std::string> Read_Unit_Text(int32_t f, const Chop_Unit& entry);

// Reads an open file whole: its bytes followed by End_Marker; Success when
// exactly the file's length was read.
struct Loaded_File {
  std::string Contents;
  bool Success = false;
};
Loaded_File Load_Whole_File(int descriptor);

// The program's units, initialised once in order, and its main procedure,
// which returns the process status.
void Initialize_Units();
int Vornchop();

}  // namespace Vornchop
