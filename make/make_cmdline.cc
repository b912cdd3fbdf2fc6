// The build tool's command line: the four switch tables, the switches of
// every section, the hand-over of project command lines, and the query of
// the run-time variant that machine switches ask for.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/debug.h"
#include "core/file_services.h"
#include "core/fmap.h"
#include "core/namet.h"
#include "core/opt.h"
#include "core/os_services.h"
#include "core/osint_files.h"
#include "core/output.h"
#include "core/program.h"
#include "core/sfn_scan.h"
#include "core/version_info.h"
#include "libinfo/fname_sf.h"
#include "libinfo/fname_uf.h"
#include "make/make.h"
#include "toolkit/switch.h"
#include "toolkit/temp_files.h"
#include "toolkit/vidorud.h"

namespace Make {

bool Recompile_Readonly_Libraries = false;
bool Bind_Step_Only = false, Compile_Step_Only = false, Link_Step_Only = false;
// Set by -b, -c and -l alone. Initialize_Build then recomputes the three wanted steps from the
// step-only flags, while -u and -vornc set the wanted flags directly.
bool Step_Switch_Given = false;
bool Full_Project_Build = false;
bool Temp_Mapping_Files_Wanted = false;
bool Show_Progress = false;
bool Expect_Object_Directory = false;
bool Echo_To_Stdout = false;
bool Force_Recompilation = false;
bool Help_Requested = false;
bool In_Place_Libraries = false;
// Stays at least 1: the -j scan turns 0 into the processor count and raises a result below 1 to 1.
int32_t Max_Parallel_Compiles = 1;
bool Continue_After_Errors = false;
// Besides asking for the listing, it makes Check_Library_File keep a file's dependency lines in
// the ALI table instead of releasing them after the check.
bool List_Makefile_Dependencies = false;
bool Dry_Run = false;
bool Expect_Output_Name = false;
bool Use_Run_Path = true;
// Set by -s. Without it Check_Library_File skips the comparison of switches altogether.
bool Compare_Switches = false;
bool No_Main_Program = false;
bool Keep_Temp_Files = false;
bool Run_Time_Given = false;
bool Has_Object_Subdirectory = false;
std::string Object_Subdirectory;
bool Read_Vorn_Adc = true;

Argument_Section Current_Section = Make_Section;
// True until the usage text has been shown, so that -vornh and -h given together print it once.
bool Usage_Pending = true;
// Counts the machine switches of all sections, apart from -mieee. A count above zero without an
// explicit --RTS leads to Library_Variant_Query.
int32_t Multilib_Switch_Count = 0;
bool Source_Named = false;
bool Compile_Given_Only = false;
bool Compile_Step_Wanted = true, Bind_Step_Wanted = true, Link_Step_Wanted = true;
// Absolute or relative as normalisation leaves it, but with "/" at the end. Initialize_Build takes
// a non-empty value as the sign that -D was given.
std::string Object_Dir_Path;
// Kept apart from the name, because a plain --create-map-file asks for a map file and leaves the
// name empty.
bool Has_Map_File_Name = false;
std::string Map_File_Name;
std::string Compiler_Program, Binder_Program, Linker_Program;

std::vector<std::string> Zql_Switches;
std::vector<std::string> Binder_Switches;
std::vector<std::string> Linker_Switches;
// Rebuilt by Switches_Differ for each library file it compares, so its contents last until the
// next such check.
std::vector<std::string> Switches_To_Check;

namespace {

// This flag and Output_Name_Given pair with Expect_Object_Directory and Expect_Output_Name.
// "Expected but not given" means that the next argument is the operand, and after the scan it
// means that the operand is missing.
bool Object_Directory_Given = false;
bool Output_Name_Given = false;
bool Has_RTS_Path = false;
std::string RTS_Path_Value;
bool Expect_Project_File = false;
bool Has_Project_File = false;
bool Has_Named_Mapping_File = false;
std::string Named_Mapping_File;

// The substr clamps its length, so a text shorter than the prefix compares unequal instead of
// being read past its end.
bool Starts(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

[[noreturn]] void Invalid(std::string_view s) { Switch::Reject_Switch(s); }

std::vector<std::string> Arguments() {
  std::vector<std::string> args;
  for (int i = 1; i < Program::Argument_Count; ++i) args.emplace_back(Program::Argument_Vector[i]);
  return args;
}

// Splits a command at blanks; the words.
std::vector<std::string> Split_Words(std::string_view command) {
  // Runs of blanks and tabs give no empty words, and a text of blanks gives an empty list. Quotes
  // have no special meaning, so a path with a blank in it is split.
  std::vector<std::string> words;
  size_t i = 0;
  while (i < command.size()) {
    while (i < command.size() && (command[i] == ' ' || command[i] == '\t')) ++i;
    size_t j = i;
    while (j < command.size() && command[j] != ' ' && command[j] != '\t') ++j;
    if (j > i) words.emplace_back(command.substr(i, j - i));
    i = j;
  }
  return words;
}

// The first word after the prefix names the program and the rest become switches of its section:
// "--ZQL=zql -O2" with prefix 6 gives the program "zql" and the compiler switch "-O2". A value of
// blanks alone is rejected. A later use replaces the program but adds to the switches.
void Program_Switch(std::string_view s, size_t prefix, std::string& program,
                    Argument_Section section) {
  std::vector<std::string> words = Split_Words(s.substr(prefix));
  if (words.empty()) Invalid(s);
  program = words[0];
  for (size_t i = 1; i < words.size(); ++i) Append_Tool_Switch(words[i], section, true);
}

// Handles both a --RTS of the user and the one that Library_Variant_Query makes up. The value must
// resolve to a source and an object directory, and the code after the tests dereferences both
// results, so it relies on Build_Failed not returning.
void Run_Time_Switch(std::string_view s) {
  Append_Tool_Switch(s, Compiler_Section, true);
  Append_Tool_Switch(s, Binder_Section, true);
  if (s.size() <= 6 || s[5] != '=') Build_Failed("missing path for --RTS");
  std::string value(s.substr(6));
  // Repeating the same path is accepted; a different one is an error.
  if (Has_RTS_Path && RTS_Path_Value != value)
    Build_Failed("--RTS cannot be specified multiple times");
  Has_RTS_Path = true;
  RTS_Path_Value = value;
  Opt::No_Standard_Source_Dirs = true;
  Opt::No_Standard_Object_Dirs = true;
  Run_Time_Given = true;
  auto src = Osint::Runtime_Dir_Of(value, Osint::Include);
  auto lib = Osint::Runtime_Dir_Of(value, Osint::Objects);
  if (!src && !lib) Build_Failed("RTS path not valid: missing adainclude and adalib directories");
  if (!src) Build_Failed("RTS path not valid: missing adainclude directory");
  if (!lib) Build_Failed("RTS path not valid: missing adalib directory");
  // The two Opt fields are C strings owned through malloc, hence free and strdup. Any replacement
  // must come from the same allocator, since a repeated --RTS frees the earlier value here.
  std::free(Opt::Run_Time_Source_Dirs);
  std::free(Opt::Run_Time_Object_Dirs);
  Opt::Run_Time_Source_Dirs = ::strdup(src->c_str());
  Opt::Run_Time_Object_Dirs = ::strdup(lib->c_str());
}

// Reached for a -P that Initialize_Build has not handed over, as when the tool runs under a name
// that does not end in "vornmake". The conflicts with -D and -i are tested here for the order "-D
// dir -P"; Scan_Make_Switch tests the opposite order.
void Project_Switch(std::string_view s) {
  if (Has_Project_File) Build_Failed("cannot have several project files specified");
  if (Object_Directory_Given) Build_Failed("-D cannot be used in conjunction with a project file");
  if (In_Place_Libraries) Build_Failed("-i cannot be used in conjunction with a project file");
  if (s.size() == 2) {
    Expect_Project_File = true;
  } else {
    Has_Project_File = true;
  }
}

// The three flags stand for compiler, binder and linker, in that order. The switch is passed on
// unchanged.
void Pass(std::string_view s, bool c, bool b, bool l) {
  if (c) Append_Tool_Switch(s, Compiler_Section, true);
  if (b) Append_Tool_Switch(s, Binder_Section, true);
  if (l) Append_Tool_Switch(s, Linker_Section, true);
}

// A switch of the build tool's own section.
void Scan_Make_Switch(std::string_view s) {
  // The tests run from special to general, and their order matters: "-I-" must come before
  // "-Idir", "-vornc" and "-vornA" before "-vorn". What no test takes goes to Scan_Build_Switch,
  // and what that declines goes to the compiler.
  const size_t n = s.size();
  if (s == "-") Build_Failed("switch character cannot be followed by a blank");
  if ((n == 3 || n == 4) && s.back() == '-' && s != "-I-")
    Build_Failed("trailing \"-\" at the end of " + std::string(s) + " forbidden.");
  // Without this test a switch such as "-param=a=1" would match nothing below and end up silently
  // among the compiler's switches. The lengths ask for text after the "=".
  if ((n >= 6 && (Starts(s, "-RTS=") || Starts(s, "-ZQL="))) || (n >= 9 && Starts(s, "-param=")) ||
      (n >= 11 && (Starts(s, "-VORNLINK=") || Starts(s, "-VORNBIND="))))
    Build_Failed("option " + std::string(s) + " should start with '--'");
  if (Starts(s, "--RTS")) return Run_Time_Switch(s);
  if (n >= 7 && Starts(s, "--ZQL="))
    return Program_Switch(s, 6, Compiler_Program, Compiler_Section);
  if (n >= 12 && Starts(s, "--VORNBIND="))
    return Program_Switch(s, 11, Binder_Program, Binder_Section);
  if (n >= 12 && Starts(s, "--VORNLINK="))
    return Program_Switch(s, 11, Linker_Program, Linker_Section);
  if ((n >= 8 && Starts(s, "--param=")) || (n >= 10 && Starts(s, "--sysroot=")))
    return Pass(s, true, false, true);

  std::string_view dir = n > 2 ? s.substr(2) : std::string_view();
  // Combines -aL and -aI: the directory serves for sources and objects, and its sources are marked
  // as skipped. The compiler and binder get it in their own spellings, so "-Alib" becomes "-Ilib"
  // and "-aOlib".
  if (n > 2 && s[1] == 'A') {
    Mark_Skipped_Sources_Dir(dir);
    Add_Source_Search_Dir(dir);
    Add_Object_Search_Dir(dir);
    Append_Tool_Switch("-I" + std::string(dir), Compiler_Section, true);
    Append_Tool_Switch("-aO" + std::string(dir), Binder_Section, true);
    return;
  }
  if (n > 3 && Starts(s, "-aI")) {
    Add_Source_Search_Dir(s.substr(3));
    Append_Tool_Switch("-I" + std::string(s.substr(3)), Compiler_Section, true);
    return Pass(s, false, true, false);
  }
  // The compiler gets nothing here, since the directory is searched for library files alone.
  if (n > 3 && Starts(s, "-aL")) {
    Mark_Skipped_Sources_Dir(s.substr(3));
    Add_Object_Search_Dir(s.substr(3));
    Append_Tool_Switch("-aO" + std::string(s.substr(3)), Binder_Section, true);
    return;
  }
  if (n > 3 && Starts(s, "-aO")) {
    Add_Object_Search_Dir(s.substr(3));
    return Pass(s, false, true, false);
  }
  if (s == "-C") {
    Temp_Mapping_Files_Wanted = true;
    return;
  }
  // A plain "-C" has returned above. What remains must be "-C=" with a file name; "-C=" alone and
  // "-Cx" are errors.
  if (Starts(s, "-C")) {
    if (n > 3 && s[2] == '=') {
      Has_Named_Mapping_File = true;
      Named_Mapping_File = std::string(s.substr(3));
      return;
    }
    Build_Failed("illegal switch " + std::string(s));
  }
  // Records that an operand is due; Scan_Build_Argument takes the next argument as the directory.
  // Testing for a duplicate here matters because that function accepts one operand and would treat
  // a second as an ordinary argument.
  if (s == "-D") {
    if (Expect_Object_Directory) Osint::Fail_Tool("duplicate -D switch");
    if (Has_Project_File || Expect_Project_File)
      Build_Failed("-D cannot be used in conjunction with a project file");
    Expect_Object_Directory = true;
    return;
  }
  // The length keeps a plain "-f" out, which Scan_Build_Switch takes as forced recompilation. The
  // same holds for "-m" below, which is the minimal rebuild.
  if (n > 2 && Starts(s, "-f")) return Pass(s, true, false, true);
  if (Starts(s, "-g")) return Pass(s, true, false, true);
  if (s == "-i" && (Has_Project_File || Expect_Project_File))
    Build_Failed("-i cannot be used in conjunction with a project file");
  if (s == "-I-") {
    Opt::Primary_Dir_Lookup = false;
    return;
  }
  if (n > 2 && Starts(s, "-I")) {
    Add_Source_Search_Dir(dir);
    Add_Object_Search_Dir(dir);
    return Pass(s, true, true, false);
  }
  if (Starts(s, "-L")) return Pass(s, false, false, true);
  if (n > 2 && Starts(s, "-m")) {
    // Arguments of the make section are counted here, those of the other sections at the end of
    // Scan_Build_Argument, so no switch is counted twice.
    if (s != "-mieee") ++Multilib_Switch_Count;
    return Pass(s, true, false, true);
  }
  if (s == "-nostdinc") {
    Opt::No_Standard_Source_Dirs = true;
    return Pass(s, true, true, false);
  }
  if (s == "-nostdlib") {
    Opt::No_Standard_Object_Dirs = true;
    return Pass(s, false, true, true);
  }
  if (s == "-o") {
    if (Expect_Output_Name) Osint::Fail_Tool("duplicate -o switch");
    Expect_Output_Name = true;
    return;
  }
  if (Starts(s, "-O") || s == "-pg") return Pass(s, true, false, true);
  if (Starts(s, "-P")) return Project_Switch(s);
  // Compile_Step_Only is set as well as the wanted flags: if -b or -l is also given,
  // Initialize_Build recomputes the wanted steps from the step-only flags, and compilation stays
  // among them.
  if (s == "-u" || s == "-U") {
    Compile_Given_Only = true;
    Compile_Step_Only = true;
    Bind_Step_Wanted = false;
    Link_Step_Wanted = false;
    return;
  }
  // Levels 0 to 2 are accepted and have no effect; another level, or none, is an error.
  if (Starts(s, "-vP") && n >= 3) {
    if (n == 4 && (s[3] == '0' || s[3] == '1' || s[3] == '2')) return;
    Build_Failed("invalid verbosity level " + std::string(s.substr(3)));
  }
  if (s == "-vornh") {
    if (Usage_Pending) {
      Usage_Pending = false;
      Switch::Show_Build_Usage();
    }
    return;
  }
  // Semantic checking makes no object, so binding and linking are dropped. The form with "C" as
  // its seventh character, "-vorncC", sets Quillmap_Mode instead and leaves the wanted steps as
  // they are.
  if (Starts(s, "-vornc")) {
    Opt::Front_End_Mode = Opt::Check_Semantics;
    Opt::Object_Consistency_Checked = false;
    if (n >= 7 && s[6] == 'C') {
      Opt::Quillmap_Mode = true;
    } else {
      Compile_Step_Only = true;
      Bind_Step_Wanted = false;
      Link_Step_Wanted = false;
    }
    return Pass(s, true, false, false);
  }
  if (Starts(s, "-vornA")) {
    Read_Vorn_Adc = false;
    return Pass(s, true, false, false);
  }
  if (Starts(s, "-vorn")) return Pass(s, true, false, false);
  if (Starts(s, "-X")) return;
  if (s == "--create-map-file") {
    Has_Map_File_Name = true;
    Map_File_Name.clear();
    return;
  }
  if (n > 18 && Starts(s, "--create-map-file=")) {
    Has_Map_File_Name = true;
    Map_File_Name = std::string(s.substr(18));
    return;
  }
  if (n > 10 && Starts(s, "--subdirs=")) {
    Has_Object_Subdirectory = true;
    Object_Subdirectory = std::string(s.substr(10));
    return;
  }
  // A false result means that the switch is not the build tool's, so the compiler gets it: "-Wall"
  // takes this way.
  if (!Scan_Build_Switch(s)) Append_Tool_Switch(s, Compiler_Section, true);
}

// The hand-over of a project command line to the project builder.
[[noreturn]] void Hand_Over(const std::vector<std::string>& args) {
  std::string found = Locate_Program("wuxbuild");
  if (found.empty())
    Vidorud::Fail_With_Message(
        "project files are no longer supported by vornmake; use wuxbuild instead", true);
  Osint::Load_Program_Name();
  std::string own(Namet::Shared_Name_Buffer.Text());
  std::vector<std::string> list;
  // Nine characters are "vornmake" and the hyphen before it: "arm-elf-vornmake" has 16, so the
  // first 7 give "--target=arm-elf". A plain "vornmake" has 8 and gets no target.
  if (own.size() > 9) list.push_back("--target=" + own.substr(0, own.size() - 9));
  for (const std::string& a : args) list.push_back(a);
  // Text still in the buffer must go out before the child writes, or the two outputs would appear
  // in the wrong order.
  Output::Flush_Buffer();
  int status = Process_Services::Spawn_And_Wait(found, list);
  Osint::Terminate_With_Code(status == 0 ? Osint::E_Success : Osint::E_Errors);
}

// Asks the compiler driver which run-time variant the machine switches
// select; an answer other than "." becomes "--RTS=" and the answer.
void Library_Variant_Query(const std::vector<std::string>& args) {
  // The raw arguments are searched without regard to sections, because a machine switch after
  // -cargs or -largs bears on the variant too. The exclusions match those of
  // Multilib_Switch_Count.
  std::vector<std::string> list;
  for (const std::string& a : args)
    if (a.size() >= 3 && Starts(a, "-m") && a != "-margs" && a != "-mieee") list.push_back(a);
  list.push_back("-print-multi-directory");
  std::string compiler = Locate_Program(Compiler_Program);
  if (compiler.empty()) return;
  std::string path;
  int fd = Temp_Files::Create_Temp_File_Quietly(path);
  if (fd < 0) return;
  // The file is needed by name alone: the driver's standard output is directed to it, and it is
  // opened anew for reading. Every failure from here on gives up quietly and leaves the default
  // run-time library in use.
  File_Services::Close(fd);
  Process_Services::Spawn_Options options;
  options.Stdout_File = path;
  Output::Flush_Buffer();
  int status = Process_Services::Spawn_And_Wait(compiler, list, options);
  std::string answer;
  bool readable = false;
  if (status == 0) {
    int in = File_Services::Open_For_Reading(path, File_Services::Read_Kind::No_Links);
    if (in >= 0) {
      char buffer[1000];
      int64_t got = 0;
      readable = File_Services::Read(in, buffer, sizeof buffer, got);
      answer.assign(buffer, static_cast<size_t>(got));
      File_Services::Close(in);
    }
  }
  Temp_Files::Delete_Temp_File(path);
  if (!readable) return;
  // The first line alone counts, without its line end. With "soft-float\n" the code goes on to
  // scan "--RTS=soft-float"; an empty answer or "." changes nothing.
  size_t line_end = answer.find('\n');
  if (line_end != std::string::npos) answer.resize(line_end);
  while (!answer.empty() && (answer.back() == '\r' || answer.back() == '\n')) answer.pop_back();
  if (answer.empty() || answer == ".") return;
  // The command line may have ended within -cargs, -bargs or -largs, where "--RTS=" would merely
  // be appended to that section's switches. Going back to the make section lets Run_Time_Switch
  // see it.
  Scan_Build_Argument("-margs");
  Scan_Build_Argument("--RTS=" + answer);
}

// PATH gets the installation's "bin" (or the tool's own directory) in front.
void Extend_Path() {
  std::string prefix = Vidorud::Own_Installation_Prefix();
  std::string dir;
  if (!prefix.empty()) {
    dir = prefix + "bin";
  } else {
    std::string_view command =
        Program::Argument_Count > 0 ? Program::Argument_Vector[0] : std::string_view();
    std::string_view command_dir = Osint::Directory_Of_Text(command);
    if (!command_dir.empty()) dir = OS_Services::Normalize_Pathname(command_dir);
  }
  if (dir.empty()) return;
  const char* old = std::getenv("PATH");
  // An unset or empty PATH is replaced, not joined with a colon, since an empty entry in PATH
  // means the current directory.
  std::string value = old == nullptr || old[0] == '\0' ? dir : dir + ":" + old;
  ::setenv("PATH", value.c_str(), 1);
}

}  // namespace

// Make_Section has no table because its switches are acted on as they are scanned; passing it
// raises Program_Error. With at_end false the switch goes in front of those already there.
void Append_Tool_Switch(std::string_view s, Argument_Section section, bool at_end) {
  std::vector<std::string>* table = nullptr;
  switch (section) {
    case Compiler_Section:
      table = &Zql_Switches;
      break;
    case Binder_Section:
      table = &Binder_Switches;
      break;
    case Linker_Section:
      table = &Linker_Switches;
      break;
    default:
      Types::Raise(Types::Program_Error, "make: no switch table for the section");
  }
  if (at_end) {
    table->emplace_back(s);
  } else {
    table->insert(table->begin(), std::string(s));
  }
}

// An empty text is passed on as it is, without normalisation. The view of the normalised text
// refers to a temporary that lives until the end of this statement, so it is valid during the call
// but must not be stored in a local variable.
void Add_Source_Search_Dir(std::string_view dir) {
  Osint::Add_To_Source_Path(dir.empty() ? dir
                                        : std::string_view(OS_Services::Normalize_Pathname(dir)));
}

void Add_Object_Search_Dir(std::string_view dir) {
  Osint::Add_Library_Dir(dir.empty() ? dir
                                     : std::string_view(OS_Services::Normalize_Pathname(dir)));
}

// The mark is the lowest bit of the byte kept with the directory's name; the other bits are
// preserved. The name is the normalised path with "/" at the end, so a lookup must use exactly
// that form to find the mark.
void Mark_Skipped_Sources_Dir(std::string_view dir) {
  std::string text = dir.empty() ? std::string() : OS_Services::Normalize_Pathname(dir);
  if (text.empty()) text = std::string(dir);
  if (text.empty() || text.back() != '/') text += '/';
  Name_Id name = Namet::Find_Name_For_Text(text);
  Namet::Set_Name_Byte_Info(name, static_cast<uint8_t>(Namet::Name_Byte_Info(name) | 1u));
}

// True means that the switch is dealt with, false that the caller should pass it to the compiler.
// A switch known to be wrong does not return but goes to Invalid.
bool Scan_Build_Switch(std::string_view s) {
  const size_t n = s.size();
  if (n == 1) Invalid(s);
  // Must precede the tests on single letters, and leaves the whole "-vorn" family to the caller.
  if (n >= 5 && s.substr(1, 4) == "vorn") return false;
  if (n == 2) {
    switch (s[1]) {
      case 'B':
        Full_Project_Build = true;
        return true;
      case 'C':
        Temp_Mapping_Files_Wanted = true;
        return true;
      case 'D':
        Expect_Object_Directory = true;
        return true;
      case 'F':
        Opt::Full_Paths_In_Brief_Messages = true;
        return true;
      case 'M':
        List_Makefile_Dependencies = true;
        return true;
      case 'R':
        Use_Run_Path = false;
        return true;
      case 'a':
        Recompile_Readonly_Libraries = true;
        return true;
      case 'b':
        Bind_Step_Only = true;
        Step_Switch_Given = true;
        return true;
      case 'c':
        Compile_Step_Only = true;
        Step_Switch_Given = true;
        return true;
      case 'd':
        Show_Progress = true;
        return true;
      case 'f':
        Force_Recompilation = true;
        return true;
      case 'h':
        Help_Requested = true;
        return true;
      case 'i':
        In_Place_Libraries = true;
        return true;
      case 'k':
        Continue_After_Errors = true;
        return true;
      case 'l':
        Link_Step_Only = true;
        Step_Switch_Given = true;
        return true;
      case 'm':
        Opt::Minimal_Rebuild = true;
        return true;
      case 'n':
        Dry_Run = true;
        return true;
      // Accepted without effect, as is -x below.
      case 'p':
        return true;
      case 'q':
        Opt::Terse_Output = true;
        return true;
      case 's':
        Compare_Switches = true;
        return true;
      case 'v':
        Opt::Verbose_Reasons = true;
        Opt::Verbosity = 3;
        return true;
      case 'x':
        return true;
      case 'z':
        No_Main_Program = true;
        return true;
      default:
        // Unknown lower-case letters are errors, while other characters are left to the compiler:
        // "-t" is rejected and "-S" is passed on.
        if (s[1] >= 'a' && s[1] <= 'z') Invalid(s);
        return false;
    }
  }
  // Accepted without effect here. The value of --subdirs= is stored by Scan_Make_Switch, which
  // returns before calling this function.
  if (s == "--create-missing-dirs" || (n > 10 && Starts(s, "--subdirs=")) ||
      s == "--unchecked-shared-lib-imports" || s == "--single-compile-per-obj-dir")
    return true;
  if (s == "--no-exit-message") {
    Vidorud::Silent_Failure_Exit = true;
    return true;
  }
  if (s == "--keep-temp-files") {
    Keep_Temp_Files = true;
    return true;
  }
  if (s[1] == '-') Invalid(s);
  if (n >= 4 && Starts(s, "-aP")) return true;
  if (s[1] == 'v') {
    if (n != 3) return false;
    switch (s[2]) {
      case 'l':
        Opt::Verbose_Reasons = true;
        Opt::Verbosity = 1;
        return true;
      case 'm':
        Opt::Verbose_Reasons = true;
        Opt::Verbosity = 2;
        return true;
      case 'h':
        Opt::Verbose_Reasons = true;
        Opt::Verbosity = 3;
        return true;
      default:
        return false;
    }
  }
  // Each letter sets a flag of its own, so "-dab" sets a and b. A plain "-d" was taken above as
  // the progress display.
  if (s[1] == 'd') {
    for (size_t i = 2; i < n; ++i) {
      char c = s[i];
      if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) Invalid(s);
      Debug::Store_Debug_Flag(c, true);
    }
    return true;
  }
  if (s[1] == 'e') {
    if (n == 3 && s[2] == 'L') {
      Vidorud::Resolve_Directory_Links = true;
      return true;
    }
    if (n == 3 && s[2] == 'S') {
      Echo_To_Stdout = true;
      return true;
    }
    // The character at index 2 exists, since two-character switches have all returned above. The
    // number must reach the end of the switch: "-eI12" leaves ptr at 5, its length, while "-eI12x"
    // stops short and is rejected.
    if (s[2] == 'I') {
      int32_t ptr = 3;
      int32_t value = Switch::Scan_Positive(s, static_cast<int32_t>(n) - 1, ptr, 'e');
      if (ptr != static_cast<int32_t>(n)) Invalid(s);
      Opt::Main_Unit_Index = value;
      return true;
    }
    Invalid(s);
  }
  if (s[1] == 'j') {
    int32_t ptr = 2;
    int32_t value = Switch::Scan_Natural(s, static_cast<int32_t>(n) - 1, ptr, 'j');
    if (ptr != static_cast<int32_t>(n)) Invalid(s);
    // Zero asks for as many compilations as there are processors. The next line guards against a
    // count below 1.
    if (value == 0) value = Process_Services::Number_Of_Processors();
    Max_Parallel_Compiles = value < 1 ? 1 : value;
    return true;
  }
  if (s == "-we") {
    Opt::Warnings_Handling = Opt::Treat_As_Error;
    return true;
  }
  if (s == "-wn") {
    Opt::Warnings_Handling = Opt::Normal;
    return true;
  }
  if (s == "-ws") {
    Opt::Warnings_Handling = Opt::Suppress;
    return true;
  }
  return false;
}

// Takes one argument at a time and depends on those before it, through the pending operands and
// Current_Section. Operands come first, then section switches, then the rest by section. An empty
// argument is skipped and does not use up a pending operand.
void Scan_Build_Argument(std::string_view a) {
  if (a.empty()) return;
  // Because this precedes the section switches, "-o -cargs" is reported as a missing file name and
  // does not change the section. The name goes to the linker with the executable suffix added.
  if (Expect_Output_Name && !Output_Name_Given) {
    Output_Name_Given = true;
    if (a[0] == '-') Build_Failed("output file name missing after -o");
    Append_Tool_Switch("-o", Linker_Section, true);
    Append_Tool_Switch(Osint::Add_Executable_Suffix_Text(a, false), Linker_Section, true);
    return;
  }
  // Also entered for --subdirs: Initialize_Build sets the expectation itself and passes the
  // subdirectory as the operand. The directory must already exist.
  if (Expect_Object_Directory && !Object_Directory_Given) {
    Object_Directory_Given = true;
    if (a[0] == '-') Build_Failed("object directory path name missing after -D");
    if (!File_Services::Is_Directory(std::string(a)))
      Build_Failed("cannot find object directory \"" + std::string(a) + "\"");
    std::string dir = OS_Services::Normalize_Pathname(a);
    Object_Dir_Path = dir.empty() || dir.back() != '/' ? dir + "/" : dir;
    Osint::Add_Library_Dir(dir);
    Append_Tool_Switch("-aO" + dir, Binder_Section, true);
    return;
  }
  if (a == "-cargs") {
    Current_Section = Compiler_Section;
    return;
  }
  if (a == "-bargs") {
    Current_Section = Binder_Section;
    return;
  }
  if (a == "-largs") {
    Current_Section = Linker_Section;
    return;
  }
  if (a == "-margs") {
    Current_Section = Make_Section;
    return;
  }
  bool appended = false;
  if (Current_Section == Linker_Section) {
    // The output name has to come through the tool's own -o, which adds the suffix and notices
    // duplicates.
    if (a == "-o") Build_Failed("switch -o not allowed within a -largs. Use -o directly.");
    if (a == "-I-") Opt::Primary_Dir_Lookup = false;
    Append_Tool_Switch(a, Linker_Section, true);
    appended = true;
  } else if (Current_Section == Compiler_Section || Current_Section == Binder_Section) {
    // The tool must search where the compiler and binder will, so their -I directories are also
    // added to its own paths: sources for the compiler section, objects for the binder's. The
    // switch itself is still passed on.
    if (a == "-I-") {
      Opt::Primary_Dir_Lookup = false;
    } else if (a.size() >= 3 && Starts(a, "-I")) {
      if (Current_Section == Compiler_Section)
        Add_Source_Search_Dir(a.substr(2));
      else
        Add_Object_Search_Dir(a.substr(2));
    }
    Append_Tool_Switch(a, Current_Section, true);
    appended = true;
  }
  if (appended) {
    if (a.size() >= 3 && Starts(a, "-m") && a != "-mieee") ++Multilib_Switch_Count;
    return;
  }
  if (a[0] != '-') {
    Source_Named = true;
    Osint::Add_Command_Line_File(a, -1);
    Vidorud::Mains_Append(a, 0);
    return;
  }
  Scan_Make_Switch(a);
}

void Initialize_Build() {
  // Set before the scan, because -vornc clears it.
  Opt::Object_Consistency_Checked = true;
  Output::Select_Error_Output();
  Zql_Switches.clear();
  Binder_Switches.clear();
  Linker_Switches.clear();
  Has_RTS_Path = false;
  RTS_Path_Value.clear();
  Multilib_Switch_Count = 0;
  Vidorud::Clear_Mains();

  // Done before Hand_Over and Library_Variant_Query locate and start other programs, so that the
  // installation's own programs come first in PATH.
  Extend_Path();

  const std::vector<std::string> args = Arguments();
  bool version = false, help = false;
  // Both switches are looked for among all arguments, whatever their section, and --version is
  // served first.
  for (const std::string& a : args) {
    version = version || a == "--version";
    help = help || a == "--help";
  }
  if (version) {
    Output::Select_Standard_Output();
    Switch::Show_Version("VORNMAKE", "1995", Version_Info::Version_String());
    Output::Put_String(Version_Info::Free_Software_Notice());
    Output::Put_Line_End();
    Output::Put_Line_End();
    Vidorud::Finish_With_Message(Osint::E_Success, "");
  }
  if (help) {
    Output::Select_Standard_Output();
    Switch::Show_Build_Usage();
    Output::Put_Line_End();
    Switch::Put_Bug_Report_Line();
    Vidorud::Finish_With_Message(Osint::E_Success, "");
  }

  Osint::Load_Program_Name();
  std::string own(Namet::Shared_Name_Buffer.Text());
  // The length test keeps size() - 8 from wrapping below zero for short names. Prefixed names such
  // as "arm-elf-vornmake" match too.
  if (own.size() > 7 && own.compare(own.size() - 8, 8, "vornmake") == 0) {
    bool in_make = true;
    for (const std::string& a : args) {
      // Sections are followed here because a -P after -cargs, -bargs or -largs belongs to another
      // tool. This happens before the arguments are scanned, so the builder gets them complete and
      // nothing has been acted on yet.
      if (a == "-cargs" || a == "-bargs" || a == "-largs")
        in_make = false;
      else if (a == "-margs")
        in_make = true;
      else if (in_make && a.size() >= 2 && Starts(a, "-P"))
        Hand_Over(args);
    }
  }

  for (const std::string& a : args) Scan_Build_Argument(a);

  // Giving -b, -c or -l restricts the work to the steps named: -c alone leaves binding and linking
  // out. With -c and -l together binding is added, as it lies between the two, so all three steps
  // run.
  if (Step_Switch_Given) {
    Bind_Step_Wanted = Bind_Step_Only;
    Compile_Step_Wanted = Compile_Step_Only;
    Link_Step_Wanted = Link_Step_Only;
    if (Compile_Step_Only && Link_Step_Only) Bind_Step_Wanted = true;
  }
  // Has to wait for the end of the scan, as a --RTS anywhere on the command line takes precedence
  // over the query.
  if (Multilib_Switch_Count > 0 && !Has_RTS_Path) Library_Variant_Query(args);
  if (Echo_To_Stdout) Output::Select_Standard_Output();
  if (Help_Requested && Usage_Pending) {
    Usage_Pending = false;
    Switch::Show_Build_Usage();
  }

  // An operand still due at the end of the command line was never supplied. These tests also come
  // before the --subdirs handling below, which passes an argument to the scan and must not find an
  // -o still waiting for it.
  if (Expect_Project_File && !Has_Project_File) Build_Failed("project file name missing after -P");
  if (Expect_Output_Name && !Output_Name_Given) Build_Failed("output file name missing after -o");
  if (Expect_Object_Directory && !Object_Directory_Given)
    Build_Failed("object directory missing after -D");
  if (!Object_Dir_Path.empty()) {
    if (In_Place_Libraries) Build_Failed("-i and -D cannot be used simultaneously");
    if (Has_Object_Subdirectory) Build_Failed("--subdirs and -D cannot be used simultaneously");
  } else if (Has_Object_Subdirectory) {
    if (In_Place_Libraries) Build_Failed("--subdirs and -i cannot be used simultaneously");
    if (!File_Services::Is_Directory(Object_Subdirectory)) {
      // Every missing parent, then the directory itself.
      std::string partial;
      // For "a/b/c" the ends found are 1, 3 and 5, which creates "a", "a/b" and "a/b/c"; then i is
      // 6 and the loop stops. A leading "/" gives an empty partial path, which is skipped.
      size_t i = 0;
      bool failed = false;
      while (!failed && i <= Object_Subdirectory.size()) {
        size_t j = Object_Subdirectory.find('/', i);
        if (j == std::string::npos) j = Object_Subdirectory.size();
        partial = Object_Subdirectory.substr(0, j);
        // EEXIST is no failure, since another process may have created the directory after the
        // test. If a plain file has the name, the test after the loop finds that out.
        if (!partial.empty() && !File_Services::Is_Directory(partial) &&
            !File_Services::Make_Directory(partial) && errno != EEXIST)
          failed = true;
        i = j + 1;
      }
      if (failed || !File_Services::Is_Directory(Object_Subdirectory))
        Build_Failed("unable to create object directory " + Object_Subdirectory);
    }
    // From here --subdirs acts as "-D" with the directory as its operand. That operand is still
    // free, because an empty Object_Dir_Path means that no -D was taken.
    Expect_Object_Directory = true;
    Scan_Build_Argument(Object_Subdirectory);
  }

  if (Has_Named_Mapping_File) {
    // Tested after the scan, so the order of -C= and -j does not matter. It is the resolved number
    // that counts: -j1 passes, and so does -j0 on a machine with one processor.
    if (Max_Parallel_Compiles > 1) Build_Failed("-C= switch is not compatible with -jnnn switch");
    Fmap::Load_Mapping_File(Named_Mapping_File);
    Append_Tool_Switch("-vornem=" + Named_Mapping_File, Compiler_Section, true);
  }

  // Waits until the directory switches, -nostdinc, -nostdlib and --RTS have been scanned and their
  // settings are in place.
  Osint::Add_Default_Dirs();
  Osint::Enable_Lookup_Cache(true);
  Fname::UF::Init_Naming_Schemes();
  if (Read_Vorn_Adc) {
    try {
      Fname::SF::Read_Naming_Pragmas();
    } catch (const Types::Ada_Exception& e) {
      // A syntax error in the configuration file becomes an ordinary build failure with its own
      // message; any other exception goes on unchanged.
      if (!e.Is(Sfn_Scan::Syntax_Error_In_Vorn_Adc)) throw;
      Build_Failed(e.Message);
    }
  }
  // The debug switch -dn thus has the effect of --keep-temp-files.
  if (Debug::Plain_Flag('n')) Keep_Temp_Files = true;
}

}  // namespace Make
