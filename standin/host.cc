#include "standin/host.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/debug.h"
#include "core/namet.h"
#include "core/opt.h"
#include "core/osint_search.h"
#include "libinfo/checksum_scanner.h"
#include "source/scans.h"
#include "source/stringt.h"
#include "source/uintp.h"
#include "source/urealp.h"
#include "tree/tree_messages.h"

namespace Standin_Host {

volatile int Interrupted = 0;

void Initialize() {
  Opt::Initialize();
  Debug::Initialize();
  Namet::Initialize();
  Stringt::Initialize();
  Stringt::Reset_String_Tables();
  Uintp::Initialize();
  Uintp::Reset_Uint_Tables();
  Urealp::Initialize();
  Scans::Initialize();
  Tree_Messages::Initialize();
  ALI::Util::Initialize();
  Osint::Initialize_Search();
}

std::string File_Stamp(const std::string& path) {
  return std::string(Osint::File_Stamp_Of_Path(path).View());
}

uint32_t Source_Checksum(const std::string& path) { return ALI::Util::Compute_Source_Checksum(path); }

// Provisional: the switch normalisation unit.  One component per switch,
// the switch itself.
std::vector<std::string> Switch_Components(const std::string& switch_text) {
  if (switch_text.size() < 2 || switch_text[0] != '-') return {};
  return {switch_text};
}

bool Is_Directory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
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
  if (name.find('/') != std::string::npos) return ::access(name.c_str(), X_OK) == 0 ? name : "";
  const char* path = std::getenv("PATH");
  std::string list = path ? path : "";
  size_t start = 0;
  for (;;) {
    size_t colon = list.find(':', start);
    std::string dir = list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    if (dir.empty()) dir = ".";
    std::string candidate = dir + "/" + name;
    if (Is_Regular_File(candidate) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return "";
}

namespace {

std::string With_Slash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

// The root that an executable's path implies: everything up to the last
// "bin/" or "lib/" component (letter case ignored).
std::string Installation_Prefix_Of(const std::string& exec_path) {
  char resolved[PATH_MAX];
  if (!::realpath(exec_path.c_str(), resolved)) return "";
  std::string p = resolved;
  for (size_t j = p.size(); j-- > 0;) {
    if (p[j] != '/' || j + 5 >= p.size()) continue;
    std::string three = p.substr(j + 1, 3);
    for (char& c : three) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (three == "lib" || three == "bin") return p.substr(0, j + 1);
  }
  return "";
}

// Provisional: the OS interface's relocation of the configured run-time
// prefix "/usr/lib/zql/mipsel-linux-qob/14/".
std::string Runtime_Prefix(const std::string& own_path) {
  std::string root;
  if (const char* r = std::getenv("PLMQ_ROOT"); r && *r) {
    root = With_Slash(r);
  } else {
    std::string exec = own_path.find('/') != std::string::npos ? own_path : Locate_On_Path(own_path);
    if (!exec.empty()) root = Installation_Prefix_Of(exec);
  }
  if (root.empty()) root = "/usr/";
  if (const char* z = std::getenv("ZQL_ROOT"); z && *z) root = With_Slash(z);
  return root + "lib/zql/mipsel-linux-qob/14/";
}

}  // namespace

// Provisional: the OS interface's Runtime_Dir_Of and default directories.
Runtime_Dirs Find_Runtime(const std::string& own_path, const std::string& rts) {
  Runtime_Dirs dirs;
  std::string prefix = Runtime_Prefix(own_path);
  std::vector<std::string> bases;
  if (rts.empty()) {
    bases.push_back(prefix);
  } else if (rts[0] == '/') {
    bases.push_back(With_Slash(rts));
  } else {
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd)) bases.push_back(With_Slash(cwd) + With_Slash(rts));
    bases.push_back(prefix + With_Slash(rts));
    bases.push_back(prefix + "rts-" + With_Slash(rts));
  }
  for (const std::string& base : bases) {
    if (dirs.Include.empty() && Is_Directory(base + "adainclude")) dirs.Include = base + "adainclude/";
    if (dirs.Objects.empty() && Is_Directory(base + "adalib")) dirs.Objects = base + "adalib/";
  }
  return dirs;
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
