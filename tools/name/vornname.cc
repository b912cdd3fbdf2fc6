#include "tools/name/vornname.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "core/core_units.h"
#include "core/file_services.h"
#include "core/namet.h"
#include "core/opt.h"
#include "core/os_services.h"
#include "core/osint.h"
#include "core/output.h"
#include "core/process_services.h"
#include "core/program.h"
#include "core/version_info.h"
#include "source/source_units.h"
#include "toolkit/switch.h"
#include "toolkit/temp_files.h"
#include "toolkit/vidorud.h"
#include "tools/name/file_globs.h"
#include "tools/name/naming_pragmas.h"
#include "tools/name/prj_makr.h"
#include "tree/tree_units.h"

namespace Vornname {

// One entry for each part of the command line between "--and" switches. Vornname adds the first
// before scanning, so Current_Section has an entry to return.
std::vector<Naming_Section> Arguments;
std::vector<std::string> Preprocessor_Switches;
std::string Pragmas_File_Path;
// Set by -c and -P alike, which is how either one excludes a second.
bool Path_Given = false;
bool Project_Requested = false;
bool Help_Requested = false;
bool Usage_Shown = false;
bool Banner_Shown = false;
bool Very_Verbose_Mode = false;
// The last element is a slot that Compile_File overwrites with the path of each source it
// compiles.
std::vector<std::string> Compiler_Arguments;
// Indexed from 1. The units of one file stand next to each other, and Compile_File relies on this
// to number them.
constinit Tables::Table<Found_Source, 1, 10, 100> Sources{"Vornname.Sources"};

namespace {

constexpr std::string_view Default_Pragmas_File = "vorn.adc";

[[noreturn]] void Fail(std::string_view message) { Vidorud::Fail_With_Message(message, false); }

bool Starts_With(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The programs beside the tool are found first: the directory of the
// command name (made absolute, links resolved) goes in front of PATH.
void Put_Own_Directory_On_Path() {
  // The argument vector may be empty, in which case an empty command name is passed.
  OS_Services::Put_Command_Directory_On_Path(
      Program::Argument_Count > 0 ? Program::Argument_Vector[0] : "");
}

void Put_Try_Help_Line() {
  Osint::Load_Program_Name();
  // Copied out of the shared name buffer before any output is made.
  std::string name(Namet::Shared_Name_Buffer.Text());
  Output::Select_Error_Output();
  Output::Put_String("try \"");
  Output::Put_String(name);
  Output::Put_String(" --help\" for more information.");
  Output::Put_Line_End();
  // Later output belongs on standard output again.
  Output::Select_Standard_Output();
}

void Show_Banner() {
  if (Banner_Shown) return;
  Banner_Shown = true;
  Output::Put_Line_End();
  Switch::Show_Version("VORNNAME", "2001", Version_Info::Version_String());
}

Naming_Section& Current_Section() { return Arguments.back(); }

// The compiled form is thrown away: this check only makes a bad pattern fail while the command
// line is read, before any directory is scanned. Start_Section compiles the pattern again for use.
void Check_Glob(const std::string& pattern) {
  File_Globs::Compiled_Glob glob;
  if (!File_Globs::Compile_Glob(pattern, glob))
    Fail("invalid regular expression \"" + pattern + "\"");
}

void Add_Naming_Pattern(std::string_view text) {
  std::string pattern(text);
  // The scan folds entry names with the same function before matching them.
  Osint::Fold_File_Name_Case(pattern);
  Current_Section().Naming_Globs.push_back(pattern);
  Check_Glob(pattern);
}

void Add_Excluded_Pattern(std::string_view text) {
  Current_Section().Excluded_Globs.emplace_back(text);
  Check_Glob(Current_Section().Excluded_Globs.back());
}

void Add_Foreign_Pattern(std::string_view text) {
  Current_Section().Foreign_Globs.emplace_back(text);
  Check_Glob(Current_Section().Foreign_Globs.back());
}

// "-D": every non-empty line of the file is a directory; a line longer than
// 2,000 characters gives one directory for each piece of 2,000.
void Add_Directories_From_File(std::string_view file) {
  std::string name(file);
  int fd = File_Services::Open_For_Reading(name);
  std::string text;
  bool read = fd >= 0 && File_Services::Read_Rest(fd, text);
  // Closed before the result is tested, because Fail does not return.
  if (fd >= 0) File_Services::Close(fd);
  if (!read) Fail("cannot open source directory file \"" + name + "\"");
  constexpr size_t Piece = 2'000;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    // A line of 4,500 characters gives pieces of 2,000, 2,000 and 500. For an empty line p equals
    // end at once, so nothing is added.
    for (size_t p = start; p < end; p += Piece)
      Current_Section().Dir_List.push_back(text.substr(p, std::min(Piece, end - p)));
    start = end + 1;
  }
}

void Set_Pragmas_File(std::string_view file) {
  Pragmas_File_Path = std::string(file);
  Path_Given = true;
}

// Excluded patterns alone do not count, since they select no file.
bool Has_Patterns(const Naming_Section& section) {
  return !section.Naming_Globs.empty() || !section.Foreign_Globs.empty();
}

// The switch whose value is still awaited as the next argument; None when there is none.
enum class Pending : uint8_t {
  None,
  Pragmas_File,
  Directory,
  Directory_File,
  Foreign,
  Project,
  Excluded
};

void Take_Value(Pending kind, std::string_view value) {
  switch (kind) {
    case Pending::Pragmas_File:
    case Pending::Project:
      // For a project the stored path is not used afterwards, but Path_Given must be set so that a
      // later -c or -P is refused.
      Set_Pragmas_File(value);
      break;
    case Pending::Directory:
      Current_Section().Dir_List.emplace_back(value);
      break;
    case Pending::Directory_File:
      Add_Directories_From_File(value);
      break;
    case Pending::Foreign:
      Add_Foreign_Pattern(value);
      break;
    case Pending::Excluded:
      Add_Excluded_Pattern(value);
      break;
    case Pending::None:
      break;
  }
}

std::string_view Missing_Message(Pending kind) {
  switch (kind) {
    case Pending::Pragmas_File:
      return "configuration pragmas file name missing";
    case Pending::Directory:
      return "directory name missing";
    case Pending::Directory_File:
      return "directory list file name missing";
    case Pending::Foreign:
      return "foreign pattern missing";
    case Pending::Project:
      return "project file name missing";
    case Pending::Excluded:
      return "excluded pattern missing";
    case Pending::None:
      break;
  }
  return "";
}

void Switch_With_Value(Pending kind, std::string_view argument, Pending& pending) {
  // A switch of just two characters takes the next argument as its value, while "-dsrc" carries
  // "src" itself.
  if (argument.size() == 2)
    pending = kind;
  else
    Take_Value(kind, argument.substr(2));
}

// The command line, argument by argument.
void Scan_Command_Line() {
  Pending pending = Pending::None;
  for (int i = 1; i < Program::Argument_Count; ++i) {
    std::string_view arg = Program::Argument_Vector[i];
    // Skipped even when a value is awaited, so the value is the next argument that is not empty.
    // It also makes arg[0] valid below.
    if (arg.empty()) continue;

    if (pending != Pending::None) {
      // Only -P refuses a value that begins with '-'. After a lone "-d", the argument "-x" is
      // taken as a directory name, and so is "--and".
      if (pending == Pending::Project && arg[0] == '-') Fail("project file name missing");
      Pending kind = pending;
      pending = Pending::None;
      Take_Value(kind, arg);
      continue;
    }

    if (arg == "--and") {
      if (!Has_Patterns(Current_Section())) {
        Put_Try_Help_Line();
        return;
      }
      if (Current_Section().Dir_List.empty()) Current_Section().Dir_List.emplace_back(".");
      // The new section starts empty: patterns and directories do not carry over, while -c, -v and
      // the preprocessor switches hold for all sections.
      Arguments.emplace_back();
      continue;
    }
    // Accepted without effect here, though the project tool still receives them. "--subdirs=" with
    // nothing after it has exactly 10 characters and goes on to the wrong-switch error.
    if (arg.size() > 10 && (Starts_With(arg, "--subdirs=") || arg == "--no-backup")) continue;

    std::string_view two = arg.substr(0, 2);
    if (two == "-c") {
      if (Path_Given) Fail("only one -P or -c switch may be specified");
      Switch_With_Value(Pending::Pragmas_File, arg, pending);
    } else if (two == "-d") {
      Switch_With_Value(Pending::Directory, arg, pending);
    } else if (two == "-D") {
      Switch_With_Value(Pending::Directory_File, arg, pending);
    } else if (arg == "-eL") {
      // Links are followed anyway: the scan's regular-file test follows them.
    } else if (two == "-f") {
      // Tested on two characters, so "-f" and "-fpat" both arrive here.
      Switch_With_Value(Pending::Foreign, arg, pending);
    } else if (arg.size() > 7 && (Starts_With(arg, "-vornep") || Starts_With(arg, "-vorneD"))) {
      // Kept whole, since the compiler gets these switches as they are. Both prefixes have 7
      // characters, so something must follow them.
      Preprocessor_Switches.emplace_back(arg);
    } else if (arg == "-h") {
      Help_Requested = true;
    } else if (arg == "-v") {
      // The first -v turns on verbose output and the second the very verbose kind.
      if (Opt::Verbose_Reasons)
        Very_Verbose_Mode = true;
      else
        Opt::Verbose_Reasons = true;
    } else if (two == "-P") {
      if (Path_Given) Fail("only one -c or -P switch may be specified");
      Project_Requested = true;
      Switch_With_Value(Pending::Project, arg, pending);
    } else if (two == "-x") {
      Switch_With_Value(Pending::Excluded, arg, pending);
    } else if (arg[0] == '-') {
      // Must stay behind the known switches and ahead of the patterns, or a mistyped switch would
      // be taken as a naming pattern.
      Fail("wrong switch: " + std::string(arg));
    } else {
      Add_Naming_Pattern(arg);
    }
  }
  // The command line ended while a switch was still waiting for its value.
  if (pending != Pending::None) Fail(Missing_Message(pending));
}

// The command line goes whole to the project-file naming tool.
[[noreturn]] void Hand_Over_To_Project_Tool() {
  auto program = OS_Services::Locate_Program_On_Path("wuxname");
  if (!program) Fail("project files are no longer supported by vornname; use wuxname instead");
  std::vector<std::string> arguments;
  Osint::Load_Program_Name();
  std::string_view own = Namet::Shared_Name_Buffer.Text();
  constexpr std::string_view Base = "vornname";
  // A prefix on the tool's own name is passed on as the target: "arm-elf-vornname" has 16
  // characters, and dropping the 8 of the base name and the separator leaves "arm-elf". The size
  // test asks for at least one character before the separator.
  if (own.size() > Base.size() + 1 && own.substr(own.size() - Base.size()) == Base)
    arguments.push_back("--target=" + std::string(own.substr(0, own.size() - Base.size() - 1)));
  for (int i = 1; i < Program::Argument_Count; ++i)
    arguments.emplace_back(Program::Argument_Vector[i]);
  // Puts out what is buffered before the other program starts writing, which keeps the output in
  // order.
  Output::Flush_Buffer();
  int status = Process_Services::Spawn_And_Wait(*program, arguments);
  // Any status other than 0 from the project tool becomes E_Errors.
  Osint::Terminate_With_Code(status == 0 ? Osint::E_Success : Osint::E_Errors);
}

void Put_Usage_Line(std::string_view text) { Output::Put_String_Line(text); }

}  // namespace

bool Verbose_Mode() { return Opt::Verbose_Reasons; }

void Show_Naming_Usage() {
  // Help can be asked for in more than one way, but the text appears once.
  if (Usage_Shown) return;
  Usage_Shown = true;
  Output::Put_String("Usage: ");
  Osint::Put_Program_Name();
  Output::Put_String_Line(" [switches] naming-pattern [naming-patterns]");
  Put_Usage_Line("   {--and [switches] naming-pattern [naming-patterns]}");
  Output::Put_Line_End();
  Put_Usage_Line("switches:");
  Switch::Show_Version_Help_Lines();
  Put_Usage_Line("  --subdirs=dir real obj/lib/exec dirs are subdirs");
  Put_Usage_Line("  --no-backup   do not create backup of project file");
  Output::Put_Line_End();
  Put_Usage_Line("  --and        use different patterns");
  Output::Put_Line_End();
  Put_Usage_Line("  -cfile       create configuration pragmas file");
  Put_Usage_Line("  -ddir        use dir as one of the source directories");
  Put_Usage_Line("  -Dfile       get source directories from file");
  Put_Usage_Line("  -eL          follow symbolic links when processing project files");
  Put_Usage_Line("  -fpat        foreign pattern");
  Put_Usage_Line("  -vorneDsym=v preprocess with symbol definition");
  Put_Usage_Line("  -vornep=data preprocess files with data file");
  Put_Usage_Line("  -h           output this help message");
  Put_Usage_Line("  -Pproj       update or create project file proj");
  Put_Usage_Line("  -v           verbose output");
  Put_Usage_Line("  -v -v        very verbose output");
  Put_Usage_Line("  -xpat        exclude pattern pat");
}

// Puts the option variables, the sections and the table of sources back to their starting state,
// so that a run or a test does not see what an earlier one left.
void Initialize_Units() {
  Core_Units::Initialize();
  Source_Units::Initialize();
  Tree_Units::Initialize();
  Vidorud::Initialize();
  Temp_Files::Initialize();
  Prj_Makr::Initialize();
  Arguments.clear();
  Preprocessor_Switches.clear();
  // Stays in force unless -c names another file; Path_Given is cleared with it, so that one such
  // switch is accepted.
  Pragmas_File_Path = std::string(Default_Pragmas_File);
  Path_Given = Project_Requested = Help_Requested = false;
  Usage_Shown = Banner_Shown = Very_Verbose_Mode = false;
  Compiler_Arguments.clear();
  Sources.Reset_Table();
}

// Returns 0 both after writing the file and after showing help or usage. Errors leave through
// Fail, and a project request ends in Hand_Over_To_Project_Tool, which does not return.
int Vornname() {
  const int argc = Program::Argument_Count;
  char** const argv = Program::Argument_Vector;

  // 1. The tool's own directory in front of PATH.
  Put_Own_Directory_On_Path();

  // 2. "--version" and "--help", anywhere on the command line.
  Switch::Answer_Version_And_Help(argc, argv, "VORNNAME", "2001", Show_Naming_Usage);

  // 3, 4 and 5. The sections, switches and patterns.
  Arguments.emplace_back();
  Preprocessor_Switches.clear();
  Scan_Command_Line();

  // 6. A project file is the project tool's business.
  if (Project_Requested) Hand_Over_To_Project_Tool();

  // 7. Banner, usage, and the end of a command line without patterns.
  if (Verbose_Mode()) Show_Banner();
  if (Help_Requested) Show_Naming_Usage();
  // Checking the last section is enough, because "--and" has already checked each one before it.
  // The same holds for the default directory "." filled in below.
  if (!Has_Patterns(Current_Section())) {
    if (argc <= 1)
      Show_Naming_Usage();
    else if (!Usage_Shown)
      Put_Try_Help_Line();
    return 0;
  }

  // 8 and 9.
  if (Current_Section().Dir_List.empty()) Current_Section().Dir_List.emplace_back(".");
  Compiler_Arguments = {"-c", "-vorns", "-vornu"};
  for (const std::string& s : Preprocessor_Switches) Compiler_Arguments.push_back(s);
  // The empty string must stay last: it is the slot for the source path, so new switches have to
  // go in front of it.
  Compiler_Arguments.insert(Compiler_Arguments.end(), {"-x", "ada", ""});
  Sources.Reset_Table();

  // 10. The pragmas file's directory becomes the current directory.
  Naming_Pragmas::Prepare_Output_Path();

  // 11. Every section's directories.
  for (const Naming_Section& section : Arguments) {
    // Also empties the record of scanned directories, so a directory named in two sections is
    // scanned again with the second one's patterns.
    Prj_Makr::Start_Section(section);
    for (const std::string& dir : section.Dir_List) Prj_Makr::Scan_Naming_Directory(dir);
    Prj_Makr::End_Section();
  }

  // 12.
  Naming_Pragmas::Write_Pragmas_File();
  return 0;
}

}  // namespace Vornname
