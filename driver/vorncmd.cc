/*
 * Turns one driver command line into one child process and returns the child's status. The command
 * word picks a row of Command_Table, which gives the program and its fixed switches. Switches made
 * by the driver gather in First_Switches and the user's arguments, with argument files expanded,
 * in Last_Switches; Run_Command joins the two, starts the program and waits for it. Both tables
 * are shared by the namespace and are only appended to during a run, so Initialize has to empty
 * them beforehand. Failures marked by Error_Exit end in status 1, while others go through
 * Osint::Fail_Tool.
 */
#include "driver/vorncmd.h"

#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <optional>

#include "core/core_units.h"
#include "core/file_services.h"
#include "core/namet.h"
#include "core/os_services.h"
#include "core/osint.h"
#include "core/output.h"
#include "core/process_services.h"
#include "core/program.h"
#include "core/util.h"
#include "core/version_info.h"
#include "toolkit/switch.h"

namespace Vorncmd {

// Row order matters beyond the lookup: Command_Of casts a row's index to Driver_Command, so a row
// out of place would misdirect the alternate words and the project-tool choice, which use the enum
// names. Words must be upper case for Same_Word.
const Command_Entry Command_Table[Command_Count] = {
    {"BIND", "vornbind", Companion_Name, 0, {}},
    {"CHOP", "vornchop", Companion_Name, 0, {}},
    {"CLEAN", "vornclean", Companion_Name, 0, {}},
    {"COMPILE", "vornmake", Companion_Name, 3, {"-f", "-u", "-c"}},
    {"CHECK", "vorncheck", Base_Name_With_Target, 0, {}},
    {"ELIM", "vornelim", Companion_Name, 0, {}},
    {"KRUNCH", "vornkr", Companion_Name, 0, {}},
    {"LINK", "vornlink", Companion_Name, 0, {}},
    {"LIST", "vornls", Companion_Name, 0, {}},
    {"MAKE", "vornmake", Companion_Name, 0, {}},
    {"METRIC", "vornmetric", Companion_Name, 0, {}},
    {"NAME", "vornname", Companion_Name, 0, {}},
    {"PREPROCESS", "vornprep", Companion_Name, 0, {}},
    {"PRETTY", "vornpp", Companion_Name, 0, {}},
    {"STACK", "vornstack", Base_Name_Only, 0, {}},
    {"STUB", "vornstub", Companion_Name, 0, {}},
    {"TEST", "vorntest", Base_Name_With_Target, 0, {}},
};

// The tables hold bare pointers, so an added string must live until the child's argument list has
// been built.
constinit String_Table First_Switches{"Vorncmd.First_Switches"};
constinit String_Table Last_Switches{"Vorncmd.Last_Switches"};

namespace {

// Thrown for the cases that end the driver with status 1, after their
// message.
struct Error_Exit {};

constexpr std::string_view Driver_Base_Name = "vorn";

struct Alternate {
  std::string_view Word;
  Driver_Command Command;
};
// Tried after the main table and, like it, kept in upper case.
constexpr Alternate Alternate_Commands[] = {
    {"COMP", Compile}, {"LS", List}, {"KR", Krunch}, {"PP", Pretty}, {"PREP", Preprocess},
};

// Gives the tables a terminated copy that outlives the caller's string, such as a line local to
// Read_Argument_File.
const char* Save_String(std::string_view text) {
  char* copy = static_cast<char*>(Util::checked_malloc(text.size() + 1));
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

// Folds WORD alone, so IMAGE must already be upper case: "Bind" matches "BIND", while "bin" fails
// on length. Only ASCII letters fold, whatever the locale.
bool Same_Word(std::string_view word, std::string_view image) {
  if (word.size() != image.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    char c = word[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != image[i]) return false;
  }
  return true;
}

std::string Lower(std::string_view word) {
  std::string lower(word);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

// Only companions get a name derived by Osint; the other two kinds keep the base name, and
// Run_Command passes the target as a switch where the row asks for it.
std::string Program_Of(const Command_Entry& row) {
  if (row.Naming == Companion_Name) return Osint::Program_Name(row.Program, Driver_Base_Name);
  return std::string(row.Program);
}

void Put_Stderr_Line(std::string_view line) {
  Output::Select_Error_Output();
  Output::Put_String_Line(line);
}

}  // namespace

Driver_Command Command_Of(std::string_view word) {
  size_t first = word.find_first_not_of(' ');
  // An empty or blank word stops here, so the search for the last non-blank below must succeed.
  // For " BIND " first is 1 and the last is 4, which leaves four characters.
  if (first == std::string_view::npos) return Undefined;
  word = word.substr(first, word.find_last_not_of(' ') - first + 1);
  for (int c = 0; c < Command_Count; ++c)
    if (Same_Word(word, Command_Table[c].Word)) return static_cast<Driver_Command>(c);
  for (const Alternate& a : Alternate_Commands)
    if (Same_Word(word, a.Word)) return a.Command;
  return Undefined;
}

std::string Target_Switch() {
  Osint::Load_Program_Name();
  // Copied out because the buffer is shared and the name is cut below.
  std::string own(Namet::Shared_Name_Buffer.Text());
  if (own.size() > 3 && own.compare(own.size() - 3, 3, "-14") == 0) own.resize(own.size() - 3);
  constexpr std::string_view ending = "-vorn";
  // With "mipsel-linux-qob-vorn-14", the "-14" and then "-vorn" go, leaving "mipsel-linux-qob".
  // Plain "vorn" is shorter than the ending, and "-vorn" alone is refused too, so the target is
  // never empty.
  if (own.size() <= ending.size() ||
      own.compare(own.size() - ending.size(), ending.size(), ending) != 0)
    return "";
  return "--target=" + own.substr(0, own.size() - ending.size());
}

bool Read_Argument_File(const std::string& file_name) {
  File_Services::File_Status st;
  // A directory is refused before the open, since on POSIX systems opening one for reading can
  // succeed.
  if (!File_Services::Status_Of(file_name, st) || st.Directory) return false;
  int fd = File_Services::Open_For_Reading(file_name);
  if (fd < 0) return false;
  // What could be read, when a read fails.
  std::string text;
  File_Services::Read_Rest(fd, text);
  File_Services::Close(fd);
  size_t start = 0;
  // A last line without a newline ends at the text's end, and start then passes the size and stops
  // the loop. Blanks stay inside an argument, and a line that starts with '@' is added as it
  // stands, not opened.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) Last_Switches.Add_Item(Save_String(line));
  }
  return true;
}

void List_Driver_Commands() {
  // Remembered so that a caller writing to standard error gets it back; for another destination,
  // standard output stays selected.
  int destination = Output::Current_Destination();
  Output::Select_Standard_Output();
  Output::Put_String("VORN ");
  Output::Put_String_Line(Version_Info::Version_String());
  Switch::Put_Rights_Notice("1996");
  Output::Put_Line_End();
  Output::Put_Line_End();
  Output::Put_String_Line("To list Ada build switches use --help-ada");
  Output::Put_Line_End();
  Output::Put_String_Line("List of available commands");
  Output::Put_Line_End();
  for (const Command_Entry& row : Command_Table) {
    std::string line = "vorn " + Lower(row.Word);
    // The longest entry, "vorn preprocess", has 15 characters, so this pads and never cuts.
    line.resize(24, ' ');
    // The listing takes the companion name for all rows, also for those that Program_Of starts
    // under the bare base name.
    line += Osint::Program_Name(row.Program, Driver_Base_Name);
    for (int i = 0; i < row.Fixed_Count; ++i) {
      line += ' ';
      line += row.Fixed_Switches[i];
    }
    Output::Put_String_Line(line);
  }
  Output::Put_Line_End();
  if (destination == 2) Output::Select_Error_Output();
}

void Initialize() {
  First_Switches.Reset_Table();
  Last_Switches.Reset_Table();
}

void Initialize_Units() {
  Core_Units::Initialize();
  Initialize();
}

namespace {

int Run_Command() {
  const int argc = Program::Argument_Count;
  char** const argv = Program::Argument_Vector;
  std::string command_name = argc > 0 ? argv[0] : "";
  // With argc 0 the range is empty instead of starting past its end.
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);

