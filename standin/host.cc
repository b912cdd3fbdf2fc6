#include "standin/host.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/debug.h"
#include "core/default_paths.h"
#include "core/fmap.h"
#include "core/namet.h"
#include "core/opt.h"
#include "core/os_services.h"
#include "core/osint.h"
#include "core/output.h"
#include "core/util.h"
#include "libinfo/checksum_scanner.h"
#include "make/switch_m.h"
#include "source/scans.h"
#include "source/stringt.h"
#include "source/uintp.h"
#include "source/urealp.h"
#include "tree/tree_messages.h"
#include "core/core_units.h"
#include "source/source_units.h"
#include "libinfo/libinfo_units.h"

namespace Standin_Host {

volatile int Interrupted = 0;

void Initialize() {
  Core_Units::Initialize();
  Source_Units::Initialize();
  Tree_Messages::Initialize();
  Libinfo_Units::Initialize();
  Switch::M::Initialize();
}

std::string File_Stamp(const std::string& path) {
  return std::string(Osint::File_Stamp_Of_Path(path).View());
}

uint32_t Source_Checksum(const std::string& path) { return ALI::Util::Compute_Source_Checksum(path); }

std::vector<std::string> Switch_Components(const std::string& switch_text) {
  std::vector<std::string> components;
  for (std::string_view c : Switch::M::Expanded_Compiler_Switches(switch_text)) components.emplace_back(c);
  return components;
}

bool Is_Regular_File(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string Directory_Of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string Simple_Name(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool Read_File(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream s;
  s << in.rdbuf();
  text = s.str();
  return !in.bad();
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
  while (auto element = Osint::Next_Path_Element()) out.push_back(Osint::Dir_Name_With_Separator(*element));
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

int Run_Program(const std::string& path, const std::vector<std::string>& args, int stdout_fd) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    ::signal(SIGINT, SIG_DFL);
    if (stdout_fd >= 0) ::dup2(stdout_fd, 1);
    ::execv(path.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  for (;;) {
    pid_t r = ::waitpid(pid, &status, 0);
    if (r == pid) break;
    if (r < 0 && errno == EINTR) {
      if (Interrupted) ::kill(pid, SIGKILL);
      continue;
    }
    return -1;
  }
  if (!WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace Standin_Host
