// The build tool vornmake: its option variables and switch tables, the
// command line, the compile loop with the library-file check, and the bind,
// link and final report.  One main run, Run_Build, which ends the process.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/osint.h"
#include "core/process_services.h"
#include "core/types.h"
#include "libinfo/ali.h"

namespace Make {

using Types::Name_Id;

// --- Options that only the build tool sets and reads.
extern bool Recompile_Readonly_Libraries;  // "-a"
extern bool Bind_Step_Only, Compile_Step_Only, Link_Step_Only, Step_Switch_Given;
extern bool Full_Project_Build;          // "-B"
extern bool Temp_Mapping_Files_Wanted;   // "-C"
extern bool Show_Progress;               // "-d"
extern bool Expect_Object_Directory;     // "-D", "--subdirs="
extern bool Echo_To_Stdout;              // "-eS"
extern bool Force_Recompilation;         // "-f"
extern bool Help_Requested;              // "-h"
extern bool In_Place_Libraries;          // "-i"
extern int32_t Max_Parallel_Compiles;    // "-j"
extern bool Continue_After_Errors;       // "-k"
extern bool List_Makefile_Dependencies;  // "-M"
extern bool Dry_Run;                     // "-n"
extern bool Expect_Output_Name;          // "-o"
extern bool Use_Run_Path;                // "-R" clears it
extern bool Compare_Switches;            // "-s"
extern bool No_Main_Program;             // "-z"
extern bool Keep_Temp_Files;             // "--keep-temp-files", debug flag 'n'
extern bool Run_Time_Given;              // "--RTS="
extern bool Has_Object_Subdirectory;     // "--subdirs="
extern std::string Object_Subdirectory;
extern bool Read_Vorn_Adc;  // "-vornA" clears it

// --- Command-line state.
enum Argument_Section : uint8_t {
  Make_Section = 0,
  Compiler_Section = 1,
  Binder_Section = 2,
  Linker_Section = 3,
};
extern Argument_Section Current_Section;
extern bool Usage_Pending;
extern int32_t Multilib_Switch_Count;
extern bool Source_Named;
extern bool Compile_Given_Only;
extern bool Compile_Step_Wanted, Bind_Step_Wanted, Link_Step_Wanted;
extern std::string Object_Dir_Path;  // "" when not given; ends with a separator
extern bool Has_Map_File_Name;
extern std::string Map_File_Name;
extern std::string Compiler_Program, Binder_Program, Linker_Program;

// --- The switch tables.
extern std::vector<std::string> Zql_Switches;
extern std::vector<std::string> Binder_Switches;
extern std::vector<std::string> Linker_Switches;
extern std::vector<std::string> Switches_To_Check;

// --- Unit initialisation (the own-name check and the program names).
void Initialize();
// Every unit of the program, in unit order.
void Initialize_Units();

// --- The command line.
void Initialize_Build();
void Scan_Build_Argument(std::string_view argument);
bool Scan_Build_Switch(std::string_view switch_text);
void Append_Tool_Switch(std::string_view switch_text, Argument_Section section, bool at_end);
void Add_Source_Search_Dir(std::string_view dir);
void Add_Object_Search_Dir(std::string_view dir);
void Mark_Skipped_Sources_Dir(std::string_view dir);

// --- Endings.
[[noreturn]] void Build_Failed(std::string_view message);
[[noreturn]] void Build_Failed_Without_Message();

// --- The compile loop.
struct Running_Compilation {
  Process_Services::Process_Id Pid;
  Name_Id Full_Source;
  Name_Id Lib_File;
  Name_Id Source_Unit;
  Name_Id Full_Lib_File;
  Osint::File_Attributes Lib_Attributes;
  int32_t Mapping_Index;
};
struct Bad_Compilation_Entry {
  Name_Id File;
  Name_Id Unit;
  bool Found;
};
struct Dependency_Entry {
  Name_Id Depender;
  Name_Id Dependee;
};
extern std::vector<Bad_Compilation_Entry> Bad_Compilation;
extern std::vector<Dependency_Entry> Dependencies;
extern std::vector<Name_Id> Temp_File_Paths;
extern int32_t Outstanding_Compiles;
extern std::vector<Running_Compilation> Running_Compilations;

// The compile-loop state of the current main.
extern Name_Id Main_Source;
extern int32_t Main_Index;
extern bool Main_Is_Program;
extern Name_Id First_Compiled_File;
extern Name_Id Most_Recent_Obj_File;
extern Osint::Time_Stamp_Text Most_Recent_Stamp;
extern bool Executable_Obsolete;
extern std::vector<ALI::ALI_Index> Good_ALI;
extern std::vector<std::string> Compile_Arguments;

// Runs the compile loop of the current main (Main_Source, Main_Index).
void Compile_Sources();
bool Start_Next_Compilation(const std::vector<std::string>& switches);
bool Wait_For_Compilation(Running_Compilation& data);
bool Is_Source_Marked(Name_Id name);
void Mark_Obsoleted(Name_Id name);
void Obsoleted_Reset();
void Append_Arguments(const std::vector<std::string>& list);
void Detect_Assembly_Only();
void Show_Command(std::string_view program, const std::vector<std::string>& arguments);
// The interrupt handler, and what it does before ending the process.
void On_Interrupt(int);
void Interrupt_Running_Compilations();
// Sets up the per-run state of the compile loop (mapping indexes).
void Prepare_Compile_Loop();
// The steps of the run before the first main's compile loop, and the
// settling of the next main.
void Start_Run();
void Settle_First_Main();
void Settle_Next_Main();
// The path of an executable program: NAME itself when it holds a directory
// separator, else the first match along PATH, whose empty elements are
// skipped; "" when there is none.
std::string Locate_Program(std::string_view name);
// Locates the three programs on PATH again (after a change of their names).
void Locate_Programs();
const std::string& Binder_Full_Path();
const std::string& Linker_Full_Path();

// --- The library-file check.
bool Check_Library_File(Name_Id file, Name_Id lib_file, Name_Id full_lib_file,
                        Osint::File_Attributes& attr);
bool Has_New_Spec(Name_Id unit, Name_Id& spec_file);

// --- Bind, link and the report.
extern int32_t Run_Failure_Count;
[[noreturn]] void Run_Build();
int Vornmake();

}  // namespace Make