  Output::Select_Error_Output();
  std::string command_line = command_name;
  // Joined by single blanks without quoting, so an empty argument shows as two blanks in a row.
  // The child inherits the variable.
  for (const std::string& a : arguments) command_line += " " + a;
  ::setenv("VORN_DRIVER_COMMAND_LINE", command_line.c_str(), 1);
  // Has to come before the searches on PATH below, so that tools beside the driver are found.
  OS_Services::Put_Command_Directory_On_Path(command_name);

  // Searched before "--help" and over the whole line, so "--version" wins wherever it stands, even
  // after a command word.
  for (const std::string& a : arguments) {
    if (a == "--version") {
      Output::Select_Standard_Output();
      Switch::Show_Version("VORN", "1996", Version_Info::Version_String());
      Output::Put_String(Version_Info::Free_Software_Notice());
      Output::Put_Line_End();
      Output::Put_Line_End();
      return 0;
    }
  }
  for (const std::string& a : arguments) {
    if (a == "--help") {
      Output::Select_Standard_Output();
      List_Driver_Commands();
      Output::Put_Line_End();
      Switch::Put_Bug_Report_Line();
      return 0;
    }
  }

  size_t next = 0;
  bool verbose = false;
  // Only switches in front of the command word belong to the driver; a later "-v" goes to the
  // tool.
  while (next < arguments.size() && (arguments[next] == "-v" || arguments[next] == "-dn")) {
    verbose = verbose || arguments[next] == "-v";
    ++next;
  }
  if (next < arguments.size() && arguments[next] == "--help-ada") {
    Switch::Show_Compiler_Usage();
    return 0;
  }
  if (next == arguments.size()) {
    List_Driver_Commands();
    Output::Put_Line_End();
    Switch::Put_Bug_Report_Line();
    return 0;
  }

