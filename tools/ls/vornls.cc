// The browser's main procedure up to the listing: the command line, the
// source, object and project search paths, the run time named by "--RTS=",
// the verbose report of the search paths and the usage text.
#include "tools/ls/vornls.h"

#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "core/core_units.h"
#include "core/default_paths.h"
#include "core/file_services.h"
#include "core/namet.h"
#include "core/opt.h"
#include "core/os_services.h"
#include "core/osint.h"
#include "core/output.h"
#include "core/path_list.h"
#include "core/program.h"
#include "core/types.h"
#include "core/version_info.h"
#include "libinfo/libinfo_units.h"
#include "source/source_units.h"
#include "toolkit/switch.h"
#include "toolkit/vidorud.h"
#include "tools/ls/prj_path.h"
#include "tree/tree_units.h"

namespace Vornls {

namespace {

using Output::Put_Line_End;
using Output::Put_String;
using Output::Put_String_Line;

// The state of the main procedure.
std::vector<std::string> Pending_Source_Dirs;
// Both queues wait until the whole command line is read, because the directories of a run time
// named by "--RTS=" have to be put on the paths before them.
std::vector<std::string> Pending_Object_Dirs;
// Null until the first "-aP" or until the path is completed, by Settle_Run_Time or by the verbose
// report.
Prj_Path::Path Project_Search_Path;
// Null when no "--RTS=" was given; when set it is not empty, since Scan_Argument refuses an empty
// name.
std::optional<std::string> Runtime_Name;
// Set by Vornls when system.ads cannot be loaded; it shortens the verbose report.
bool Default_Runtime_Missing = false;

void Queue_Source_Dir(std::string_view dir) { Pending_Source_Dirs.emplace_back(dir); }
void Queue_Object_Dir(std::string_view dir) { Pending_Object_Dirs.emplace_back(dir); }

bool Starts(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

// The name arrives in the shared name buffer, so it is copied out before other code can reuse that
// buffer.
std::string Own_Command_Name() {
  Osint::Load_Program_Name();
  return std::string(Namet::Shared_Name_Buffer.Text());
}

// Callers flush before and after: the first keeps earlier text in its place, the second gets the
// hint out before the program ends.
void Put_Hint_Line() {
  Output::Select_Error_Output();
  Put_String_Line("try \"" + Own_Command_Name() + " --help\" for more information.");
  Output::Select_Standard_Output();
}

// Warnings still in the output buffer are written out before the message ends the program.
[[noreturn]] void Fail(std::string_view message) {
  Output::Flush_Buffer();
  Osint::Fail_Tool(message);
}

[[noreturn]] void Fail_Trailing_Hyphen(std::string_view argument) {
  Fail("Trailing \"-\" at the end of " + std::string(argument) + " forbidden.");
}

void Warn_Unknown(std::string_view argument) {
  Put_String_Line("warning: unknown switch \"" + std::string(argument) + "\"");
}

// The directory switches: -I, -aI, -aO, -aL and (when allowed) -aP.
bool Directory_Switch(std::string_view a, bool allow_project_dir) {
  // Needs an argument of at least two characters. A bare "-I" queues an empty name on both lists;
  // it is refused when Vornls adds the directories, not here.
  if (a[1] == 'I') {
    Queue_Source_Dir(a.substr(2));
    Queue_Object_Dir(a.substr(2));
    return true;
  }
  if (Starts(a, "-aI")) {
    Queue_Source_Dir(a.substr(3));
    return true;
  }
  if (Starts(a, "-aO") || Starts(a, "-aL")) {
    Queue_Object_Dir(a.substr(3));
    return true;
  }
  // "-aP" without a directory is not taken, so the caller warns about it as unknown.
  if (allow_project_dir && Starts(a, "-aP") && a.size() > 3) {
    Project_Search_Path = Prj_Path::Append_Project_Dir(Project_Search_Path, a.substr(3));
    return true;
  }
  return false;
}

// The first of -o, -s and -u clears the three default columns and later ones add to the choice:
// "-u" shows units alone, "-u -s" units and sources.
void Column_Switch(Options& o, char c) {
  if (!o.Column_Selection_Made) {
    o.Column_Selection_Made = true;
    o.Show_Objects = o.Show_Sources = o.Show_Units = false;
  }
  if (c == 'o') o.Show_Objects = true;
  if (c == 's') o.Show_Sources = true;
  if (c == 'u') o.Show_Units = true;
}

// "-files=": every non-empty line of the file is a file name.
void Read_Files_List(std::string_view a) {
  // Seven is the length of "-files=".
  std::string name(a.substr(7));
  std::string text;
  if (!File_Services::Read_Whole_Regular_File(name, text))
    Fail("could not find text file \"" + name + "\"");
  std::string line;
  for (char c : text) {
    if (c == '\n' || c == '\r') {
      // The LF of a CR LF pair and blank lines find an empty name here and add nothing.
      if (!line.empty()) Osint::Add_Command_Line_File(line, -1);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) Osint::Add_Command_Line_File(line, -1);
}

// Sorts arguments by length, since one-letter switches cannot be joined: "-ds" is not -d and -s
// but an unknown switch. Unknown switches bring a warning and the scan goes on, while malformed
// ones end the program.
void Scan_Argument(Options& o, std::string_view a) {
  const size_t length = a.size();
  // An empty argument is skipped before its first character is read.
  if (length == 0) return;
  if (a[0] != '-') {
    Osint::Add_Command_Line_File(a, -1);
    return;
  }
  if (length == 1) Fail("switch character cannot be followed by a blank");
  if (length == 2) {
    switch (a[1]) {
      case 'V':
        o.Keyed_Listing = true;
        return;
      case 'a':
        o.Include_Internal_Units = true;
        return;
      case 'd':
        o.List_Dependencies = true;
        return;
      case 'h':
        o.Usage_Asked = true;
        return;
      case 'l':
        o.License_Asked = true;
        return;
      case 'v':
        o.Verbose = true;
        return;
      case 'o':
      case 's':
      case 'u':
        Column_Switch(o, a[1]);
        return;
      case 'I':
        Directory_Switch(a, false);
        return;
      default:
        Warn_Unknown(a);
        return;
    }
  }
  if (length == 3) {
    // Must come before the test for a trailing hyphen, which would refuse "-I-".
    if (a == "-I-") {
      Opt::Primary_Dir_Lookup = false;
      return;
    }
    // The hyphen test covers arguments of three and four characters; a longer one such as
    // "-aIsrc-" may end in a hyphen.
    if (a[2] == '-') Fail_Trailing_Hyphen(a);
    if (!Directory_Switch(a, false)) Warn_Unknown(a);
    return;
  }
  if (length == 4) {
    if (a[3] == '-') Fail_Trailing_Hyphen(a);
    if (!Directory_Switch(a, true)) Warn_Unknown(a);
    return;
  }
  if (Directory_Switch(a, true)) return;
  if (a == "-nostdinc") {
    Opt::No_Standard_Source_Dirs = true;
  } else if (Starts(a, "-files=") && length > 7) {
    // A bare "-files=" fails the length test and falls through to the warning.
    Read_Files_List(a);
  } else if (Starts(a, "--RTS")) {
    // The shortest valid form, "--RTS=a", has seven characters. "--RTS=" is too short, and
    // "--RTSabc" lacks the equals sign.
    if (length < 7 || a[5] != '=') Fail("missing path for --RTS");
    std::string name(a.substr(6));
    // Repeating the same name is accepted; only a different one is an error.
    if (Runtime_Name && *Runtime_Name != name) Fail("--RTS cannot be specified multiple times");
    Runtime_Name = name;
    // The named run time supplies its own source and object directories, so the standard ones are
    // switched off.
    Opt::No_Standard_Source_Dirs = true;
    Opt::No_Standard_Object_Dirs = true;
  } else {
    Warn_Unknown(a);
  }
}

// The run time that "--RTS=" names: its directories go first on the paths.
void Settle_Run_Time() {
  // Runtime_Name must be set; Vornls checks this before the call.
  const std::string& name = *Runtime_Name;
  const std::string target = Default_Paths::Target_Name_Text();
  // The name is tried as it stands first. If both halves are found, the project path is completed
  // with the run time's name and no search is needed.
  auto sources = Osint::Runtime_Dir_Of(name, Osint::Include);
  auto objects = Osint::Runtime_Dir_Of(name, Osint::Objects);
  if (sources && objects) {
    Osint::Add_Search_Dirs_From_Path(*sources, Osint::Include);
    Osint::Add_Search_Dirs_From_Path(*objects, Osint::Objects);
    Project_Search_Path = Prj_Path::Build_Project_Search_Path(Project_Search_Path, target, name);
    return;
  }
  // Half a run time ends the program here; the project path is not searched for a better one.
  if (sources) Fail("RTS path not valid: missing adalib directory");
  if (objects) Fail("RTS path not valid: missing adainclude directory");
  // Completed before the loop, because the search walks its elements, environment and default
  // directories included.
  Project_Search_Path = Prj_Path::Build_Project_Search_Path(Project_Search_Path, target, name);
  // An absolute name cannot be looked up below other directories, so it goes straight to the
  // failure at the end.
  if (name.empty() || !Osint::Separates_Directories(name[0])) {
    std::string current;
    if (auto cwd = OS_Services::Get_Current_Dir()) current = *cwd;
    for (std::string_view listed : Path_Lists::Nonempty_Elements(*Project_Search_Path)) {
      std::string element(listed);
      // The leading "." is relative as well: with /w as the current directory and "myrts" as the
      // name, the first candidate is "/w/./myrts".
      if (!Osint::Separates_Directories(element[0]))
        element = current + Osint::Directory_Separator + element;
      std::string candidate = element + Osint::Directory_Separator + name;
      if (!File_Services::Is_Directory(candidate)) continue;
      auto found_sources = Osint::Runtime_Dir_Of(candidate, Osint::Include);
      // The first directory of that name decides. Without sources in it the search stops and the
      // program fails, even if a later element holds a complete run time.
      if (!found_sources) break;
      Osint::Add_Search_Dirs_From_Path(*found_sources, Osint::Include);
      // Here the sources are enough; a missing object directory is passed over.
      if (auto found_objects = Osint::Runtime_Dir_Of(candidate, Osint::Objects))
        Osint::Add_Search_Dirs_From_Path(*found_objects, Osint::Objects);
      return;
    }
  }
  Fail("RTS path not valid: missing adainclude and adalib directories");
}

// An empty name stands for the current directory, which is shown as a marker and not as a path.
void Put_Search_Directory(const std::string& dir) {
  if (dir.empty()) {
    Put_String_Line("   <Current_Directory>");
    return;
  }
  // Without a usable run time only the current directory is listed.
  if (Default_Runtime_Missing) return;
  Put_String("   ");
  Put_String_Line(OS_Services::Normalize_Pathname(dir));
}

void Verbose_Report() {
  Put_Line_End();
  Switch::Show_Version("VORNLS", "1997", Version_Info::Version_String());
  Put_Line_End();
  if (Default_Runtime_Missing) {
    Put_String_Line("Default runtime not available. Use --RTS= with a valid runtime");
    Put_Line_End();
  }
  Put_String_Line("Source Search Path:");
  // Directory numbers start at 1 and run up to the count itself.
  for (int32_t n = 1; n <= Osint::Source_Dir_Count(); ++n)
    Put_Search_Directory(Osint::Source_Search_Dir(n));
  Put_Line_End();
  Put_Line_End();
  Put_String_Line("Object Search Path:");
  for (int32_t n = 1; n <= Osint::Library_Dir_Count(); ++n)
    Put_Search_Directory(Osint::Library_Search_Dir(n));
  Put_Line_End();
  Put_Line_End();
  Put_String_Line("Project Search Path:");
  Put_String_Line("   <Current_Directory>");
  // If Settle_Run_Time has already completed the path, this call returns it unchanged, so the
  // empty run time name does not drop that run time's directories.
  Project_Search_Path = Prj_Path::Build_Project_Search_Path(Project_Search_Path,
                                                            Default_Paths::Target_Name_Text(), "");
  for (std::string_view element : Path_Lists::Nonempty_Elements(*Project_Search_Path)) {
    // The current directory has been printed above as the marker line.
    if (element == ".") continue;
    Put_String("   ");
    Put_String_Line(OS_Services::Normalize_Pathname(element));
  }
  Put_Line_End();
}

// Run at start-up and again at the head of Vornls, so that nothing from an earlier run in the same
// process is carried over.
void Reset_State() {
  Pending_Source_Dirs.clear();
  Pending_Object_Dirs.clear();
  Project_Search_Path.reset();
  Runtime_Name.reset();
  Default_Runtime_Missing = false;
}

}  // namespace

// The texts are indexed by the value of the status, so their order must follow File_Status; the
// same goes for Long_Status.
std::string_view Short_Status(File_Status status) {
  static constexpr std::string_view Texts[] = {"  OK ", " MOK ", " ??? ", " DIF ", " HID "};
  return Texts[status];
}

std::string_view Long_Status(File_Status status) {
  static constexpr std::string_view Texts[] = {" unchanged", " slightly modified",
                                               " file not found", " modified",
                                               " unchanged version not first on PATH"};
  return Texts[status];
}

void Show_Browser_Usage() {
  Put_String("Usage: ");
  Osint::Put_Program_Name();
  Put_String_Line("  switches  [list of object files]");
  Put_Line_End();
  Put_String_Line("switches:");
  Switch::Show_Version_Help_Lines();
  static constexpr std::string_view Lines[] = {
      "  -a         also output relevant predefined units",
      "  -u         output only relevant unit names",
      "  -h         output this help message",
      "  -s         output only relevant source names",
      "  -o         output only relevant object names",
      "  -d         output sources on which specified units depend",
      "  -l         output license information",
      "  -v         verbose output, full path and unit information",
      "",
      "  -files=fil files are listed in text file 'fil'",
      "  -aIdir     specify source files search path",
      "  -aOdir     specify object files search path",
      "  -aPdir     specify project search path",
      "  -Idir      like -aIdir -aOdir",
      "  -I-        do not look for sources & object files in the default directory",
      "  -nostdinc  do not look for source files in the system default directory",
      "  --RTS=dir  specify the default source and object search path",
      "",
      " file status can be:",
  };
  for (std::string_view line : Lines) Put_String_Line(line);
  for (File_Status s : {Status_Unchanged, Status_Checksum_Equal, Status_Not_Found, Status_Modified,
                        Status_Hidden}) {
    Put_String("   ");
    Put_String(Short_Status(s));
    Put_String(" ==> ");
    Put_String_Line(Long_Status(s));
  }
}

void Register_Browser_Tool() { Osint::Set_Program(Osint::Vornls); }

void Initialize_Units() {
  Core_Units::Initialize();
  Source_Units::Initialize();
  Tree_Units::Initialize();
  Libinfo_Units::Initialize();
  Vidorud::Initialize();
  Register_Browser_Tool();
  Reset_State();
}

// The order of the steps matters: version and help, the scan, the run time, the queued
// directories, the defaults, and only then the probe, the report and the listing, which depend on
// finished search paths.
int Vornls() {
  const int argc = Program::Argument_Count;
  char** const argv = Program::Argument_Vector;
  Reset_State();

  // Looks at the arguments before they are scanned, so "- --help" prints the help and does not
  // fail on the lone hyphen.
  Switch::Answer_Version_And_Help(argc, argv, "VORNLS", "1992", Show_Browser_Usage);

  Options o;
  Osint::Exit_Kind pending = Osint::E_Success;
  for (int i = 1; i < argc; ++i) Scan_Argument(o, argv[i]);

  if (o.License_Asked) {
    // A count of two means that -l is the sole argument, as the program name is counted too.
    if (argc == 2) {
      Put_String_Line("");
    } else {
      Output::Flush_Buffer();
      Output::Select_Error_Output();
      Put_String_Line("Can't use -l with another switch");
      Put_Hint_Line();
      Output::Flush_Buffer();
      Osint::Terminate_With_Code(Osint::E_Fatal);
    }
  }

  // Directories are added in order of precedence: the named run time, then the command line, then
  // the defaults.
  if (Runtime_Name) Settle_Run_Time();
  for (const std::string& dir : Pending_Source_Dirs) Osint::Add_To_Source_Path(dir);
  for (const std::string& dir : Pending_Object_Dirs) Osint::Add_Library_Dir(dir);
  Osint::Add_Default_Dirs();

  if (!Runtime_Name) {
    // Loading system.ads shows whether the default run time is there. A run time given with
    // "--RTS=" has been checked by Settle_Run_Time already.
    Osint::Text_File_Result system =
        Osint::Load_Text_File(Namet::Find_Name_For_Text("system.ads"), 0, Osint::Source);
    if (system.Buffer == nullptr) {
      Default_Runtime_Missing = true;
    } else {
      // Only the success of the load counts, so the text is released at once.
      Osint::Free_Text_Buffer(system.Buffer);
    }
  }

  if (o.Verbose) {
    Verbose_Report();
    // The code is only noted here; it takes effect when the program ends without files, or is
    // handed on to List_Files.
    if (Default_Runtime_Missing) pending = Osint::E_Warnings;
  }
  if (o.Usage_Asked) Show_Browser_Usage();

  if (Osint::Command_Line_File_Count() == 0) {
    // Having no files is a normal end after -h or -v. Without any argument the usage is shown;
    // with others, such as "-a" alone, the hint and a fatal status follow.
    if (!o.Usage_Asked && !o.Verbose) {
      if (argc == 1) {
        Show_Browser_Usage();
      } else {
        Output::Flush_Buffer();
        Put_Hint_Line();
        Output::Flush_Buffer();
        Osint::Terminate_With_Code(Osint::E_Fatal);
      }
    }
    Output::Flush_Buffer();
    Osint::Terminate_With_Code(pending);
  }
  return List_Files(o, pending);
}

}  // namespace Vornls
