// vorn, the command driver: a command word and arguments start the tool
// that belongs to the word, found on PATH, with the driver's fixed switches
// in front of the user's arguments; the driver ends with the tool's status.
// It also lists the commands, prints its version, and hands project-file
// command lines ("-P") over to the project tools.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/table.h"

namespace Vorncmd {

enum Driver_Command : uint8_t {
  Bind,
  Chop,
  Clean,
  Compile,
  Check,
  Elim,
  Krunch,
  Link,
  List,
  Make,
  Metric,
  Name,
  Preprocess,
  Pretty,
  Stack,
  Stub,
  Test,
  Undefined,
};
inline constexpr int Command_Count = Undefined;

// How the program of a row is named on PATH.
enum Program_Naming : uint8_t {
  Companion_Name,         // Osint::Program_Name of the base name
  Base_Name_With_Target,  // the base name, and a target switch in front
  Base_Name_Only,         // the base name alone
};

struct Command_Entry {
  std::string_view Word;     // upper case
  std::string_view Program;  // base name
  Program_Naming Naming;
  int Fixed_Count;
  std::string_view Fixed_Switches[3];
};

// The command table, one row a command in the order of Driver_Command.
extern const Command_Entry Command_Table[Command_Count];

// The command that WORD names (blanks around it and letter case ignored,
// the short words COMP, LS, KR, PP and PREP included); Undefined for none.
Driver_Command Command_Of(std::string_view word);

// The switches put in front of the user's arguments, and those arguments.
using String_Table = Tables::Table<const char*, 1, 20, 100>;
extern constinit String_Table First_Switches;
extern constinit String_Table Last_Switches;

// "--target=<target>" when the driver's own name, without a final "-14",
// is "<target>-vorn"; empty otherwise.
std::string Target_Switch();

// Appends the arguments that an argument file holds: one a non-empty line,
// whatever its length, without a final carriage return.  False when the
// file cannot be read.
bool Read_Argument_File(const std::string& file_name);

// Writes the command list on standard output.
void List_Driver_Commands();

void Initialize();
void Initialize_Units();

// The main procedure; returns the process status.
int Vorncmd();

}  // namespace Vorncmd
