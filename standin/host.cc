#include "standin/host.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "core/core_units.h"
#include "core/csets.h"
#include "core/debug.h"
#include "core/default_paths.h"
#include "core/file_services.h"
#include "core/fmap.h"
#include "core/namet.h"
#include "core/opt.h"
#include "core/os_services.h"
#include "core/osint.h"
#include "core/osint_files.h"
#include "core/output.h"
#include "core/process_services.h"
#include "core/sfn_scan.h"
#include "core/util.h"
#include "libinfo/checksum_scanner.h"
#include "libinfo/fname_sf.h"
#include "libinfo/fname_uf.h"
#include "libinfo/uname.h"
#include "source/scans.h"
#include "source/source_units.h"
#include "source/stringt.h"
#include "source/uintp.h"
#include "source/urealp.h"
#include "toolkit/switch_m.h"

namespace Standin_Host {

volatile sig_atomic_t Interrupted = 0;

namespace {
// The child that Run_Program waits for, 0 when none: the interrupt handler
// stops it.
volatile sig_atomic_t Running_Child = 0;
}  // namespace

void Stop_Running_Child() {
  // The host compiler driver removes its own temporaries on SIGTERM; its
  // compiler and assembler, in its group, end with it.
  if (Running_Child > 0) ::kill(-Running_Child, SIGTERM);
}

void Install_Interrupt_Handler(void (*handler)(int)) {
  ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
  Process_Services::Install_Interrupt_Handler(handler);
}

void Initialize() {
  // Only the units that a compilation uses, in unit order: the library-file
  // reader's tables and the binder's and tree's message units are left out,
  // as every start of the compiler pays for what it initialises.
  Core_Units::Initialize();
  Source_Units::Initialize();
  Uname::Initialize();
  Fname::UF::Initialize();
  ALI::Util::Initialize();
  Switch::M::Initialize();
  // The letter tables that the naming rules fold unit names with.
  Csets::Build_Character_Tables();
}

std::string File_Stamp(const std::string& path) {
  return std::string(Osint::File_Stamp_Of_Path(path).View());
}

std::string Stamp_Of_Modification_Time(int64_t modification_time) {
  return std::string(Osint::Stamp_Of_Modification_Time(modification_time).View());
}

uint32_t Source_Checksum(const std::string& path) {
  return ALI::Util::Compute_Source_Checksum(path);
}

uint32_t Text_Checksum(const std::string& text) {
  // Laid out as a loaded text is: the end-of-file character, then padding.
  std::string buffer = text;
  buffer.append(1 + ALI::Util::Text_Padding, ALI::Util::End_Of_File_Character);
  const Types::Source_Ptr first = 1;
  return ALI::Util::Compute_Text_Checksum(buffer.data(), first,
                                          first + static_cast<Types::Source_Ptr>(text.size()));
}

std::vector<std::string> Switch_Components(const std::string& switch_text) {
  std::vector<std::string> components;
  for (std::string_view c : Switch::M::Expanded_Compiler_Switches(switch_text))
    components.emplace_back(c);
  return components;
}

std::string Directory_Of(const std::string& path) {
  return std::string(Osint::Directory_Of_Text(path));
}

std::string Simple_Name(const std::string& path) {
  return std::string(Osint::Without_Directory_Text(path));
}

bool Read_File(const std::string& path, std::string& text, int64_t* modification_time) {
  int fd = File_Services::Open_For_Reading(path);
  if (fd < 0) return false;
  File_Services::File_Status st;
  if (!File_Services::Status_Of_Open(fd, st) || st.Directory) {
    File_Services::Close(fd);
    return false;
  }
  if (modification_time != nullptr) *modification_time = st.Modification_Time;
  // The size is a first guess: a file that grows meanwhile is read whole.
  text.clear();
  text.reserve(static_cast<size_t>(st.Length > 0 ? st.Length : 0) + 1);
  bool ok = File_Services::Read_Rest(fd, text);
  File_Services::Close(fd);
  if (!ok) text.clear();
  return ok;
}

std::string Locate_On_Path(const std::string& name) {
  return OS_Services::Locate_Program_On_Path(name).value_or("");
}

namespace {

// A checked copy for the option variables that own their path lists.
char* Owned_Copy(const std::string& text) { return Util::checked_strdup(text.c_str()); }

std::vector<std::string> Path_Elements(const std::string& list) {
  std::vector<std::string> out;
  Osint::Start_Path_Elements(list);
  while (auto element = Osint::Next_Path_Element())
    out.push_back(Osint::Dir_Name_With_Separator(*element));
  return out;
}

}  // namespace

std::string Select_Run_Time(const std::string& rts) {
  if (rts.empty()) return "missing path for --RTS";
  auto sources = Osint::Runtime_Dir_Of(rts, Osint::Include);
  auto objects = Osint::Runtime_Dir_Of(rts, Osint::Objects);
  if (!sources && !objects) return "RTS path not valid: missing adainclude and adalib directories";
  if (!sources) return "RTS path not valid: missing adainclude directory";
  if (!objects) return "RTS path not valid: missing adalib directory";
  std::free(Opt::Run_Time_Source_Dirs);
  std::free(Opt::Run_Time_Object_Dirs);
  Opt::Run_Time_Source_Dirs = Owned_Copy(*sources);
  Opt::Run_Time_Object_Dirs = Owned_Copy(*objects);
  Opt::No_Standard_Source_Dirs = true;
  Opt::No_Standard_Object_Dirs = true;
  return "";
}

void Set_Source_Search_Path(const std::string& source, const std::vector<std::string>& include_dirs,
                            bool no_primary_dir, bool no_standard_dirs,
                            const std::string& mapping_file) {
  Opt::Primary_Dir_Lookup = !no_primary_dir;
  if (no_standard_dirs) Opt::No_Standard_Source_Dirs = true;
  // A compilation looks for sources only: the run time's object directories
  // are neither read nor relocated.
  Opt::No_Standard_Object_Dirs = true;
  Osint::Set_Primary_Directory(Osint::Source, Directory_Of(source));
  for (const std::string& dir : include_dirs) Osint::Add_To_Source_Path(dir);
  Osint::Add_Default_Dirs();
  if (!mapping_file.empty()) Fmap::Load_Mapping_File(mapping_file);
}

std::string Find_Source(const std::string& simple_name) {
  Types::Path_Name_Id path = Osint::Source_Path_Of(Namet::Find_Name_For_Text(simple_name));
  return path == Types::No_Name ? std::string() : std::string(Namet::Name_View(path));
}

std::vector<std::string> Run_Time_Object_Dirs() {
  if (Opt::Run_Time_Object_Dirs != nullptr) return Path_Elements(Opt::Run_Time_Object_Dirs);
  // The default object directories are those of the run time that the
  // relocated prefix itself holds.
  std::string prefix = Osint::Relocate_Run_Time_Path(Default_Paths::Default_Search_Dir_Prefix());
  auto objects = Osint::Runtime_Dir_Of(prefix, Osint::Objects);
  return objects ? Path_Elements(*objects) : std::vector<std::string>{};
}

int Run_Program(const std::string& path, const std::vector<std::string>& args) {
  Process_Services::Process_Id pid;
  {
    // The handler must see the child as soon as it exists.
    Process_Services::Interrupts_Blocked blocked;
    if (Interrupted) return -1;
    Process_Services::Spawn_Options options;
    options.New_Process_Group = true;
    if (!args.empty()) options.Argv0 = args[0];
    std::vector<std::string> arguments(args.size() > 1 ? args.begin() + 1 : args.end(), args.end());
    pid = Process_Services::Spawn_No_Wait(path, arguments, options);
    if (pid == Process_Services::Invalid_Pid) return -1;
    Running_Child = pid;
  }
  Process_Services::Wait_Result r = Process_Services::Current_Runner().Wait(pid);
  Running_Child = 0;
  if (Interrupted) {
    // What the group left running was handed to this process: wait until
    // it has ended too.
    while (Process_Services::Wait_Any_Child().Outcome ==
           Process_Services::Wait_Result::Child_Ended) {
    }
    return -1;
  }
  if (r.Outcome != Process_Services::Wait_Result::Child_Ended || r.Status >= 128) return -1;
  return r.Status;
}

std::string Read_Naming_Pragmas() {
  try {
    Fname::SF::Read_Naming_Pragmas();
  } catch (const Types::Ada_Exception& e) {
    if (!e.Is(Sfn_Scan::Syntax_Error_In_Vorn_Adc)) throw;
    // "vorn.adc:<line>:<column>: <text>" as the stand-in's other messages.
    std::string message = e.Message;
    size_t at = 0;
    for (int colons = 0; colons < 3 && at != std::string::npos; ++colons)
      at = message.find(':', at == 0 && colons == 0 ? 0 : at + 1);
    if (at == std::string::npos) return "vorn.adc:1:1: error: " + message;
    size_t text = at + 1 < message.size() && message[at + 1] == ' ' ? at + 2 : at + 1;
    return message.substr(0, at) + ": error: " + message.substr(text);
  }
  return "";
}

std::string Unit_File_Name(const std::string& unit, char kind, bool subunit) {
  Types::Unit_Name_Id name = Namet::Find_Name_For_Text(unit + '%' + kind);
  return std::string(
      Namet::Name_View(Fname::UF::Unit_File_Name_With_Mapping(name, subunit, false)));
}

int Explicit_Unit_Index(const std::string& unit, char kind) {
  return Fname::UF::Explicit_Unit_Index(Namet::Find_Name_For_Text(unit + '%' + kind));
}

std::string Library_File_Name(const std::string& source, int unit_index) {
  return std::string(
      Namet::Name_View(Osint::Library_File_Of(Namet::Find_Name_For_Text(source), unit_index)));
}

}  // namespace Standin_Host