  const std::string& word = arguments[next++];
  Driver_Command command = Command_Of(word);
  // Undefined equals Command_Count, one past the last row, so Fail_Tool must not return here.
  if (command == Undefined) {
    List_Driver_Commands();
    Osint::Fail_Tool("unknown command: " + word);
  }
  const Command_Entry& row = Command_Table[command];

  for (; next < arguments.size(); ++next) {
    const std::string& a = arguments[next];
    if (a.empty()) continue;
    // The file's lines take the place of the "@" argument, so the user's order is kept.
    if (a[0] == '@') {
      std::string file_name = a.substr(1);
      if (!Read_Argument_File(file_name)) {
        Put_Stderr_Line("Cannot open argument file \"" + file_name + "\"");
        throw Error_Exit{};
      }
    } else {
      Last_Switches.Add_Item(Save_String(a));
    }
  }

  std::string program = Program_Of(row);
  if (row.Naming == Base_Name_With_Target) {
    std::string target = Target_Switch();
    if (!target.empty()) First_Switches.Add_Item(Save_String(target));
  }

  bool project = false;
  // Runs after argument files are expanded, so a "-P" inside one counts too. The table's indexes
  // start at 1.
  for (int32_t i = 1; i <= Last_Switches.Last_Index(); ++i) {
    std::string_view a = Last_Switches[i];
    if (a.size() >= 2 && a.substr(0, 2) == "-P") project = true;
  }
  if (project) {
    std::string_view tool;
    switch (command) {
      case Bind:
      case Compile:
      case Link:
      case Make:
        tool = "wuxbuild";
        break;
      case Clean:
        tool = "wuxclean";
        break;
      case List:
        tool = "wuxls";
        break;
      case Name:
        tool = "wuxname";
        break;
      default:
        break;
    }
    // Commands without a project tool, such as CHOP, keep their companion and pass "-P" on to it.
    if (!tool.empty()) {
      // Without the project tool on PATH, BIND and LINK stop with a message, while the others fall
      // back to their companion.
      if (OS_Services::Locate_Program_On_Path(tool)) {
        program = tool;
        if (command == Bind) First_Switches.Add_Item("-b");
        if (command == Link) First_Switches.Add_Item("-l");
        // Cannot repeat the target added above: the commands with a project tool are all
        // Companion_Name rows.
        std::string target = Target_Switch();
        if (!target.empty()) First_Switches.Add_Item(Save_String(target));
      } else if (command == Bind) {
        Osint::Fail_Tool("'vorn bind -P' is no longer supported; use 'wuxbuild -b' instead.");
      } else if (command == Link) {
        Osint::Fail_Tool("'vorn Link -P' is no longer supported; use 'wuxbuild -l' instead.");
      }
    }
  }

  std::optional<std::string> path = OS_Services::Locate_Program_On_Path(program);
  if (!path) {
    Put_Stderr_Line("could not locate " + program);
    throw Error_Exit{};
  }
  // Fixed switches follow the target: "--target=... -f -u -c". Passing data() as a C string relies
  // on the table holding whole literals.
  for (int i = 0; i < row.Fixed_Count; ++i) First_Switches.Add_Item(row.Fixed_Switches[i].data());

  std::vector<std::string> child_arguments;
  for (const String_Table* table : {&First_Switches, &Last_Switches})
    for (int32_t i = 1; i <= table->Last_Index(); ++i) child_arguments.emplace_back((*table)[i]);

  if (verbose) {
    Output::Select_Standard_Output();
    Output::Put_String(*path);
    for (const std::string& a : child_arguments) {
      Output::Put_Char(' ');
      Output::Put_String(a);
    }
    Output::Put_Line_End();
    // Later messages, such as a failed start, belong on standard error again.
    Output::Select_Error_Output();
  }

  Process_Services::Process_Id pid = Process_Services::Spawn_No_Wait(*path, child_arguments);
  if (pid == Process_Services::Invalid_Pid) {
    Put_Stderr_Line("could not start " + *path);
    throw Error_Exit{};
  }
  // Another child may end first; its result is skipped. An outcome other than an ended child gives
  // status 1.
  for (;;) {
    Process_Services::Wait_Result r = Process_Services::Wait_Any_Child();
    if (r.Outcome == Process_Services::Wait_Result::Child_Ended && r.Pid == pid) return r.Status;
    if (r.Outcome != Process_Services::Wait_Result::Child_Ended) return 1;
  }
}

}  // namespace

int Vorncmd() {
  try {
    return Run_Command();
  } catch (const Error_Exit&) {
    return 1;
  }
}

}  // namespace Vorncmd
