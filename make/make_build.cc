// The build tool's main run and its compile loop: sources taken from the
// build queue, checked against their library files, compiled in up to N
// child processes at once, and followed into the units they depend on.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/atomic_file.h"
#include "core/core_units.h"
#include "core/debug.h"
#include "core/file_name_kinds.h"
#include "core/file_services.h"
#include "core/flat_map.h"
#include "core/namet.h"
#include "core/opt.h"
#include "core/os_services.h"
#include "core/osint_build.h"
#include "core/osint_files.h"
#include "core/output.h"
#include "core/program.h"
#include "core/targparm.h"
#include "core/version_info.h"
#include "libinfo/ali_util.h"
#include "libinfo/libinfo_units.h"
#include "make/make.h"
#include "source/source_units.h"
#include "toolkit/switch.h"
#include "toolkit/switch_m.h"
#include "toolkit/temp_files.h"
#include "toolkit/vidorud.h"
#include "tree/tree_units.h"

namespace Make {

// Entries outlive a main: Settle_First_Main clears the list, while Compile_Sources and
// Settle_Next_Main leave it alone. Found is false only for a source that could not be located.
std::vector<Bad_Compilation_Entry> Bad_Compilation;
std::vector<Dependency_Entry> Dependencies;
std::vector<Name_Id> Temp_File_Paths;
// Slots 0 to Outstanding_Compiles - 1 of Running_Compilations are the live ones. The interrupt
// handler reads both variables, so they change only while interrupts are blocked.
int32_t Outstanding_Compiles = 0;
std::vector<Running_Compilation> Running_Compilations;

Name_Id Main_Source = Types::No_Name;
int32_t Main_Index = 0;
bool Main_Is_Program = false;
Name_Id First_Compiled_File = Types::No_Name;
Name_Id Most_Recent_Obj_File = Types::No_Name;
Osint::Time_Stamp_Text Most_Recent_Stamp = Osint::Empty_Time_Stamp;
bool Executable_Obsolete = false;
std::vector<ALI::ALI_Index> Good_ALI;
std::vector<std::string> Compile_Arguments;

namespace {

// The value of a free slot, and of a wait that matched no slot. Mapping index 0 means "no mapping
// file", because real indexes start at 1.
constexpr Running_Compilation Empty_Compilation = {Process_Services::Invalid_Pid,
                                                   Types::No_Name,
                                                   Types::No_Name,
                                                   Types::No_Name,
                                                   Types::No_Name,
                                                   Osint::Empty_File_Attributes,
                                                   0};

bool Syntax_Check_Only = false;
// False when the last of "-S" and "-c" among the compile arguments is "-S"; the object check after
// a compilation is then relaxed unless a bind step is wanted.
bool Objects_Expected = true;
bool Force_Named_Sources = false;
// Set at the start of each compile loop and cleared by the first library file handled, so the
// standard library is queued at most once a main.
bool Check_Standard_Library = false;

std::vector<Name_Id> Temp_Mapping_Names;  // index I at I - 1
int32_t Last_Temp_Mapping = 0;
// Indexes whose compilation has ended. Their files are used again, so the number of mapping files
// follows the compilations running at once and not the number of sources.
std::vector<int32_t> Free_Mapping_Indexes;
std::string Mapping_Switch;
int32_t Current_Mapping_Index = 0;

// The full paths found on PATH (empty when none).
std::string Compiler_Path, Binder_Path, Linker_Path;

// The Obsoleted set: simple file names of the sources compiled in this run.
Flat_Maps::Flat_Map<Name_Id, bool> Obsoleted;

// Whether a file name is that of an internal file, worked out once a name:
// every with-line of every library file asks.
// A valid name's answer is kept at the name's offset from the first (0: not
// worked out yet, 1: no, 2: yes), any other's in the map.
Flat_Maps::Flat_Map<Name_Id, bool> Internal_Files;
std::vector<uint8_t> Internal_File_Answers;

// The slow path of Is_Internal_File, kept out of line so that the inlined test stays small. It
// fills the table or the map, so the next question about the same name finds a kept answer.
[[gnu::noinline]] bool Work_Out_Internal_File(Name_Id name) {
  if (name >= Types::First_Name_Id && name <= Namet::Last_Name_Id()) {
    const size_t k = static_cast<size_t>(int64_t{name} - Types::First_Name_Id);
    // Growth at least doubles the table, so a rising run of names does not resize it each time.
    // With size 4 and k = 9 it becomes max(10, 8) = 10; with size 100 and k = 100 it becomes 200.
    if (k >= Internal_File_Answers.size())
      Internal_File_Answers.resize(std::max(k + 1, 2 * Internal_File_Answers.size()), 0);
    uint8_t& answer = Internal_File_Answers[k];
    if (answer == 0) answer = File_Name_Kinds::Names_Internal_File(name) ? 2 : 1;
    return answer == 2;
  }
  // Only names outside the range of the name table get here, as they have no usable offset.
  if (const bool* known = Internal_Files.Find(name)) return *known;
  bool internal = File_Name_Kinds::Names_Internal_File(name);
  Internal_Files.Set(name, internal);
  return internal;
}

inline bool Is_Internal_File(Name_Id name) {
  // An answer once kept stays good: the names are only ever added to.
  const uint64_t offset = static_cast<uint64_t>(int64_t{name} - Types::First_Name_Id);
  // A name below First_Name_Id gives a negative difference, which turns into a huge unsigned
  // offset. The one comparison therefore rejects names on both sides of the table.
  if (offset < Internal_File_Answers.size() && Internal_File_Answers[offset] != 0) [[likely]]
    return Internal_File_Answers[offset] == 2;
  return Work_Out_Internal_File(name);
}

Name_Id Simple_Name(Name_Id n) {
  std::string_view text = Namet::Name_View(n);
  std::string_view simple = Osint::Without_Directory_Text(text);
  // Equal lengths mean that no directory was cut off, so the name itself serves and no lookup is
  // needed.
  if (simple.size() == text.size()) return n;
  return Namet::Find_Name_For_Text(std::string(simple));
}

std::string Locate(const std::string& program) { return Locate_Program(program); }

// The answer depends on a target parameter, so the parameters must have been read first;
// Settle_First_Main does that through Settle_Run_Time before the compile loop starts.
Name_Id Standard_Library_Source() {
  return Namet::Find_Name_For_Text(
      Targparm::Value_Of(Targparm::Suppress_Standard_Library) ? "system.ads" : "s-stalib.adb");
}

// Removes the temporary mapping files at the end of the run.
void Delete_Temp_Files() {
  // Runs through Vidorud::Before_Exit, which Start_Run sets.
  if (Keep_Temp_Files) return;
  for (Name_Id n : Temp_File_Paths) Temp_Files::Delete_Temp_File(Namet::Name_Text(n));
}

// The mapping file of the compilation being started ("-C").
void Choose_Mapping_File() {
  int32_t index;
  // A freed index is taken before a new file is made. No running compilation can hold it, since an
  // index is freed only when its compilation has ended or could not be started.
  if (!Free_Mapping_Indexes.empty()) {
    index = Free_Mapping_Indexes.back();
    Free_Mapping_Indexes.pop_back();
  } else {
    // Counts from 1, which leaves 0 free to mean "none"; index 1 has its name at position 0 of
    // Temp_Mapping_Names.
    index = ++Last_Temp_Mapping;
    int fd = -1;
    Name_Id name = Types::No_Name;
    Temp_Files::Make_Temp_File(fd, name);
    if (fd < 0) Build_Failed("disk full");
    if (Temp_Mapping_Names.size() < static_cast<size_t>(index))
      Temp_Mapping_Names.resize(static_cast<size_t>(index), Types::No_Name);
    Temp_Mapping_Names[static_cast<size_t>(index - 1)] = name;
    bool known = false;
    // Keeps each name in the deletion list once, even if the same name is handed out again.
    for (Name_Id p : Temp_File_Paths) known = known || p == name;
    if (!known) Temp_File_Paths.push_back(name);
    // Files asked to be kept outlive an interrupt too.
    if (Keep_Temp_Files) Temp_Files::Keep_Temp_File(Namet::Name_Text(name));
    if (!File_Services::Close(fd)) Build_Failed("disk full");
  }
  // Start_Next_Compilation stores this index in the slot or, when the spawn fails, gives it back
  // to the free list.
  Current_Mapping_Index = index;
  Mapping_Switch =
      "-vornem=" + Namet::Name_Text(Temp_Mapping_Names[static_cast<size_t>(index - 1)]);
}

bool Has_Directory_Part(Name_Id n) {
  return Namet::Name_View(n).find('/') != std::string_view::npos;
}

// Builds the compiler's arguments in a fixed order, from "-vornea" to "-vornez" with the source
// just before the end. Those two marks always go to the compiler but are left out of the echo by
// Show_Command.
std::vector<std::string> Compile_Command(Name_Id file, Name_Id full_source, Name_Id lib_file,
                                         int32_t index) {
  std::vector<std::string> args;
  args.push_back("-vornea");
  Name_Id simple = Simple_Name(full_source);
  // Predefined sources need "-a" or sources forced by name. This test looks at the simple name of
  // the source found, so a directory in front of it makes no difference.
  if (File_Name_Kinds::Names_Predefined_File(simple)) {
    if (!Recompile_Readonly_Libraries && !Force_Named_Sources)
      Build_Failed("not allowed to compile \"" + Namet::Name_Text(simple) +
                   "\"; use -a switch, or use the compiler directly with the \"-vorng\" switch");
    args.push_back("-vorng");
  }
  args.push_back("-c");
  size_t first = 0, last = Compile_Arguments.size();
  // Drops the outer pair when the source was found without a directory. {"-I./", "-g", "-I-"}
  // gives first = 1 and last = 2, so only "-g" is passed on. The size test keeps the two indexes
  // valid on a short list.
  if (last >= 2 && Compile_Arguments[0] == "-I./" && Compile_Arguments[last - 1] == "-I-" &&
      !Has_Directory_Part(full_source)) {
    first = 1;
    last -= 1;
  }
  for (size_t i = first; i < last; ++i) {
    const std::string& a = Compile_Arguments[i];
    if (Opt::Quillmap_Mode && a.size() >= 2 && a.compare(0, 2, "-m") == 0) continue;
    args.push_back(a);
  }
  std::string_view name = Namet::Name_View(file);
  if (Opt::Quillmap_Mode) {
    args.push_back("-x");
    args.push_back("adascil");
  } else if (!(name.size() > 4 && (name.substr(name.size() - 4) == ".adb" ||
                                   name.substr(name.size() - 4) == ".ads"))) {
    // Names the language for a file whose suffix does not show it. "main.ads" needs nothing, while
    // "main.ada" and a bare ".adb", which is only four characters long, get "-x ada".
    args.push_back("-x");
    args.push_back("ada");
  }
  if (index != 0) args.push_back("-vorneI" + std::to_string(index));
  if (Has_Directory_Part(lib_file) || !Object_Dir_Path.empty()) {
    // The object is named after the library file. With Object_Dir_Path "obj/" and "a.ali" the
    // result is "obj/a" plus the object suffix. A name without a dot is used whole, with no suffix
    // added.
    std::string lib = Namet::Name_Text(lib_file);
    size_t dot = lib.rfind('.');
    if (dot != std::string::npos) lib = lib.substr(0, dot) + std::string(Osint::Object_Suffix);
    args.push_back("-o");
    args.push_back(Object_Dir_Path + lib);
  }
  if (Temp_Mapping_Files_Wanted && !Mapping_Switch.empty()) args.push_back(Mapping_Switch);
  args.push_back(Namet::Name_Text(full_source));
  args.push_back("-vornez");
  return args;
}

// Reads the library file of a collected compilation.
void Read_Compiled_Library_File(const Running_Compilation& data, bool ok) {
  // The object check is narrowed for this one load: it is off after a failed compilation, and off
  // when no object is expected and no bind step is wanted. The old value is put back right after
  // the load.
  bool saved = Opt::Object_Consistency_Checked;
  Opt::Object_Consistency_Checked = ok && saved && (Objects_Expected || Bind_Step_Wanted);
  Osint::File_Attributes attr = data.Lib_Attributes;
  Osint::Source_Text_Buffer text =
      Osint::Load_Library_File_From_Path(data.Full_Lib_File, attr, false, data.Lib_File);
  Opt::Object_Consistency_Checked = saved;
  if (text != nullptr) {
    ALI::ALI_Index a =
        ALI::Scan_ALI(data.Lib_File, *text, {.Quiet_Format_Errors = true, .Skip_Keys = "X"});
    Osint::Free_Text_Buffer(text);
    // A readable library file is queued even after a failed compilation, which is how "-k" still
    // reaches the units it depends on. An unreadable one is reported only if the compiler
    // succeeded, as the failure is already recorded otherwise.
    if (a != ALI::No_ALI_Id) {
      Good_ALI.push_back(a);
    } else if (ok) {
      Vidorud::Report_About_File(data.Lib_File, "incompatible ALI file, please recompile");
      Bad_Compilation.push_back({data.Full_Source, data.Source_Unit, true});
    }
  } else if (ok && !Syntax_Check_Only) {
    Vidorud::Report_About_File(data.Lib_File,
                               "WARNING: ALI or object file not found after compile");
    // Starts from empty attributes so that the file is looked up afresh. The second message then
    // appears only when the library file itself is missing, not when just its object is.
    Osint::File_Attributes probe = Osint::Empty_File_Attributes;
    if (!Osint::Regular_File_From_Attributes(Namet::Name_View(data.Full_Lib_File), probe))
      Vidorud::Report_About_File(data.Full_Lib_File, "not found");
    Bad_Compilation.push_back({data.Full_Source, data.Source_Unit, true});
  }
}

// Waits for one compilation and records its result. When no child was left, Wait_For_Compilation
// has recorded the failures itself and returns true with an invalid Pid; the Pid test then keeps
// an empty entry from being read as a library file.
void Collect_One() {
  Running_Compilation data;
  bool ok = Wait_For_Compilation(data);
  if (!ok) Bad_Compilation.push_back({data.Full_Source, data.Source_Unit, true});
  if ((ok || Continue_After_Errors) && data.Pid != Process_Services::Invalid_Pid)
    Read_Compiled_Library_File(data, ok);
}

// Empties Good_ALI and pushes the source of every with-line onto the build queue, last library
// file first. This is how the loop gets from the main to the rest of the program.
void Queue_Good_Dependencies() {
  for (size_t j = Good_ALI.size(); j > 0; --j) {
    ALI::ALI_Index a = Good_ALI[j - 1];
    const ALI::ALI_Entry& entry = ALI::ALIs[a];
    // Both file and unit index must match, because one source file can hold several units, each
    // with its own library file.
    if (entry.Sfile == Main_Source &&
        Vidorud::Unit_Index_Of_File_Name(entry.Lib_Info_File) == Main_Index)
      Main_Is_Program = entry.Main_Kind != ALI::None;
    if (Check_Standard_Library) {
      Name_Id std_lib = Standard_Library_Source();
      // With "--RTS=" the standard library source is queued only if it can be found; a run time
      // given that way may lack it.
      if (!Run_Time_Given || Osint::Source_Path_Of(std_lib) != Types::No_Name) {
        if (!Vidorud::Queue_Add(std_lib, Types::No_Name, 0) && Is_Source_Marked(std_lib))
          Executable_Obsolete = true;
      }
      Check_Standard_Library = false;
    }
    // Still reached after the main kind and the standard library are settled; only the following
    // of with-lines is dropped.
    if (Compile_Given_Only) continue;
    Name_Id sfile = ALI::ALIs[a].Sfile;
    for (ALI::U_Id u = ALI::ALIs[a].First_Unit_Index; u <= ALI::ALIs[a].Last_Unit_Index; ++u) {
      for (ALI::With_Index w = ALI::Unit[u].First_With_Index; w <= ALI::Unit[u].Last_With_Index;
           ++w) {
        const ALI::With_Entry with = ALI::Withs[w];
        // Only the link step's check reads them, and a run that has dropped
        // that step never takes it up again.
        if (Link_Step_Wanted) Dependencies.push_back({sfile, with.Sfile});
        // A unit that depends on a source compiled in this run makes the executable out of date.
        // An absent file name is harmless here, since Is_Source_Marked answers false for it.
        if (Is_Source_Marked(with.Sfile)) Executable_Obsolete = true;
        if (with.Sfile == Types::No_Name) {
          if (Debug::Plain_Flag('w')) {
            Output::Put_String("   ... Skipping generic: ");
            Namet::Put_Name(with.Withed_Unit);
            Output::Put_Line_End();
          }
        } else if (!Recompile_Readonly_Libraries && !Force_Named_Sources &&
                   Is_Internal_File(with.Sfile)) {
          if (Debug::Plain_Flag('w')) {
            Output::Put_String("   ... Skipping internal file: ");
            Namet::Put_Name(with.Sfile);
            Output::Put_Line_End();
          }
        } else {
          Vidorud::Queue_Push_Withed(with.Sfile, with.Withed_Unit, with.Lib_Info_File);
        }
      }
    }
  }
  Good_ALI.clear();
}

}  // namespace

std::string Locate_Program(std::string_view name) { return Vidorud::Locate_Executable(name); }

// --- Endings.

void Build_Failed(std::string_view message) { Vidorud::Fail_With_Message(message, true); }
void Build_Failed_Without_Message() { Vidorud::Fail_With_Message("", true); }

// --- Unit initialisation.

void Initialize() {
  Zql_Switches.clear();
  Binder_Switches.clear();
  Linker_Switches.clear();
  Switches_To_Check.clear();
  Bad_Compilation.clear();
  Dependencies.clear();
  Temp_File_Paths.clear();
  Obsoleted_Reset();
  Internal_Files.Clear();
  Internal_File_Answers.clear();
  Compiler_Program = Osint::Program_Name("zql", "vornmake");
  Binder_Program = Osint::Program_Name("vornbind", "vornmake");
  Linker_Program = Osint::Program_Name("vornlink", "vornmake");
  // Their paths are looked up on PATH when the run settles its run time,
  // after the command line has given the names and PATH their final form
  // and before any of them is started: a search here would only be replaced.
  Compiler_Path.clear();
  Binder_Path.clear();
  Linker_Path.clear();
  Temp_Mapping_Names.clear();
  Free_Mapping_Indexes.clear();
}

// The make unit's own Initialize comes last because it calls Osint::Program_Name, which belongs to
// a unit set up before it.
void Initialize_Units() {
  Core_Units::Initialize();
  Source_Units::Initialize();
  Tree_Units::Initialize();
  Libinfo_Units::Initialize();
  Switch::M::Initialize();
  Vidorud::Initialize();
  Temp_Files::Initialize();
  Osint::Build::Initialize();
  Initialize();
}

// --- The Obsoleted set.

void Obsoleted_Reset() { Obsoleted.Clear(); }

// Keyed by simple name, so "src/a.adb" and "a.adb" share one entry. Two files of the same simple
// name in different directories also count as one.
void Mark_Obsoleted(Name_Id name) {
  Name_Id key = Simple_Name(name);
  if (Debug::Plain_Flag('w')) {
    Output::Put_String("   ... New entry in Obsoleted table: ");
    Namet::Put_Name(key);
    Output::Put_Line_End();
  }
  Obsoleted.Set(key, true);
}

bool Is_Source_Marked(Name_Id name) {
  // The empty-set test also spares the name lookup until the first compilation has been started.
  if (name == Types::No_Name || Obsoleted.Size() == 0) return false;
  return Obsoleted.Get(Simple_Name(name), false);
}

// --- Arguments and the echo.

void Append_Arguments(const std::vector<std::string>& list) {
  Compile_Arguments.insert(Compile_Arguments.end(), list.begin(), list.end());
}

// The last switch wins: "-S -c" expects an object, "-c -S" does not. Only Compile_Arguments is
// read, so the "-c" that Compile_Command adds has no effect here.
void Detect_Assembly_Only() {
  Objects_Expected = true;
  for (const std::string& a : Compile_Arguments) {
    if (a == "-S")
      Objects_Expected = false;
    else if (a == "-c")
      Objects_Expected = true;
  }
}

void Show_Command(std::string_view program, const std::vector<std::string>& arguments) {
  if (Opt::Terse_Output) return;
  Output::Put_String(program);
  for (const std::string& a : arguments) {
    if (a == "-vornea" || a == "-vornez") continue;
    if (!Keep_Temp_Files && a.size() >= 4 && a.compare(0, 3, "-F=") == 0) continue;
    Output::Put_Char(' ');
    // Debug flag 'f' shortens absolute paths only. For "-vornem=/tmp/x" the '=' is at 7 and start
    // is 8, so "-vornem=" and then "x" are printed; "/src/a.adb" has no '=' and prints as "a.adb".
    if (Debug::Plain_Flag('f')) {
      size_t eq = a.find('=');
      size_t start = eq == std::string::npos ? 0 : eq + 1;
      if (start < a.size() && a[start] == '/') {
        Output::Put_String(std::string_view(a).substr(0, start));
        Output::Put_String(Osint::Without_Directory_Text(a));
        continue;
      }
    }
    Output::Put_String(a);
  }
  Output::Put_Line_End();
}

// --- The interrupt handler.

void Interrupt_Running_Compilations() {
  // Runs inside the signal handler. It relies on the compile loop blocking interrupts around every
  // change to the slots, so that no half-moved entry is seen.
  for (int32_t i = 0; i < Outstanding_Compiles; ++i)
    Process_Services::Kill_Child(Running_Compilations[static_cast<size_t>(i)].Pid, false);
}

// A terminal's interrupt ends the build with status 1; SIGTERM and SIGHUP,
// after the same clean-up, end it as the signal does.
void On_Interrupt(int sig) {
  // Written straight to descriptor 2, because the signal may have stopped the normal output code
  // halfway through its buffer.
  Process_Services::Signal_Safe_Write(2, "*** Interrupted ***\n");
  Interrupt_Running_Compilations();
  Atomic_File::Remove_Temporaries();
  // The final _exit runs no exit handlers or static destructors, which could touch state the
  // signal has interrupted.
  if (sig != SIGINT) Process_Services::End_By_Signal(sig);
  ::_exit(Osint::Exit_Status_Of(Osint::E_No_Compile));
}

// --- The compile loop.

void Prepare_Compile_Loop() {
  // Called from Settle_First_Main and not for later mains, which therefore go on using the mapping
  // files already made.
  Temp_Mapping_Names.assign(static_cast<size_t>(Max_Parallel_Compiles), Types::No_Name);
  Free_Mapping_Indexes.clear();
  Last_Temp_Mapping = 0;
}

// Waits for any child and moves its slot into data. A true result with an invalid data.Pid means
// that no child was left; the caller must test the Pid before it uses the other fields.
bool Wait_For_Compilation(Running_Compilation& data) {
  data = Empty_Compilation;
  Process_Services::Wait_Result r = Process_Services::Wait_Any_Child();
  if (r.Outcome != Process_Services::Wait_Result::Child_Ended) {
    // No child left although slots are counted as running: every one of
    // them is a failed compilation.
    Process_Services::Interrupts_Blocked blocked;
    for (int32_t i = 0; i < Outstanding_Compiles; ++i) {
      const Running_Compilation& slot = Running_Compilations[static_cast<size_t>(i)];
      Bad_Compilation.push_back({slot.Full_Source, slot.Source_Unit, true});
      if (slot.Mapping_Index != 0) Free_Mapping_Indexes.push_back(slot.Mapping_Index);
    }
    Outstanding_Compiles = 0;
    return true;  // nothing more to record for this wait
  }
  // Blocked only after the wait has returned, so an interrupt still gets through while the tool
  // sits waiting for a child.
  Process_Services::Interrupts_Blocked blocked;
  for (int32_t i = 0; i < Outstanding_Compiles; ++i) {
    if (Running_Compilations[static_cast<size_t>(i)].Pid != r.Pid) continue;
    data = Running_Compilations[static_cast<size_t>(i)];
    if (data.Mapping_Index != 0) Free_Mapping_Indexes.push_back(data.Mapping_Index);
    // The last live slot fills the gap, so the live ones stay together at the front. With three
    // running and slot 0 ended, slot 2 moves to 0, slot 2 is emptied and the count becomes 2.
    if (i != Outstanding_Compiles - 1)
      Running_Compilations[static_cast<size_t>(i)] =
          Running_Compilations[static_cast<size_t>(Outstanding_Compiles - 1)];
    Running_Compilations[static_cast<size_t>(Outstanding_Compiles - 1)] = Empty_Compilation;
    --Outstanding_Compiles;
    break;
  }
  // The child that ended was in no slot, so its own exit status is of no use and the wait counts
  // as failed.
  if (data.Pid == Process_Services::Invalid_Pid) return false;
  return r.Success;
}

// Takes one source from the queue and starts its compilation if it needs one. The result does not
// say whether a child was started: true means only that a dry run has found its first source to
// compile and the loop must stop.
bool Start_Next_Compilation(const std::vector<std::string>& switches) {
  if (Vidorud::Queue_Exhausted() || Outstanding_Compiles >= Max_Parallel_Compiles) return false;
  bool found = false;
  Name_Id file = Types::No_Name, unit = Types::No_Name;
  int32_t index = 0;
  Vidorud::Queue_Take(found, file, unit, index);
  Osint::File_Attributes source_attr = Osint::Empty_File_Attributes;
  Name_Id full_source = Osint::Source_Path_With_Attributes(file, source_attr);
  Name_Id lib_file = Osint::Library_File_Of(file, index);
  Osint::File_Attributes lib_attr = Osint::Empty_File_Attributes;
  Name_Id full_lib_file = Osint::Library_Path_With_Attributes(lib_file, lib_attr);
  // The source may have been compiled already for an earlier main, as the Obsoleted set lasts for
  // the whole run.
  if (Is_Source_Marked(file)) Executable_Obsolete = true;

  if (full_lib_file != Types::No_Name) {
    Name_Id dir = Osint::Directory_Of(full_lib_file);
    // The low bit of the directory name's byte marks it as belonging to a library; such units are
    // never compiled here, not even with "-a".
    if ((Namet::Name_Byte_Info(dir) & 1u) != 0) {
      Vidorud::Verbose_Report(lib_file, "is in an Ada library", Types::No_Name, "", "  ", 3);
      return false;
    }
    if (!Recompile_Readonly_Libraries && !Force_Named_Sources &&
        !Osint::File_Writable_From_Attributes(Namet::Name_View(full_lib_file), lib_attr)) {
      Vidorud::Verbose_Report(lib_file, "is a read-only library", Types::No_Name, "", "  ", 3);
      return false;
    }
  }
  // Comes after the library tests, so a unit of a library that ships without its source is skipped
  // and not recorded as a bad compilation.
  if (full_source == Types::No_Name) {
    Bad_Compilation.push_back({file, unit, false});
    return false;
  }
  // Applies only when a library file exists. An internal file without one goes on, and
  // Compile_Command then makes its own test on predefined names.
  if (!Recompile_Readonly_Libraries && !Force_Named_Sources && full_lib_file != Types::No_Name &&
      Is_Internal_File(file)) {
    if (Force_Recompilation)
      Osint::Fail_Tool(
          "not allowed to compile \"" + Namet::Name_Text(file) +
          "\"; use -a switch, or use the compiler directly with the \"-vorng\" switch");
    Vidorud::Verbose_Report(lib_file, "is an internal library", Types::No_Name, "", "  ", 3);
    return false;
  }

  Compile_Arguments.clear();
  // The switches must be in Compile_Arguments before Detect_Assembly_Only runs, as that is the
  // list it scans.
  Append_Arguments(switches);
  Detect_Assembly_Only();
  if (!Force_Recompilation && Check_Library_File(file, lib_file, full_lib_file, lib_attr))
    return false;

  if (First_Compiled_File == Types::No_Name) {
    First_Compiled_File = full_source;
    Most_Recent_Obj_File = Types::No_Name;
    // A dry run stops here, with First_Compiled_File naming the source and before anything is
    // marked or started.
    if (Dry_Run) return true;
  }
  // With "-i" the library file stays where it was found, or else goes beside the source, because
  // its name is then derived from the full source path.
  if (In_Place_Libraries) {
    if (full_lib_file != Types::No_Name) {
      lib_file = full_lib_file;
    } else {
      lib_file = full_lib_file = Osint::Library_File_Of(full_source, index);
    }
  }
  // Reset first, so that a run without mapping files neither stores nor frees an index left from
  // the last source.
  Current_Mapping_Index = 0;
  if (Temp_Mapping_Files_Wanted) Choose_Mapping_File();
  // Marked before the outcome is known, so a source whose compilation fails counts as obsoleted
  // too.
  Mark_Obsoleted(full_source);
  Syntax_Check_Only = false;
  // These switches turn the bind and link steps off for the rest of the run; only Start_Run turns
  // them on. If both are given, the later one decides Syntax_Check_Only.
  for (const std::string& a : switches) {
    if (a == "-vorns") {
      Bind_Step_Wanted = Link_Step_Wanted = false;
      Syntax_Check_Only = true;
    } else if (a == "-vornc") {
      Bind_Step_Wanted = Link_Step_Wanted = false;
      Syntax_Check_Only = false;
    }
  }
  std::vector<std::string> args = Compile_Command(file, full_source, lib_file, index);
  Show_Command(Compiler_Program, args);
  if (Compiler_Path.empty()) Build_Failed("error, unable to locate " + Compiler_Program);
  // Writes out the echoed command before the child starts, so that it appears ahead of the
  // compiler's own messages.
  Output::Flush_Buffer();
  // Interrupts stay blocked from the spawn until the slot is counted. Otherwise a signal in
  // between would leave a running child that the handler does not know of.
  Process_Services::Interrupts_Blocked blocked;
  Process_Services::Process_Id pid = Process_Services::Spawn_No_Wait(Compiler_Path, args);
  // Works out where the compiler will put the library file, since that is where Collect_One reads
  // it: "obj/" and "a.ali" give "obj/a.ali". With "-i" the path was already settled above.
  if (!In_Place_Libraries)
    full_lib_file = Object_Dir_Path.empty()
                        ? lib_file
                        : Namet::Find_Name_For_Text(Object_Dir_Path + Namet::Name_Text(lib_file));
  if (pid == Process_Services::Invalid_Pid) {
    Bad_Compilation.push_back({full_source, unit, true});
    if (Current_Mapping_Index != 0) Free_Mapping_Indexes.push_back(Current_Mapping_Index);
    return false;
  }
  Types::Internal_Check(Outstanding_Compiles < Max_Parallel_Compiles,
                        "make: too many compilations");
  // The attributes start empty because those gathered before the compilation describe the old
  // library file, if there was one.
  Running_Compilations[static_cast<size_t>(Outstanding_Compiles)] = {pid,
                                                                     full_source,
                                                                     lib_file,
                                                                     unit,
                                                                     full_lib_file,
                                                                     Osint::Empty_File_Attributes,
                                                                     Current_Mapping_Index};
  ++Outstanding_Compiles;
  return false;
}

// Runs one main to the end. Each turn starts at most one compilation, collects one if it has to
// wait, and queues the units named by the library files now ready. Slots, library tables and main
// results start afresh; the Obsoleted set and earlier failures are kept.
void Compile_Sources() {
  const int32_t n = Max_Parallel_Compiles;
  {
    Process_Services::Interrupts_Blocked blocked;
    Running_Compilations.assign(static_cast<size_t>(n), Empty_Compilation);
    Outstanding_Compiles = 0;
  }
  Good_ALI.clear();
  ALI::Reset_ALI_Tables();
  ALI::Util::Reset_Source_Records();
  Opt::Locate_Sources = true;
  Opt::All_Sources_Required = false;
  Vidorud::Queue_Push(Main_Source, Types::No_Name, Main_Index);
  Most_Recent_Stamp = Osint::Empty_Time_Stamp;
  Main_Is_Program = false;
  Most_Recent_Obj_File = First_Compiled_File = Types::No_Name;
  Check_Standard_Library =
      (Force_Named_Sources || Recompile_Readonly_Libraries) && !Compile_Given_Only;

  for (;;) {
    // An empty queue is not enough to stop, because a running compilation may still bring in new
    // units.
    if (Vidorud::Queue_Exhausted() && Outstanding_Compiles == 0) break;
    if (!Bad_Compilation.empty() && !Continue_After_Errors) {
      // The children already running are waited for before the loop ends. Their failures are
      // recorded, but their library files are not read.
      while (Outstanding_Compiles > 0) {
        Running_Compilation data;
        if (!Wait_For_Compilation(data))
          Bad_Compilation.push_back({data.Full_Source, data.Source_Unit, true});
      }
      break;
    }
    if (Start_Next_Compilation(Zql_Switches)) break;
    bool collect = true;
    // Waits when every slot is taken, or when only a running child can bring more work. With n =
    // 4, two running and sources still queued, it goes round again to start a third.
    if (Outstanding_Compiles < n) {
      collect = Good_ALI.empty() && Vidorud::Queue_Exhausted() && Outstanding_Compiles != 0;
    }
    if (collect) Collect_One();
    // Good_ALI can hold entries even when nothing was collected in this turn, so it is tested by
    // itself.
    if (collect || !Good_ALI.empty()) Queue_Good_Dependencies();
    if (Show_Progress) {
      int32_t p = Vidorud::Queue_Processed_Count(), q = Vidorud::Queue_Length();
      Output::Put_String("completed ");
      Output::Put_Int(p);
      Output::Put_String(" out of ");
      Output::Put_Int(q);
      Output::Put_String(" (");
      // Multiplies in 64 bits, since p * 100 would overflow 32 bits above 21474836, and avoids
      // dividing by an empty queue. 7 out of 12 gives 700 / 12 = 58.
      Output::Put_Int(q == 0 ? 0 : static_cast<int32_t>(int64_t{p} * 100 / q));
      Output::Put_String("%)...");
      Output::Put_Line_End();
    }
  }
  if (Opt::Verbose_Reasons) Output::Put_String_Line("End of compilation");
}

// Step 12 of the run's start: target parameters and the programs' paths.
void Settle_Run_Time() {
  try {
    Targparm::Read_Target_Parameters();
  } catch (const Types::Ada_Exception& e) {
    // Only an unrecoverable error becomes a plain build failure; any other exception passes on
    // unchanged.
    if (!e.Is(Types::Unrecoverable_Error)) throw;
    Build_Failed("*** make failed.");
  }
  Locate_Programs();
}

// A program that is not found leaves an empty path. For the compiler this is reported only when a
// compilation is about to start, so a build with nothing to compile does not need one.
void Locate_Programs() {
  Compiler_Path = Locate(Compiler_Program);
  Binder_Path = Locate(Binder_Program);
  Linker_Path = Locate(Linker_Program);
}

const std::string& Binder_Full_Path() { return Binder_Path; }
const std::string& Linker_Full_Path() { return Linker_Path; }

void Start_Run() {
  Process_Services::Install_Interrupt_Handler(On_Interrupt);
  // The steps are switched on before Initialize_Build, so that anything it changes in them stands.
  Compile_Step_Wanted = Bind_Step_Wanted = Link_Step_Wanted = true;
  Obsoleted_Reset();
  Vidorud::Before_Exit = Delete_Temp_Files;
  Initialize_Build();
}

namespace {

// The unit index of the main just taken: the one given with its file name,
// else the one of "-eI".
void Take_Main_Index() {
  // -1 means that the file name came without a unit index.
  int32_t given = Osint::Current_File_Index();
  if (given != -1) {
    Main_Index = given;
    Opt::Main_Unit_Index = given;
  } else {
    Main_Index = Opt::Main_Unit_Index;
  }
}

}  // namespace

void Settle_First_Main() {
  if (Opt::Main_Unit_Index != 0 && Osint::Command_Line_File_Count() > 1)
    Build_Failed("cannot specify several mains with a multi-unit index");
  if (Opt::Verbose_Reasons) {
    Output::Put_Line_End();
    Switch::Show_Version("VORNMAKE", "1992", Version_Info::Version_String());
  }
  // With no file named there is nothing to build, and the run ends with success. Other arguments
  // bring a hint on the error output; a bare command shows the usage.
  if (Osint::Command_Line_File_Count() == 0) {
    Settle_Run_Time();
    if (Program::Argument_Count > 1) {
      Osint::Load_Program_Name();
      std::string own(Namet::Shared_Name_Buffer.Text());
      Output::Select_Error_Output();
      Output::Put_String_Line("try \"" + own + " --help\" for more information.");
    } else if (Usage_Pending) {
      Usage_Pending = false;
      Switch::Show_Build_Usage();
    }
    Vidorud::Finish_With_Message(Osint::E_Success, "");
  }
  Main_Source = Osint::Take_Next_File();
  // Listing dependencies must not compile anything, so "-M" implies a dry run.
  if (List_Makefile_Dependencies) Dry_Run = true;
  // "-I-" is added at the end and the primary directory at the front, which is the layout
  // Compile_Command looks for when it drops the pair.
  Append_Tool_Switch("-I-", Compiler_Section, true);
  if (Opt::Primary_Dir_Lookup)
    Append_Tool_Switch("-I" + Osint::Dir_Name_With_Separator(Osint::Primary_Source_Directory()),
                       Compiler_Section, false);
  if (No_Main_Program) Append_Tool_Switch("-z", Binder_Section, true);
  // All three conditions are needed. Forcing then also lifts the refusal to compile predefined and
  // read-only library sources, as "-a" does.
  Force_Named_Sources = Force_Recompilation && Compile_Given_Only && Source_Named;
  Bad_Compilation.clear();
  Vidorud::Queue_Init(false);
  Take_Main_Index();
  Settle_Run_Time();
  if (Debug::Plain_Flag('m')) {
    Output::Put_String("Maximum number of simultaneous compilations =");
    Output::Put_Char(' ');
    Output::Put_Int(Max_Parallel_Compiles);
    Output::Put_Line_End();
  }
  // Sizes the mapping table by Max_Parallel_Compiles, so that value must be final by now.
  Prepare_Compile_Loop();
}

// Does less than Settle_First_Main: tool switches, program paths, mapping files and the Obsoleted
// set carry over, so a source compiled for an earlier main is still known as such.
void Settle_Next_Main() {
  Vidorud::Reset_Queued_Set();
  Main_Source = Osint::Take_Next_File();
  Take_Main_Index();
}

}  // namespace Make
