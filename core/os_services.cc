/*
 * Finds programs, makes path names absolute and reads the current directory, by default through
 * POSIX calls. The public functions forward to the table in Current, which starts with the
 * platform functions and can be replaced as a whole. Normalising falls back from full link
 * resolution to the longest existing directory, and then to folding the text alone.
 */
#include "core/os_services.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "core/file_services.h"
#include "core/path_list.h"

namespace OS_Services {

namespace {

// Directories can carry execute permission too, so the file type is tested as well; stat follows
// links, so a link to a program counts.
bool Is_Executable_File(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> Platform_Locate(std::string_view name) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string_view::npos) {
    std::string path(name);
    if (Is_Executable_File(path)) return path;
    return std::nullopt;
  }
  const char* env = std::getenv("PATH");
  for (std::string_view element : Path_Lists::Elements(env != nullptr ? env : "")) {
    // An empty element names the current directory.
    std::string candidate(element.empty() ? std::string_view(".") : element);
    candidate += '/';
    candidate.append(name);
    if (Is_Executable_File(candidate)) return candidate;
  }
  return std::nullopt;
}

std::optional<std::string> Platform_Current_Dir() {
  std::vector<char> buffer(4097);
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) return std::string(buffer.data());
    // ERANGE means the buffer is too small, so it is doubled and the call repeated; any other
    // error ends the search.
    if (errno != ERANGE) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
}

// The path with its symbolic links resolved, or nothing when it does not
// exist; the result in storage that the system allocates, not in a buffer
// of PATH_MAX on the stack, whose page every start would touch.
std::optional<std::string> Real_Path(const char* path) {
  char* resolved = ::realpath(path, nullptr);
  if (resolved == nullptr) return std::nullopt;
  std::string result(resolved);
  std::free(resolved);
  return result;
}

std::string Platform_Normalize(std::string_view name, std::string_view directory) {
  std::string path;
  if (!name.empty() && name[0] == '/') {
    path = name;
  } else {
    if (!directory.empty()) {
      path = directory;
    } else {
      path = Platform_Current_Dir().value_or("/");
    }
    if (path.empty() || path.back() != '/') path += '/';
    path.append(name);
  }
  // A name holding a NUL names no file: the system would resolve only the
  // part in front of it.
  if (path.find('\0') != std::string::npos) return Fold_Dot_Components(path);
  // The path goes in unfolded: after a symbolic link, ".." means the parent of the link's target,
  // which folding the text first would lose.
  if (std::optional<std::string> resolved = Real_Path(path.c_str())) return *resolved;
  // The whole path does not exist: resolve its longest existing directory
  // part and keep the rest as written.
  std::string folded = Fold_Dot_Components(path);
  // For "/a/b/c" with only "/a" existing, cut goes from 6 to 4, where "/a/b" fails, then to 2,
  // where "/a" resolves; if that links to "/x", the result is "/x/b/c". A cut of 0 ends the loop
  // before cut - 1 could wrap.
  size_t cut = folded.size();
  while ((cut = folded.rfind('/', cut - 1)) != std::string::npos && cut > 0) {
    std::string head = folded.substr(0, cut);
    if (std::optional<std::string> resolved = Real_Path(head.c_str())) {
      std::string result = std::move(*resolved);
      // The rest begins with a slash, so adding it to a resolved root would give two.
      if (result != "/")
        result += folded.substr(cut);
      else
        result = folded.substr(cut);
      return result;
    }
  }
  return folded;
}

Service_Table Current = {Platform_Locate, Platform_Normalize, Platform_Current_Dir};

}  // namespace

const Service_Table Platform_Services = {Platform_Locate, Platform_Normalize, Platform_Current_Dir};

void Initialize() { File_Services::Initialize(); }

// The table is copied, so the caller's may go away, but all three pointers must be set: the
// forwarding calls don't test them.
void Set_Services(const Service_Table& services) { Current = services; }
void Reset_Services() { Current = Platform_Services; }

std::optional<std::string> Locate_Program_On_Path(std::string_view name) {
  return Current.Locate_Program_On_Path(name);
}
std::string Normalize_Pathname(std::string_view name, std::string_view directory) {
  return Current.Normalize_Pathname(name, directory);
}
std::optional<std::string> Get_Current_Dir() { return Current.Get_Current_Dir(); }

// Empty and "." parts are dropped and ".." removes the part before it, or nothing at the root:
// "/a//./b/../c" gives "/a/c", and "/.." gives "/".
std::string Fold_Dot_Components(std::string_view path) {
  std::vector<std::string_view> parts;
  std::string_view rest = path;
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string result;
  for (std::string_view part : parts) {
    result += '/';
    result.append(part);
  }
  return result.empty() ? "/" : result;
}

void Put_Command_Directory_On_Path(std::string_view command_name) {
  size_t slash = command_name.rfind('/');
  if (slash == std::string_view::npos) return;
  // The slash is kept so that "/tool" yields "/" and not an empty name, which would stand for the
  // current directory.
  std::string dir = Normalize_Pathname(command_name.substr(0, slash + 1));
  const char* old = std::getenv("PATH");
  std::string path = dir + ":" + (old != nullptr ? old : "");
  ::setenv("PATH", path.c_str(), 1);
}

}  // namespace OS_Services
