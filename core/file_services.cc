#include "core/file_services.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "core/os_services.h"

namespace File_Services {

namespace {

void Fill(const struct stat& st, File_Status& status) {
  status.Regular = S_ISREG(st.st_mode);
  status.Directory = S_ISDIR(st.st_mode);
  status.Symbolic_Link = S_ISLNK(st.st_mode);
  status.Length = st.st_size;
  status.Modification_Time = st.st_mtime;
  status.Permissions = static_cast<int>(st.st_mode & 07777);
}

class Platform : public File_System {
 public:
  int Open_For_Reading(const std::string& path) override {
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  }
  bool Status_Of(const std::string& path, File_Status& status) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    Fill(st, status);
    return true;
  }
  bool Link_Status_Of(const std::string& path, File_Status& status) override {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return false;
    Fill(st, status);
    return true;
  }
  bool Status_Of_Open(int fd, File_Status& status) override {
    struct stat st;
    if (::fstat(fd, &st) != 0) return false;
    Fill(st, status);
    return true;
  }
  bool Accessible(const std::string& path, int mode) override {
    return ::access(path.c_str(), mode) == 0;
  }
  bool Read(int fd, char* into, int64_t length, int64_t& got) override {
    return OS_Services::Read_Up_To(fd, into, length, got);
  }
  bool Write(int fd, const char* data, size_t length) override {
    errno = 0;
    if (OS_Services::Write_All(fd, data, length)) return true;
    if (errno == 0) errno = ENOSPC;  // a write that made no progress
    return false;
  }
  int Create_Beside(const std::string& path, int mode, std::string& temporary) override {
    return OS_Services::Create_File_Beside(path, mode, temporary);
  }
  bool Close(int fd) override { return ::close(fd) == 0; }
  bool Rename(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str()) == 0;
  }
  bool Remove(const std::string& path) override { return ::unlink(path.c_str()) == 0; }
};

constinit Platform* The_Platform = nullptr;
constinit File_System* Installed = nullptr;

bool Has_Nul(const std::string& path) { return path.find('\0') != std::string::npos; }

// The descriptors that wait to be closed, and how many may wait: a small
// share of the descriptor limit, so that waiting ones never make an open
// fail (0 until worked out, -1 when none may wait).
constinit std::vector<int> Waiting;
constinit int Waiting_Limit = 0;

int Limit_Of_Waiting() {
  if (Waiting_Limit == 0) {
    struct rlimit limit;
    Waiting_Limit = -1;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur >= 256)
      Waiting_Limit = limit.rlim_cur == RLIM_INFINITY
                          ? 64
                          : static_cast<int>(std::min<rlim_t>(64, limit.rlim_cur / 16));
  }
  return Waiting_Limit;
}

}  // namespace

File_System& Platform_File_System() {
  // Made on first use, never destroyed: no work in global constructors.
  if (The_Platform == nullptr) The_Platform = new Platform;
  return *The_Platform;
}

File_System& Current() { return Installed != nullptr ? *Installed : Platform_File_System(); }
void Set_File_System(File_System* file_system) { Installed = file_system; }

// A name holding a NUL names no file (the system would take only the part
// in front of it): the operations on names refuse it.
int Open_For_Reading(const std::string& path) {
  if (Has_Nul(path)) {
    errno = ENOENT;
    return -1;
  }
  return Current().Open_For_Reading(path);
}
bool Status_Of(const std::string& path, File_Status& status) {
  return !Has_Nul(path) && Current().Status_Of(path, status);
}
bool Link_Status_Of(const std::string& path, File_Status& status) {
  return !Has_Nul(path) && Current().Link_Status_Of(path, status);
}
bool Status_Of_Open(int fd, File_Status& status) { return Current().Status_Of_Open(fd, status); }
bool Accessible(const std::string& path, int mode) {
  return !Has_Nul(path) && Current().Accessible(path, mode);
}
bool Read(int fd, char* into, int64_t length, int64_t& got) {
  return Current().Read(fd, into, length, got);
}
bool Write(int fd, const char* data, size_t length) { return Current().Write(fd, data, length); }
int Create_Beside(const std::string& path, int mode, std::string& temporary) {
  return Current().Create_Beside(path, mode, temporary);
}
bool Close(int fd) { return Current().Close(fd); }

void Close_After_Reading(int fd) {
  if (Installed != nullptr || Limit_Of_Waiting() < 0) {
    Close(fd);
    return;
  }
  Waiting.push_back(fd);
  if (static_cast<int>(Waiting.size()) >= Waiting_Limit) Close_Waiting_Descriptors();
}

void Close_Waiting_Descriptors() {
  std::sort(Waiting.begin(), Waiting.end());
  size_t first = 0;
  while (first < Waiting.size()) {
    size_t last = first;
    while (last + 1 < Waiting.size() && Waiting[last + 1] == Waiting[last] + 1) ++last;
    if (last == first || ::close_range(static_cast<unsigned>(Waiting[first]),
                                       static_cast<unsigned>(Waiting[last]), 0) != 0) {
      for (size_t i = first; i <= last; ++i) ::close(Waiting[i]);
    }
    first = last + 1;
  }
  Waiting.clear();
}
bool Rename(const std::string& from, const std::string& to) { return Current().Rename(from, to); }
bool Remove(const std::string& path) { return Current().Remove(path); }

bool Read_Whole_File(const std::string& path, std::string& text) {
  text.clear();
  int fd = Open_For_Reading(path);
  if (fd < 0) return false;
  File_Status status;
  bool ok = Status_Of_Open(fd, status) && !status.Directory;
  if (ok) {
    // What the status promises, then whatever more the file holds by now.
    int64_t expected = status.Regular && status.Length > 0 ? status.Length : 0;
    int64_t total = 0;
    int64_t chunk = expected > 0 ? expected : 8192;
    for (;;) {
      text.resize(static_cast<size_t>(total + chunk));
      int64_t got = 0;
      if (!Read(fd, text.data() + total, chunk, got)) {
        ok = false;
        break;
      }
      total += got;
      if (got < chunk) break;
      chunk = 8192;
    }
    text.resize(static_cast<size_t>(total));
    if (total < expected) ok = false;
  }
  Close(fd);
  if (!ok) text.clear();
  return ok;
}

Write_Outcome Write_Whole_File(const std::string& path, std::string_view text, int mode) {
  Write_Outcome outcome;
  int fd = Create_Beside(path, mode, outcome.Temporary);
  if (fd < 0) {
    outcome.Stage = Write_Outcome::Create_Failed;
    outcome.Error = errno;
    return outcome;
  }
  auto failed = [&](Write_Outcome::Stage_Kind stage) {
    outcome.Stage = stage;
    outcome.Error = errno != 0 ? errno : ENOSPC;
    Remove(outcome.Temporary);
    errno = outcome.Error;
    return outcome;
  };
  errno = 0;
  if (!Write(fd, text.data(), text.size())) {
    int error = errno;
    Close(fd);
    errno = error;
    return failed(Write_Outcome::Write_Failed);
  }
  errno = 0;
  if (!Close(fd)) return failed(Write_Outcome::Close_Failed);
  errno = 0;
  if (!Rename(outcome.Temporary, path)) return failed(Write_Outcome::Rename_Failed);
  return outcome;
}

}  // namespace File_Services
