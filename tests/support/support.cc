/*
 * Gives tests real files, environment settings and child processes to work on, straight through
 * POSIX calls and /proc. Make_Temp_Dir supplies the root a Temp_Dir holds, and its destructor
 * hands that root to Remove_Tree. Write_File first makes the missing directories with Make_Dirs.
 * The queries about processes go through Read_File, so they have to cope with the text "<missing>"
 * when a process is gone. Failures to create or write go to GoogleTest as test failures, while
 * removals and directory making pass over errors in silence.
 */
#include "tests/support/support.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "core/csets.h"
#include "core/debug.h"
#include "core/namet.h"
#include "core/opt.h"
#include "core/osint_files.h"
#include "core/output.h"

namespace Test_Support {

std::string Make_Temp_Dir(std::string_view prefix, std::string_view base) {
  std::string pattern = std::string(base) + "/" + std::string(prefix) + "-XXXXXX";
  // mkdtemp writes the chosen letters over the X's in place, so the pattern must be a writable
  // string and then holds the final name.
  if (::mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "no temporary directory " << pattern << ": " << std::strerror(errno);
    return {};
  }
  return pattern;
}

std::string Temp_Base() {
  const char* tmp = std::getenv("TMPDIR");
  // An unset, empty or relative TMPDIR falls back to /tmp.
  return tmp != nullptr && *tmp == '/' ? tmp : "/tmp";
}

Temp_Dir::Temp_Dir(std::string_view prefix) : Root(Make_Temp_Dir(prefix)) {}

Temp_Dir::~Temp_Dir() {
  if (!Root.empty()) Remove_Tree(Root);
}

std::string Temp_Dir::operator/(std::string_view name) const {
  return Root + "/" + std::string(name);
}

void Remove_Tree(const std::string& root) {
  struct stat st;
  // lstat sees a link itself, so a link to a directory is unlinked below and its target is never
  // entered.
  if (::lstat(root.c_str(), &st) != 0) return;
  if (!S_ISDIR(st.st_mode)) {
    ::unlink(root.c_str());
    return;
  }
  // A directory a test made read-only is opened up first, so that its
  // entries can go for a user other than root too.
  ::chmod(root.c_str(), (st.st_mode & 07777) | S_IRWXU);
  if (DIR* d = ::opendir(root.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") Remove_Tree(root + "/" + name);
    }
    ::closedir(d);
  }
  ::rmdir(root.c_str());
}

void Make_Dirs(const std::string& path) {
  // Starting at 1 skips the leading slash: "/a/b" makes "/a", then "/a/b". The result of mkdir is
  // ignored because a parent that exists makes it fail.
  for (size_t i = 1; i <= path.size(); ++i)
    if (i == path.size() || path[i] == '/') ::mkdir(path.substr(0, i).c_str(), 0777);
}

std::string Write_File(const std::string& path, std::string_view text) {
  const std::string_view directory = Osint::Directory_Of_Text(path);
  // The last character, the separator, is cut off; a directory text of one character or none
  // leaves nothing to make.
  if (directory.size() > 1) Make_Dirs(std::string(directory.substr(0, directory.size() - 1)));
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) {
    ADD_FAILURE() << "cannot create " << path << ": " << std::strerror(errno);
    return path;
  }
  size_t done = 0;
  // write may take fewer bytes than asked, so the loop goes on from what is done.
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ADD_FAILURE() << "cannot write " << path << ": " << std::strerror(errno);
      break;
    }
    done += static_cast<size_t>(n);
  }
  // Some file systems report a failed write at close.
  if (::close(fd) != 0) ADD_FAILURE() << "cannot close " << path << ": " << std::strerror(errno);
  return path;
}

namespace {
// The whole file into TEXT; false when it cannot be opened.
bool Read_Whole(const std::string& path, std::string& text) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char chunk[8192];
  // Reads until nothing more comes instead of asking for the size, since files under /proc report
  // a size of zero.
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(chunk, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}
}  // namespace

std::string Read_File(const std::string& path) {
  std::string text;
  return Read_Whole(path, text) ? text : "<missing>";
}

std::string Read_File_Or_Empty(const std::string& path) {
  std::string text;
  Read_Whole(path, text);
  return text;
}

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

void Set_Mtime(const std::string& path, time_t when) {
  struct timespec times[2] = {{when, 0}, {when, 0}};
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

time_t Utc(int year, int month, int day, int hour, int minute, int second) {
  struct tm t = {};
  // struct tm counts years from 1900 and months from 0: March 2024 is 124 and 2.
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  // timegm takes the fields as UTC, where mktime would apply the local time zone.
  return ::timegm(&t);
}

void Env_Guard::Set(const std::string& name, const std::optional<std::string>& value) {
  // The first Set of a name saves the value, so after several Sets the destructor still restores
  // what the test found; nullopt records that it was unset.
  if (Saved.find(name) == Saved.end()) {
    const char* old = std::getenv(name.c_str());
    Saved[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
  }
  if (value)
    ::setenv(name.c_str(), value->c_str(), 1);
  else
    ::unsetenv(name.c_str());
}

Env_Guard::~Env_Guard() {
  for (const auto& [name, value] : Saved) {
    if (value)
      ::setenv(name.c_str(), value->c_str(), 1);
    else
      ::unsetenv(name.c_str());
  }
}

bool File_Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

void Start_Basic_Units() {
  Opt::Initialize();
  Debug::Initialize();
  Output::Initialize();
  Csets::Initialize();
  Csets::Build_Character_Tables();
  Namet::Initialize();
}

bool Catches_Signal(int pid, int signal) {
  std::string status = Read_File("/proc/" + std::to_string(pid) + "/status");
  // The newline ties the match to the start of a line; the 8 added below is the length of this
  // text.
  size_t at = status.find("\nSigCgt:");
  if (at == std::string::npos) return false;
  unsigned long long caught = std::strtoull(status.c_str() + at + 8, nullptr, 16);
  // Bit N-1 stands for signal N: signal 15 is bit 14, mask 4000 in hexadecimal. SIGNAL must be at
  // least 1.
  return (caught >> (signal - 1) & 1) != 0;
}

std::vector<int> Children_Of(int pid) {
  std::vector<int> children;
  const std::string id = std::to_string(pid);
  // "<missing>" does not parse as a number, so a process that is gone has no children.
  std::istringstream in(Read_File("/proc/" + id + "/task/" + id + "/children"));
  for (int child; in >> child;) children.push_back(child);
  return children;
}

std::string Command_Of(int pid) {
  std::string name = Read_File("/proc/" + std::to_string(pid) + "/comm");
  if (name == "<missing>") return "";
  if (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

bool Wait_Until(const std::function<bool()>& condition, int timeout_ms) {
  // The condition is tested before the first sleep and again at the limit, so a timeout of 0 still
  // tests once. Time spent inside the condition is not counted.
  for (int waited = 0;; waited += 10) {
    if (condition()) return true;
    if (waited >= timeout_ms) return false;
    ::usleep(10'000);
  }
}

void Move_Stamp(const std::string& path, int seconds) {
  struct stat st;
  // A failed ASSERT returns from this function alone; the calling test runs on, marked as failed.
  ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
  // Whole seconds are added, so the nanoseconds of both stamps stay as they were.
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  times[0].tv_sec += seconds;
  times[1].tv_sec += seconds;
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

}  // namespace Test_Support
