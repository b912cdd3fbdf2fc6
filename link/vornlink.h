// vornlink, the link driver: compiles the binder's generated main program
// "b~<main>.adb" with the compiler driver, reads the object and option list
// at the end of that body, and starts the compiler driver (or the program
// that "--LINK=" names) as the linker, through a response file when the
// command would be too long.
//
// The run state lives for the whole run; its strings are owned by the run
// and never released before the process ends.  Every message goes to
// standard output as "<tool name>: <message>".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/table.h"

namespace Vornlink {

// --- The fixed target configuration.
namespace Link_Target_Config {
inline constexpr std::string_view Response_File_Switch = "-Wl,@";
inline constexpr bool Response_Files_Supported = true;
inline constexpr int32_t Command_Length_Limit = 8192;
inline constexpr std::string_view Run_Path_Switch = "";
inline constexpr bool Separate_Run_Paths = false;
inline constexpr std::string_view Support_Library_Subdir = "lib64";
inline constexpr std::string_view Archive_Extension = ".a";
inline constexpr char Support_Library_Default = 'H';  // 'T' would mean static
inline constexpr std::string_view Object_Suffix = ".o";
inline constexpr std::string_view Executable_Suffix = "";
inline constexpr int32_t Max_File_Name_Length = -1;
}  // namespace Link_Target_Config

inline constexpr std::string_view Begin_List_Line = "--  BEGIN Object file/option list";
inline constexpr std::string_view End_List_Line = "--  END Object file/option list   ";
inline constexpr std::string_view Shared_Support_Switch = "-shared-libzql";
inline constexpr std::string_view Static_Support_Switch = "-static-libzql";

// --- The argument tables: strings owned by the run.
using String_Table = Tables::Table<const char*, 1, 20, 100>;
extern constinit String_Table Zql_Linker_Options;
extern constinit Tables::Table<char, 1, 4096, 100> Libpath;
extern constinit String_Table Linker_Options;
extern constinit String_Table Linker_Objects;
extern constinit String_Table Response_File_Objects;
extern constinit String_Table Binder_Options_From_ALI;
extern constinit String_Table Binder_Options;

// A copy of TEXT that lives until the process ends.
const char* Save_String(std::string_view text);
void Append(String_Table& table, std::string_view text);
std::vector<std::string> Table_Strings(const String_Table& table);

struct Link_Run {
  std::string Tool_Base_Name;
  std::string Main_ALI_Name;  // empty when absent
  std::string Compiler_Name;
  bool Default_Compiler_Used = true;
  std::string Compiler_Path;
  std::string Linker_Program_Path;  // empty when absent
  bool Linker_Given = false;        // "--LINK=" named the linker
  std::string Executable_Name;      // empty when absent
  bool Executable_Given = false;
  bool Echo_Commands = false;
  bool Echo_Response_File = false;
  bool Compile_Main_Body = true;
  bool Want_Default_Map = false;
  bool Force_Response_File = false;
  bool Keep_Binder_Files = false;
  bool Quillmap_Mode = false;
  bool Use_Run_Path = true;
  std::string Binder_Spec_Name, Binder_Body_Name, Binder_ALI_Name, Binder_Object_Name;
  std::string Response_File_Name;  // empty until made
  int Response_File_Descriptor = -1;

  // The binder's objects in Linker_Objects (First 0: none).
  int32_t First_Binder_Object = 0;
  int32_t Last_Binder_Object = 0;
  int64_t Projected_Link_Length = 0;
  // While the option lines are classified.
  bool Static_Runtime_Requested = false;
  bool Shared_Runtime_Requested = false;
  bool Previous_Was_Xlinker = false;
};

extern Link_Run Link_State;

// Empties the run state and the tables (once per program, and by tests).
void Initialize();
void Initialize_Units();

// The main procedure: runs the whole link and ends the process.
int Vornlink();

// --- Command line.
// Scans ARGUMENTS (argument 1 on) into the run state and the tables, or ends
// the process for "--version", "--help" and command-line errors.
void Process_Link_Arguments(const std::vector<std::string>& arguments);
void Show_Link_Usage();
void Show_Link_Banner();
void Link_Error(std::string_view message);
[[noreturn]] void Link_Fatal(std::string_view message);
std::string Base_Name_No_Extension(std::string_view file_name);
std::vector<std::string> Make_Map_Switches(std::string_view file_name);
inline bool Map_Switches_Supported() { return true; }
// Blanks separate words; a double-quoted part keeps its blanks and quotes;
// a backslash makes the next character literal and is dropped.
std::vector<std::string> Split_Words(std::string_view text);
// Puts the directory of COMMAND_NAME, made absolute, in front of PATH when
// the name has one.
void Set_Up_Path(std::string_view command_name);

// --- The generated main program.
// Reads the main's library file (errors quiet and tolerated) for the units
// that the executable-name guard needs, and, when RECORD_ARGUMENTS, appends
// its recorded compiler arguments to the compile switches.
void Read_Main_Library_File(bool record_arguments);
void Set_Binder_File_Names();
// Reads the object and option list of the generated body, makes the
// response file when needed and classifies the option lines.
void Binder_Output_Reader();
void Compile_Binder_Body();

// --- The link.
void Set_Up_Executable_Name();
void Remove_Old_Executable(std::string_view name);
void Classify_Option_Line(std::string_view line);
void Make_Response_File_If_Needed();
// The escaped response-file line of one object name, without its line end.
std::string Response_Entry(std::string_view name);
void Remove_Duplicate_Switches();
[[noreturn]] void Link_And_Finish();
// Deletes the response file when one was made (every way out of the run).
void Delete_Response_File();

}  // namespace Vornlink
