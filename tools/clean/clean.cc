// The clean-up tool's main procedure: command line, hand-over of project
// command lines, and the clean-up of each named unit's closure.
#include "tools/clean/clean.h"

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/core_units.h"
#include "core/file_services.h"
#include "core/namet.h"
#include "core/opt.h"
#include "core/os_services.h"
#include "core/osint.h"
#include "core/osint_build.h"
#include "core/output.h"
#include "core/process_services.h"
#include "core/program.h"
#include "core/targparm.h"
#include "core/types.h"
#include "core/version_info.h"
#include "libinfo/ali.h"
#include "libinfo/libinfo_units.h"
#include "source/source_units.h"
#include "toolkit/switch.h"
#include "toolkit/vidorud.h"
#include "tree/tree_units.h"

namespace Clean {

using Types::Name_Id;
using Types::No_Name;

std::string_view Object_Suffix_Text = Osint::Object_Suffix;
// Holds the source file names of the one library file being cleaned. Clean_Library_File empties it
// before each read and then walks it to find the .dg and .rep files.
constinit Tables::Table<Name_Id, 1, 10, 100> Processed_Projects{"Clean.Processed_Projects"};

namespace {

// Options of one run.
bool Only_Compiler_Files = false;
bool Listing_Only = false;
bool Force_Deletion = false;
bool Quiet_Reports = false;
bool Verbose_Mode = false;
std::string Project_File_Name;  // empty: none
bool Project_Given = false;
std::string Object_Dir_Switch;
bool Object_Dir_Given = false;
// The value of the latest -i switch. It is attached to each file name that follows, until another
// -i changes it.
int32_t Unit_Index_Switch = 0;
bool Usage_Shown = false;
bool Banner_Shown = false;
// Set by Delete_Produced_File for each file it is asked to handle, even if the deletion fails or
// is only listed. It decides whether the closing message of verbose mode appears.
bool Anything_Found = false;

// The library-information files read in this run that describe a main
// program: only for those is the executable named after them deleted.
std::vector<Name_Id> Main_Library_Files;

constexpr std::string_view Tool_Name = "vornclean";
constexpr std::string_view Hand_Over_Program = "wuxclean";

// Has to cover every option above, since both Initialize and Clean_Main rely on it for a fresh
// start. A new option must be added here too, or its value would survive into the next run.
void Reset_Options() {
  Only_Compiler_Files = Listing_Only = Force_Deletion = Quiet_Reports = Verbose_Mode = false;
  Project_File_Name.clear();
  Project_Given = false;
  Object_Dir_Switch.clear();
  Object_Dir_Given = false;
  Unit_Index_Switch = 0;
  Usage_Shown = Banner_Shown = Anything_Found = false;
  Main_Library_Files.clear();
}

bool Starts(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

// The size test has to come first: with a suffix longer than s the unsigned subtraction would wrap
// round and substr would throw.
bool Ends(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Used to turn down names that carry a directory, so that names read from library files cannot
// lead the deletion into another directory.
bool Holds_Separator(std::string_view s) {
  for (char c : s)
    if (Osint::Separates_Directories(c)) return true;
  return false;
}

// The buffer is flushed before failing, so that text already produced comes out ahead of the error
// message.
[[noreturn]] void Fail_Invalid_Argument(std::string_view argument) {
  Output::Flush_Buffer();
  Osint::Fail_Tool("invalid argument \"" + std::string(argument) + "\"");
}

[[noreturn]] void Fail(std::string_view message) {
  Output::Flush_Buffer();
  Osint::Fail_Tool(message);
}

// Both -v and the usage text ask for the banner; the flag makes it appear once.
void Show_Clean_Banner() {
  if (Banner_Shown) return;
  Banner_Shown = true;
  Switch::Show_Version("VORNCLEAN", "2003", Version_Info::Version_String());
}

void Show_Clean_Usage() {
  Usage_Shown = true;
  Show_Clean_Banner();
  static constexpr std::string_view Lines_Before[] = {
      "Usage: vornclean [switches] {[-innn] name}",
      "",
  };
  static constexpr std::string_view Lines_After[] = {
      "  names is one or more file names from which the .adb or .ads suffix may be omitted",
      "  names may be omitted if -P<project> is specified",
      "",
      "  --subdirs=dir real obj/lib/exec dirs are subdirs",
      "  --unchecked-shared-lib-imports",
      "       Allow shared libraries to import static libraries",
      "",
      "  -c       Only delete compiler generated files",
      "  -D dir   Specify dir as the object library",
      "  -eL      Follow symbolic links when processing project files",
      "  -f       Force deletions of unwritable files",
      "  -F       Full project path name in brief error messages",
      "  -h       Display this message",
      "  -innn    Index of unit in source for following names",
      "  -n       Nothing to do: only list files to delete",
      "  -Pproj   Use VORN Project File proj",
      "  -q       Be quiet/terse",
      "  -r       Clean all projects recursively",
      "  -v       Verbose mode",
      "  -vPx     Specify verbosity when parsing VORN Project Files",
      "  -Xnm=val Specify an external reference for VORN Project Files",
      "",
      "  -aPdir   Add directory dir to project search path",
      "",
      "  -aOdir   Specify ALI/object files search path",
      "  -Idir    Like -aOdir",
      "  -I-      Don't look for source/library files in the default directory",
      "",
  };
  for (std::string_view line : Lines_Before) Output::Put_String_Line(line);
  Switch::Show_Version_Help_Lines();
  for (std::string_view line : Lines_After) Output::Put_String_Line(line);
}

// Serves -h, the --help answer and the empty command line, so repeated requests print the text a
// single time.
void Show_Usage_Once() {
  if (!Usage_Shown) Show_Clean_Usage();
}

// Starts the project-file clean tool found at PROGRAM with ARGUMENTS and
// waits for it: true when it succeeded.
bool Run_Hand_Over(const std::string& program, const std::vector<std::string>& arguments) {
  // Flushed before the other program starts; otherwise this tool's buffered text could appear
  // after the output of that program.
  Output::Flush_Buffer();
  return Process_Services::Spawn_And_Wait(program, arguments) == 0;
}

std::vector<std::string> Own_Arguments() {
  std::vector<std::string> list;
  for (int i = 1; i < Program::Argument_Count; ++i) list.emplace_back(Program::Argument_Vector[i]);
  return list;
}

// Early hand-over: under its own name (optionally after a target prefix),
// with some "-P" argument, and "wuxclean" on PATH.
void Early_Hand_Over() {
  // Load_Program_Name leaves its result in the shared name buffer, so the text is copied at once
  // into a string.
  Osint::Load_Program_Name();
  std::string own(Namet::Shared_Name_Buffer.Text());
  if (own.size() < Tool_Name.size() || !Ends(own, Tool_Name)) return;
  bool project = false;
  for (int i = 1; i < Program::Argument_Count; ++i)
    if (Starts(Program::Argument_Vector[i], "-P")) project = true;
  if (!project) return;
  auto found = OS_Services::Locate_Program_On_Path(Hand_Over_Program);
  // Not finding the program is no error at this point: the normal scan goes on, and Late_Hand_Over
  // reports the missing tool.
  if (!found) return;
  std::vector<std::string> list;
  // The 10 characters cut off are the 9 of Tool_Name and the hyphen before it. From
  // arm-elf-vornclean, 17 characters long, the first 7 remain, which gives --target=arm-elf.
  if (own.size() > Tool_Name.size()) list.push_back("--target=" + own.substr(0, own.size() - 10));
  for (std::string& a : Own_Arguments()) list.push_back(std::move(a));
  Osint::Terminate_With_Code(Run_Hand_Over(*found, list) ? Osint::E_Success : Osint::E_Fatal);
}

// Reached after the scan has accepted a -P switch. It passes the arguments on unchanged, without
// adding a target, and does not return: it ends the run with the outcome of the other tool or with
// the message that project files are not supported.
void Late_Hand_Over() {
  auto found = OS_Services::Locate_Program_On_Path(Hand_Over_Program);
  if (!found)
    Vidorud::Fail_With_Message(
        "project files are no longer supported by vornclean; use wuxclean instead", true);
  Osint::Terminate_With_Code(Run_Hand_Over(*found, Own_Arguments()) ? Osint::E_Success
                                                                    : Osint::E_Errors);
}

// An empty string is refused, so a bare -i is an invalid argument and does not count as index 0.
bool All_Digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Reads the switches and file names in order; a switch whose value is the
// next argument takes that argument too.
void Scan_Arguments() {
  const int argc = Program::Argument_Count;
  char** const argv = Program::Argument_Vector;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a.empty()) continue;
    if (a[0] != '-') {
      // The index in force is stored along with the name, so the order on the command line
      // matters: in "a -i2 b" only b gets index 2.
      Osint::Add_Command_Line_File(a, Unit_Index_Switch);
      continue;
    }
    // A lone hyphen has to be refused here, because the code below reads a[1] and cuts the text
    // after position 2.
    if (a.size() == 1) Fail_Invalid_Argument(a);
    std::string_view rest = a.substr(2);
    switch (a[1]) {
      case 'c':
        Only_Compiler_Files = true;
        break;
      case 'D': {
        // The -P case makes the matching test, so the two switches exclude each other in whichever
        // order they come.
        if (Project_Given) Fail("-P and -D cannot be used simultaneously");
        if (Object_Dir_Given) Fail("duplicate -D switch");
        std::string dir;
        if (!rest.empty()) {
          dir = std::string(rest);
        } else if (i + 1 < argc) {
          // Advancing i takes the directory out of the loop; otherwise it would be read again as a
          // file name.
          dir = argv[++i];
        } else {
          Fail("no directory specified after -D");
        }
        // Checked before the directory is entered in the search path, so a mistyped name stops the
        // run before anything is deleted.
        if (dir.empty() || !File_Services::Is_Directory(dir)) Fail(dir + " is not a directory");
        Osint::Add_Library_Dir(dir);
        Object_Dir_Switch = dir;
        Object_Dir_Given = true;
        break;
      }
      case 'e':
        if (a != "-eL") Fail_Invalid_Argument(a);
        Vidorud::Resolve_Directory_Links = true;
        break;
      case 'f':
        Force_Deletion = true;
        break;
      case 'F':
        Opt::Full_Paths_In_Brief_Messages = true;
        break;
      case 'h':
        Show_Usage_Once();
        break;
      case 'i': {
        // At most six digits are allowed, so the largest index is 999999 and std::stoi cannot
        // overflow.
        if (!All_Digits(rest) || rest.size() > 6) Fail_Invalid_Argument(a);
        Unit_Index_Switch = std::stoi(std::string(rest));
        break;
      }
      case 'I':
        if (a == "-I-") {
          Opt::Primary_Dir_Lookup = false;
        } else if (rest.empty()) {
          Fail_Invalid_Argument(a);
        } else {
          Osint::Add_Library_Dir(rest);
        }
        break;
      case 'a':
        if (Starts(a, "-aO") && a.size() > 3) {
          Osint::Add_Library_Dir(a.substr(3));
        } else if (Starts(a, "-aP") && a.size() > 3) {
          // The project search path concerns project files only.
        } else {
          Fail_Invalid_Argument(a);
        }
        break;
      case 'n':
        Listing_Only = true;
        break;
      case 'P': {
        if (Project_Given) Fail("multiple -P switches");
        if (Object_Dir_Given) Fail("-D and -P cannot be used simultaneously");
        if (!rest.empty()) {
          // Lets -P=proj mean the same as -Pproj. A lone equals sign is not removed, as no name
          // would be left.
          if (rest[0] == '=' && rest.size() > 1) rest.remove_prefix(1);
          Project_File_Name = std::string(rest);
        } else if (i + 1 < argc) {
          Project_File_Name = argv[++i];
        } else {
          Fail("no project specified after -P");
        }
        Project_Given = true;
        break;
      }
      case 'q':
        Quiet_Reports = true;
        break;
      // Changes nothing in this tool's own work; on a project command line it reaches the other
      // tool through Own_Arguments.
      case 'r':
        break;
      case 'v':
        if (a == "-v") {
          Verbose_Mode = true;
        } else if (a != "-vP0" && a != "-vP1" && a != "-vP2") {
          Fail_Invalid_Argument(a);
        }
        break;
      case 'X':
        if (rest.empty()) Fail_Invalid_Argument(a);
        break;
      case '-':
        // The prefix has 10 characters, so the size test asks for at least one character of
        // directory name after it.
        if (Starts(a, "--subdirs=") && a.size() > 10) break;
        if (a == "--unchecked-shared-lib-imports") break;
        Fail_Invalid_Argument(a);
      default:
        Fail_Invalid_Argument(a);
    }
  }
}

// Queues a library-information file named inside another one.  Only a
// simple name with the library suffix is taken: the tool deletes nothing
// but what it finds by simple name along its own directories.
void Queue_Named_Library_File(Name_Id afile) {
  if (afile == No_Name || !Namet::Is_Valid_Name_Id(afile)) return;
  std::string_view text = Namet::Name_View(afile);
  if (Holds_Separator(text) || !Ends(text, ".ali") || text.size() <= 4) return;
  Vidorud::Queue_Push(afile, No_Name, 0);
}

void Add_Listing_Source(Name_Id sfile) {
  if (sfile == No_Name || !Namet::Is_Valid_Name_Id(sfile)) return;
  if (Holds_Separator(Namet::Name_View(sfile))) return;
  Processed_Projects.Add_Item(sfile);
}

// Reads one library-information file: its withs are queued and the
// sources of its listings collected.
void Read_Library_File(Name_Id lib_file) {
  // A null buffer means there is nothing to read: no withs are queued and no sources collected,
  // but the caller still goes on to delete the files named after the library file.
  Osint::Source_Text_Buffer text = Osint::Load_Library_File(lib_file, false);
  if (text == nullptr) return;
  ALI::ALI_Index id =
      ALI::Scan_ALI(lib_file, *text, {.Quiet_Format_Errors = true, .Skip_Keys = "X"});
  if (id != ALI::No_ALI_Id) {
    const ALI::ALI_Entry& entry = ALI::ALIs[id];
    // Recorded while the file still exists, because Clean_Main_Program_Files asks for it only
    // after the file has been deleted.
    if (entry.Main_Kind != ALI::None) Main_Library_Files.push_back(lib_file);
    for (ALI::U_Id u = entry.First_Unit_Index; u <= entry.Last_Unit_Index; ++u) {
      Add_Listing_Source(ALI::Unit[u].Sfile);
      for (ALI::With_Index w = ALI::Unit[u].First_With_Index; w <= ALI::Unit[u].Last_With_Index;
           ++w)
        Queue_Named_Library_File(ALI::Withs[w].Lib_Info_File);
    }
    // Of the dependencies only those with a subunit reference are taken. The sources of the file's
    // own units were collected in the loop above, and other dependencies belong to units with
    // library files of their own.
    for (ALI::Sdep_Index s = entry.First_Sdep_Index; s <= entry.Last_Sdep_Index; ++s)
      if (ALI::Sdep[s].Subunit_Ref != No_Name) Add_Listing_Source(ALI::Sdep[s].Sfile);
  }
  Osint::Free_Text_Buffer(text);
}

// Handles one library-information file taken from the queue.
void Clean_Library_File(Name_Id lib_file) {
  Name_Id path_id = Osint::Library_Path_Of(lib_file);
  if (path_id == No_Name) return;
  std::string path = Namet::Name_Text(path_id);
  // A file failing one of these tests keeps its whole unit: nothing is deleted, its withs are not
  // queued and it is not recorded as a main program. Force_Deletion is not consulted here, so -f
  // does not change this.
  if (!File_Services::Is_Regular_File(path) || !Deletable_Without_Force(path.c_str()) ||
      Osint::Library_File_Is_Read_Only(path_id))
    return;

  // A last index just below Low makes the table empty, so sources of the previous library file are
  // not carried over.
  Processed_Projects.Set_Last_Index(Processed_Projects.Low - 1);
  Read_Library_File(lib_file);

  std::string dir;
  // Splits off the directory with its separator kept: obj/a.ali gives obj/, and a path without a
  // separator gives the current directory. All further files of the unit are looked for in that
  // directory only.
  size_t slash = path.rfind(Osint::Directory_Separator);
  if (slash == std::string::npos) {
    dir = std::string(".") + Osint::Directory_Separator;
  } else {
    dir = path.substr(0, slash + 1);
  }
  std::string lib = Namet::Name_Text(lib_file);
  // Cutting at the last dot removes only the suffix: a.b.ali becomes a.b.
  size_t dot = lib.rfind('.');
  std::string base = dot == std::string::npos ? lib : lib.substr(0, dot);

  Delete_Produced_File(dir, lib);
  // Most units lack some of these files. Testing first avoids a warning for each absent one and
  // keeps Anything_Found from being set for it.
  auto if_present = [&](const std::string& name) {
    if (File_Services::Is_Regular_File(dir + name)) Delete_Produced_File(dir, name);
  };
  if_present(base + std::string(Object_Suffix_Text));
  if_present(base + ".adt");
  if_present(base + ".s");
  for (int32_t k = Processed_Projects.Low; k <= Processed_Projects.Last_Index(); ++k) {
    std::string source = Namet::Name_Text(Processed_Projects[k]);
    // These suffixes follow the complete source name, so a.adb leads to a.adb.dg and a.adb.rep.
    if_present(source + ".dg");
    if_present(source + ".rep");
  }
}

bool Describes_Main(Name_Id lib_file) {
  for (Name_Id n : Main_Library_Files)
    if (n == lib_file) return true;
  return false;
}

// The binder's generated main program and the linker's executable for one
// command-line name, in the current directory.
void Clean_Main_Program_Files(Name_Id lib_file) {
  Name_Id stem = Osint::Without_Suffix(lib_file);
  std::string w = Namet::Name_Text(stem);
  // The answer depends on Read_Library_File having seen the file. If it was missing or left alone,
  // the executable stays, while the b~ files below are still deleted.
  if (Describes_Main(lib_file)) {
    std::string exec = Namet::Name_Text(Osint::Add_Executable_Suffix(stem, false));
    if (File_Services::Is_Regular_File(exec)) Delete_Produced_File("", exec);
  }
  auto cwd = OS_Services::Get_Current_Dir();
  std::string c = cwd ? *cwd : std::string(".");
  if (c.empty() || !Osint::Separates_Directories(c.back())) c += Osint::Directory_Separator;
  // For a main program named w these are b~w.ads, b~w.adb, b~w.ali and the object file b~w with
  // the current object suffix.
  for (std::string_view suffix : {std::string_view(".ads"), std::string_view(".adb"),
                                  std::string_view(".ali"), Object_Suffix_Text}) {
    std::string name = "b~" + w + std::string(suffix);
    if (File_Services::Is_Regular_File(c + name)) Delete_Produced_File(c, name);
  }
}

// Cleans the named units one after the other, following each one's withs to the end before its
// main program files are handled.
void Clean_Up() {
  Vidorud::Queue_Init(false);
  Opt::Object_Consistency_Checked = false;
  const int32_t count = Osint::Command_Line_File_Count();
  for (int32_t k = 1; k <= count; ++k) {
    Name_Id file = Osint::Build::Build_Next_Source();
    // Build_Next_Source has to come first, because the index read here goes with the file it has
    // just returned.
    Name_Id lib_file = Osint::Library_File_Of(file, Osint::Current_File_Index());
    Vidorud::Queue_Push(lib_file, No_Name, 0);
    // The queue grows while it is being emptied, as Clean_Library_File pushes the withs it reads;
    // the loop ends when no new file has been added.
    while (!Vidorud::Queue_Exhausted()) {
      bool found = false;
      Name_Id next = No_Name;
      Name_Id unit = No_Name;
      int32_t index = 0;
      Vidorud::Queue_Take(found, next, unit, index);
      if (!found) break;
      Clean_Library_File(next);
    }
    // Must follow the loop, which fills Main_Library_Files. With -c the executable and the
    // binder's files are kept.
    if (!Only_Compiler_Files) Clean_Main_Program_Files(lib_file);
  }
}

}  // namespace

// Tells whether a file may go without -f. A missing file gives false. A symbolic link gives true,
// since removing it does not touch the file it points to.
bool Deletable_Without_Force(const char* path) {
  File_Services::File_Status st;
  if (!File_Services::Link_Status_Of(path, st)) return false;
  if (st.Symbolic_Link) return true;
  // Both tests are needed: a privileged user may pass the access test even on mode 0444, but 0444
  // & 0222 is 0, so the file still counts as protected. Mode 0644 leaves 0200 and passes.
  return File_Services::Accessible(path, W_OK) && (st.Permissions & 0222) != 0;
}

// Handles one file, n in directory d; an empty d makes the path relative to the current directory.
// With -n the path is printed and nothing is touched, even if -q was given.
void Delete_Produced_File(std::string_view d, std::string_view n) {
  std::string path;
  if (!d.empty()) {
    path = std::string(d);
    if (!Osint::Separates_Directories(path.back())) path += Osint::Directory_Separator;
  }
  path += n;
  Anything_Found = true;
  if (Listing_Only) {
    Output::Put_String_Line(path);
    return;
  }
  bool deleted = false;
  // Without -f a protected file is not tried at all; deleted stays false and the warning below
  // reports it.
  if (Force_Deletion || Deletable_Without_Force(path.c_str()))
    deleted = File_Services::Remove(path);
  // Quiet mode drops the warning as well as the success message, but -v overrules -q.
  if (Quiet_Reports && !Verbose_Mode) return;
  if (deleted) {
    Output::Put_String_Line("\"" + path + "\" has been deleted");
  } else {
    Output::Put_String_Line("Warning: \"" + path + "\" could not be deleted");
  }
}

void Initialize() {
  // Read again here because the value copied at program start may be older than the one in force
  // once the other units are initialized.
  Object_Suffix_Text = Osint::Object_Suffix;
  Processed_Projects.Reset_Table();
  Reset_Options();
}

void Initialize_Units() {
  Core_Units::Initialize();
  Source_Units::Initialize();
  Tree_Units::Initialize();
  Libinfo_Units::Initialize();
  Vidorud::Initialize();
  Osint::Build::Initialize();
  // Comes last, so that this tool's own state is set up on top of units that are ready.
  Initialize();
}

int Vornclean() { return Clean_Main(); }

// Settles first whether the command line is this tool's own: version and help requests, then the
// two hand-overs for projects, then a command line without file names. Only what is left reaches
// Clean_Up.
int Clean_Main() {
  Reset_Options();
  const int argc = Program::Argument_Count;
  char** const argv = Program::Argument_Vector;

  Switch::Answer_Version_And_Help(argc, argv, "VORNCLEAN", "2003", Show_Usage_Once);

  // Placed before the scan, so that a project command line reaches the other tool even with
  // switches that Scan_Arguments would reject.
  Early_Hand_Over();
  Scan_Arguments();

  if (Verbose_Mode) Show_Clean_Banner();
  // Follows the scan, so the directories from -D, -I and -aO are already entered and -I- has taken
  // effect on Primary_Dir_Lookup.
  Osint::Add_Default_Dirs();
  try {
    Targparm::Read_Target_Parameters();
  } catch (const Types::Ada_Exception& e) {
    // Only Unrecoverable_Error is turned into a fatal exit status; other exceptions pass on to the
    // caller.
    if (!e.Is(Types::Unrecoverable_Error)) throw;
    Output::Flush_Buffer();
    Osint::Terminate_With_Code(Osint::E_Fatal);
  }

  // A project command line goes to the project-file tool even without a
  // file name, so that a missing tool is reported.
  if (Project_Given) {
    if (Verbose_Mode) Output::Put_Line_End();
    Late_Hand_Over();
  }

  if (Osint::Command_Line_File_Count() == 0) {
    // With arguments but no file name a one-line hint goes to the error output; an empty command
    // line gets the full usage text. Both return 0.
    if (argc > 1) {
      Output::Flush_Buffer();
      Output::Select_Error_Output();
      Osint::Load_Program_Name();
      std::string own(Namet::Shared_Name_Buffer.Text());
      Output::Put_String_Line("try \"" + own + " --help\" for more information.");
      Output::Select_Standard_Output();
    } else {
      Show_Usage_Once();
    }
    Output::Flush_Buffer();
    return 0;
  }

  if (Verbose_Mode) Output::Put_Line_End();
  Clean_Up();

  // Speaks up only in verbose mode, where a run without any file to handle would otherwise end
  // without a word about it.
  if (Verbose_Mode && !Anything_Found) {
    Output::Put_Line_End();
    Output::Put_String_Line(Listing_Only ? "No file needs to be deleted"
                                         : "No file has been deleted");
  }
  Output::Flush_Buffer();
  return 0;
}

}  // namespace Clean
