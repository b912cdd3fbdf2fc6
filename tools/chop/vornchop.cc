// vornchop's main procedure: the command line, the checks of the inputs,
// and the three phases in their order.
#include "tools/chop/vornchop.h"

#include <glob.h>

#include <cstdlib>

#include "core/core_units.h"
#include "core/file_services.h"
#include "core/os_services.h"
#include "core/osint.h"
#include "core/output.h"
#include "core/program.h"
#include "core/types.h"
#include "core/version_info.h"
#include "toolkit/switch.h"

namespace Vornchop {

// Holds everything one run shares: the switches set by the scan, the inputs, the units found and
// the exit status. Vornchop() resets it, then Run() scans the arguments, checks the inputs, finds
// the compiler, parses each input, checks the planned files and writes them. Report_Chop_Error
// records failures here, so the final status does not depend on passing results back through the
// phases.
Run_State State;

void Reset_State() {
  State = Run_State{};
  // Index 0 of the three lists is a dummy, so the first push_back lands at index 1 and a size of 1
  // means empty.
  State.Input_Files.resize(1);
  State.Chop_Units.resize(1);
  State.Unit_Order.resize(1);
}

void Report_Chop_Error(std::string_view message, bool is_warning) {
  Output::Select_Error_Output();
  Output::Put_String_Line(message);
  Output::Select_Standard_Output();
  if (is_warning) return;
  // The status is set before the raise because Vornchop() returns Exit_Status once it has caught
  // Terminate_Program.
  State.Exit_Status = 1;
  if (State.Stop_On_Error) Types::Raise(Types::Terminate_Program);
}

// Reached by --help, by -h (status 0) and by an empty command line (status 1).
void Show_Chop_Usage() {
  using Output::Put_String_Line;
  Put_String_Line(
      "Usage: vornchop [-c] [-h] [-k#] [-r] [-p] [-q] [-v] [-w] [-x] [--ZQL=xx] file [file ...] "
      "[dir]");
  Output::Put_Line_End();
  Switch::Show_Version_Help_Lines();
  Put_String_Line("  -c       compilation mode, configuration pragmas follow RM rules");
  Put_String_Line("  -vornxxx passes the -vornxxx switch to vorn parser");
  Put_String_Line("  -h       help: output this usage information");
  Put_String_Line("  -k#      krunch file names of generated files to no more than # characters");
  Put_String_Line("  -k       krunch file names of generated files to no more than 8 characters");
  Put_String_Line("  -p       preserve time stamp, output files will have same stamp as input");
  Put_String_Line("  -q       quiet mode, no output of generated file names");
  Put_String_Line("  -r       generate Source_Reference pragmas referencing original source file");
  Put_String_Line("  -v       verbose mode, output version and generated commands");
  Put_String_Line("  -w       overwrite existing filenames");
  Put_String_Line("  -x       exit on error");
  Put_String_Line("  --ZQL=xx specify the path of the vorn parser to be used");
  Output::Put_Line_End();
  Put_String_Line("  file...  list of source files to be chopped");
  Put_String_Line("  dir      directory location for split files (default = current directory)");
}

void Initialize_Units() { Core_Units::Initialize(); }

namespace {

// How the switch scan ends: go on, or end the run with a status.
enum class Scan_Result { Go_On, End_Success, End_Failure };

std::string Simple_Command_Name(std::string_view command) {
  return std::string(Osint::Without_Directory_Text(command));
}

bool Has_Wildcard(std::string_view a) { return a.find_first_of("*?[") != std::string_view::npos; }

// A file argument; one holding wildcard characters stands for the files it
// matches (itself when it matches none).
void Add_File_Argument(const std::string& a, std::vector<std::string>& files) {
  // A plain name bypasses glob, so it is kept exactly as typed.
  if (!Has_Wildcard(a)) {
    files.push_back(a);
    return;
  }
  glob_t g{};
  // No match and a glob failure are treated alike: the pattern itself becomes the file name, and
  // Run() then reports it as not found unless such a file exists.
  if (::glob(a.c_str(), 0, nullptr, &g) == 0 && g.gl_pathc > 0) {
    for (size_t i = 0; i < g.gl_pathc; ++i) files.push_back(g.gl_pathv[i]);
  } else {
    files.push_back(a);
  }
  ::globfree(&g);
}

// True for an empty string, which is what lets a bare "-k" through.
bool All_Digits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The switches (grouped letters behind one '-', "-vorn<text>", "-k[<n>]",
// "--ZQL=<name>") and the file arguments, in any order.
Scan_Result Scan_Command_Line(int argc, char** argv, std::vector<std::string>& files,
                              bool& k_given) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Run() has these answered before the scan; skipping them here keeps the "--" test below from
    // rejecting them.
    if (a == "--version" || a == "--help") continue;
    if (a.rfind("--", 0) == 0) {
      if (a.rfind("--ZQL=", 0) == 0) {
        if (a.size() == 6) {
          Report_Chop_Error("-k switch requires numeric parameter");
          return Scan_Result::End_Failure;
        }
        State.Compiler_Name = a.substr(6);
        continue;
      }
      Report_Chop_Error("invalid switch " + a);
      return Scan_Result::End_Failure;
    }
    // A lone "-" and an empty argument count as file names.
    if (a.size() < 2 || a[0] != '-') {
      Add_File_Argument(a, files);
      continue;
    }
    for (size_t j = 1; j < a.size(); ++j) {
      // Tested at each position and before the single letters, otherwise the 'v' of "vorn" would
      // turn on verbose mode. It takes the rest of the argument: "-qvorn95" sets Quiet, then
      // passes on "-vorn95".
      if (a.compare(j, 4, "vorn") == 0) {
        State.Compiler_Args.push_back("-vorn" + a.substr(j + 4));
        break;
      }
      char c = a[j];
      if (c == 'k') {
        // The number runs to the end of the argument, so no letter may follow it: "-qk12" gives
        // "-vornk12", "-k" gives "-vornk8", and "-k1x" is refused.
        std::string digits = a.substr(j + 1);
        if (!All_Digits(digits)) {
          Report_Chop_Error("-k# requires numeric parameter");
          return Scan_Result::End_Failure;
        }
        State.Compiler_Args.push_back("-vornk" + (digits.empty() ? std::string("8") : digits));
        k_given = true;
        break;
      }
      switch (c) {
        case 'c':
          State.Config_Mode = true;
          break;
        case 'p':
          State.Keep_Stamps = true;
          break;
        case 'q':
          State.Quiet = true;
          break;
        case 'r':
          State.Reference_Pragmas = true;
          break;
        case 'w':
          State.Overwrite = true;
          break;
        case 'x':
          // Takes effect at once: an error found later in the scan already raises instead of
          // returning End_Failure.
          State.Stop_On_Error = true;
          break;
        case 'v':
          State.Verbose = true;
          Switch::Show_Version("VORNCHOP", "1998", Version_Info::Version_String());
          break;
        case 'h':
          Show_Chop_Usage();
          // Arguments after -h are not looked at, so a bad one there goes unreported.
          return Scan_Result::End_Success;
        default:
          Report_Chop_Error(std::string("invalid switch -") + c);
          return Scan_Result::End_Failure;
      }
    }
  }
  return Scan_Result::Go_On;
}

// The run from the start-up to its end; returns the exit status.
int Run() {
  const int argc = Program::Argument_Count;
  char** const argv = Program::Argument_Vector;
  std::string command = argc > 0 ? argv[0] : "vornchop";

  // The host's maximum file-name length: none here.
  State.Host_Name_Limit = -1;
  // Must precede the compiler search below, which then finds a compiler installed beside this
  // program.
  OS_Services::Put_Command_Directory_On_Path(command);

  Switch::Answer_Version_And_Help(argc, argv, "VORNCHOP", "1998", Show_Chop_Usage);

  std::vector<std::string> files;
  bool k_given = false;
  switch (Scan_Command_Line(argc, argv, files, k_given)) {
    case Scan_Result::End_Success:
      return 0;
    case Scan_Result::End_Failure:
      return 1;
    case Scan_Result::Go_On:
      break;
  }
  if (!k_given && State.Host_Name_Limit > 0)
    State.Compiler_Args.push_back("-vornk" + std::to_string(State.Host_Name_Limit));

  if (files.empty()) {
    // Arguments without a file, such as "-q" alone, get the short hint on standard error instead
    // of the full usage.
    if (argc <= 1) {
      Show_Chop_Usage();
    } else {
      Output::Select_Error_Output();
      Output::Put_String_Line("try \"" + Simple_Command_Name(command) +
                              " --help\" for more information.");
      Output::Select_Standard_Output();
    }
    return 1;
  }
  // With "f.ada out", Target_Dir becomes "out/" and f.ada is the only input. A directory given
  // alone stays an input and is refused below. Wildcards are already expanded here, so the last
  // match can be the one tested.
  if (files.size() >= 2 && File_Services::Is_Directory(files.back())) {
    State.Target_Dir = files.back();
    if (State.Target_Dir.back() != '/') State.Target_Dir += '/';
    files.pop_back();
  }
  for (const std::string& f : files) State.Input_Files.push_back({f, ""});
  // All inputs are checked before the compiler runs on the first, so a bad name late in the list
  // stops the run before anything is written.
  for (size_t f = 1; f < State.Input_Files.size(); ++f) {
    const std::string& path = State.Input_Files[f].Path;
    if (File_Services::Is_Directory(path)) {
      Report_Chop_Error(path + " is a directory, cannot be chopped");
      return 1;
    }
    if (!File_Services::Is_Regular_File(path)) {
      Report_Chop_Error(path + " not found");
      return 1;
    }
  }

  bool write = true;
  // The default name is derived only without --ZQL=, so the demands Program_Name makes on this
  // program's own name do not apply when a compiler is given.
  if (!State.Compiler_Name) State.Compiler_Name = Osint::Program_Name("zql", "vornchop");
  if (std::optional<std::string> found =
          OS_Services::Locate_Program_On_Path(*State.Compiler_Name)) {
    State.Compiler_Path = *found;
  } else {
    Report_Chop_Error(*State.Compiler_Name + ": installation problem, executable not found");
    write = false;
  }

  if (write) {
    for (size_t f = 1; f < State.Input_Files.size() && write; ++f)
      write = Parse_File(static_cast<int32_t>(f));
  }
  if (write && State.Chop_Units.size() <= 1) {
    if (!State.Pragmas_Written) Report_Chop_Error("no compilation units found", true);
    write = false;
  }
  if (write) {
    Sort_Chop_Units();
    // The duplicate check runs under -w too, since it also issues the warning about skipped units;
    // only the check for existing files is left out then.
    if (Check_Duplicate_Names() && !State.Overwrite) {
      Output::Put_String_Line("use -w to overwrite files and keep last version");
      write = false;
    } else if (!State.Overwrite && Check_Existing_Files()) {
      write = false;
    }
  }
  if (!write) {
    if (!State.Pragmas_Written) Report_Chop_Error("no source files written", true);
    return State.Exit_Status;
  }
  for (size_t f = 1; f < State.Input_Files.size(); ++f)
    if (!Write_Input_File(static_cast<int32_t>(f))) return 1;
  if (State.Warnings_Issued > 0)
    Report_Chop_Error(std::to_string(State.Warnings_Issued) + " warning(s)", true);
  return State.Exit_Status;
}

}  // namespace

int Vornchop() {
  // Makes each call start afresh, with no units or switches left from an earlier call in the same
  // process.
  Reset_State();
  int status;
  try {
    status = Run();
  } catch (const Types::Ada_Exception& e) {
    // Other exceptions pass to the caller, and the flush below is then not reached.
    if (!e.Is(Types::Terminate_Program)) throw;
    status = State.Exit_Status;
  }
  Output::Flush_Buffer();
  return status;
}

}  // namespace Vornchop
