#include "core/file_services.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace File_Services {

namespace {

void Fill(const struct stat& st, File_Status& status) {
  status.Regular = S_ISREG(st.st_mode);
  status.Directory = S_ISDIR(st.st_mode);
  status.Block_Device = S_ISBLK(st.st_mode);
  status.Symbolic_Link = S_ISLNK(st.st_mode);
  status.Length = st.st_size;
  status.Modification_Time = st.st_mtime;
  status.Permissions = static_cast<int>(st.st_mode & 07777);
  status.Modification_Nanoseconds = st.st_mtim.tv_nsec;
  status.Device = st.st_dev;
  status.Inode = st.st_ino;
}

// The process's file-creation mask; -1 until read.
constinit int Creation_Mask = -1;

mode_t Read_Creation_Mask() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// The platform's writes and reads: all of LENGTH, retrying interrupted and
// partial transfers.
bool Write_All(int fd, const char* data, size_t length) {
  while (length > 0) {
    ssize_t n = ::write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

bool Read_Up_To(int fd, char* into, int64_t length, int64_t& got) {
  got = 0;
  while (got < length) {
    ssize_t n = ::read(fd, into + got, static_cast<size_t>(length - got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += n;
  }
  return true;
}

int Create_File_Beside(const std::string& path, int mode, std::string& temporary) {
  size_t slash = path.rfind('/');
  temporary.assign(slash == std::string::npos ? std::string() : path.substr(0, slash + 1));
  temporary += ".vorn-XXXXXX";
  int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  if (Creation_Mask < 0) Creation_Mask = static_cast<int>(Read_Creation_Mask());
  if (::fchmod(fd, static_cast<mode_t>(mode) & ~static_cast<mode_t>(Creation_Mask)) != 0) {
    int error = errno;
    ::close(fd);
    ::unlink(temporary.c_str());
    errno = error;
    return -1;
  }
  return fd;
}

// --- Writable by its status alone.
//
// A library file is asked whether it may be written before it is read, and
// on a build with nothing to do that question would be one system call in
// seven.  Its status answers it, exactly as access (W_OK) would, for the
// usual case: a regular file that the process's real user owns with the
// owner's write bit set.  For the owner the permission bits decide and ACLs
// do not count; what else could still refuse the write is checked as well:
// an immutable file, a user or group that the mount does not map (shown as
// the overflow ids), a read-only mount, a file system that checks
// permissions its own way (only ext2/3/4, XFS and tmpfs are trusted), and a
// security module that checks each access (SELinux, Smack, or any module
// the kernel lists that is not known to leave access alone).  Whenever one
// of these cannot be told, the status shows nothing and access () is asked.

// What holds for the whole process, worked out on first need.
struct Process_Facts {
  bool Known = false;
  bool Usable = false;  // the owner's bits may be trusted at all
  uid_t Real_User = 0;
  unsigned long Overflow_Group = 0;
};
constinit Process_Facts Facts;

// The mounts seen so far, by the id that the status gives.
struct Mount_Fact {
  uint64_t Id;
  bool Trusted;  // writable, and of a file system that checks the bits alone
};
constinit std::vector<Mount_Fact> Mounts;

// The text of a small file of the kernel's, "" when it cannot be read;
// Error receives the errno of a failure.
std::string Kernel_Text(const char* path, int& error) {
  error = 0;
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return "";
  }
  char text[512];
  ssize_t got = ::read(fd, text, sizeof text - 1);
  if (got < 0) error = errno;
  ::close(fd);
  return got > 0 ? std::string(text, static_cast<size_t>(got)) : "";
}

// True unless a security module may refuse a write that the bits allow.
bool Security_Modules_Leave_Access_Alone() {
  int error;
  // The modules the kernel lists, when its security file system shows them.
  std::string list = Kernel_Text("/sys/kernel/security/lsm", error);
  if (error == 0) {
    static constexpr std::string_view Harmless[] = {
        "capability", "lockdown",  "yama", "landlock", "apparmor",
        "loadpin",    "safesetid", "ima",  "evm",      "integrity"};
    size_t start = 0;
    while (start < list.size()) {
      size_t end = list.find_first_of(",\n", start);
      if (end == std::string::npos) end = list.size();
      std::string_view name(list.data() + start, end - start);
      if (!name.empty() &&
          std::find(std::begin(Harmless), std::end(Harmless), name) == std::end(Harmless))
        return false;
      start = end + 1;
    }
  }
  // The process's attributes come from the one module of SELinux, Smack and
  // AppArmor that may be at work (they exclude each other): from none, or
  // from AppArmor, which leaves access alone.
  std::string current = Kernel_Text("/proc/self/attr/current", error);
  if (error == EINVAL) return true;
  if (error != 0) return false;  // no process file system: nothing can be told
  int apparmor_error;
  std::string apparmor = Kernel_Text("/proc/self/attr/apparmor/current", apparmor_error);
  return apparmor_error == 0 && apparmor == current;
}

const Process_Facts& The_Process_Facts() {
  if (!Facts.Known) {
    Facts.Known = true;
    Facts.Real_User = ::getuid();
    int error;
    std::string overflow = Kernel_Text("/proc/sys/kernel/overflowgid", error);
    char* end = nullptr;
    Facts.Overflow_Group = std::strtoul(overflow.c_str(), &end, 10);
    Facts.Usable = error == 0 && end != overflow.c_str() && Security_Modules_Leave_Access_Alone();
  }
  return Facts;
}

bool Mount_Trusted(uint64_t id, const std::string& path) {
  for (const Mount_Fact& m : Mounts)
    if (m.Id == id) return m.Trusted;
  constexpr unsigned long Ext_Magic = 0xEF53, Xfs_Magic = 0x58465342, Tmpfs_Magic = 0x01021994;
  struct statfs fs;
  struct statx again;
  bool trusted = ::statfs(path.c_str(), &fs) == 0 && (fs.f_flags & ST_RDONLY) == 0 &&
                 (static_cast<unsigned long>(fs.f_type) == Ext_Magic ||
                  static_cast<unsigned long>(fs.f_type) == Xfs_Magic ||
                  static_cast<unsigned long>(fs.f_type) == Tmpfs_Magic);
  // The path must still lead to that mount for its answer to hold.
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_MNT_ID, &again) != 0 ||
      (again.stx_mask & STATX_MNT_ID) == 0 || again.stx_mnt_id != id)
    return false;
  Mounts.push_back({id, trusted});
  return trusted;
}

bool Surely_Writable(const struct statx& st, const std::string& path) {
  constexpr unsigned Needed = STATX_TYPE | STATX_MODE | STATX_UID | STATX_GID | STATX_MNT_ID;
  if ((st.stx_mask & Needed) != Needed || !S_ISREG(st.stx_mode) || (st.stx_mode & S_IWUSR) == 0)
    return false;
  if ((st.stx_attributes_mask & STATX_ATTR_IMMUTABLE) == 0 ||
      (st.stx_attributes & STATX_ATTR_IMMUTABLE) != 0)
    return false;
  const Process_Facts& facts = The_Process_Facts();
  if (!facts.Usable || st.stx_uid != facts.Real_User || st.stx_gid == facts.Overflow_Group)
    return false;
  return Mount_Trusted(st.stx_mnt_id, path);
}

}  // namespace

bool Query_Status(const std::string& path, struct statx& st) {
  return ::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_MNT_ID, &st) == 0;
}

void Status_From_Query(const struct statx& st, const std::string& path, File_Status& status) {
  status.Regular = S_ISREG(st.stx_mode);
  status.Directory = S_ISDIR(st.stx_mode);
  status.Symbolic_Link = S_ISLNK(st.stx_mode);
  status.Block_Device = S_ISBLK(st.stx_mode);
  status.Length = static_cast<int64_t>(st.stx_size);
  status.Modification_Time = st.stx_mtime.tv_sec;
  status.Permissions = static_cast<int>(st.stx_mode & 07777);
  status.Modification_Nanoseconds = st.stx_mtime.tv_nsec;
  status.Device = makedev(st.stx_dev_major, st.stx_dev_minor);
  status.Inode = st.stx_ino;
  status.Surely_Writable = Surely_Writable(st, path);
}

namespace {

class Platform : public File_System {
 public:
  int Open_For_Reading(const std::string& path, Read_Kind kind) override {
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK |
                                    (kind == Read_Kind::No_Links ? O_NOFOLLOW : 0));
  }
  bool Status_Of(const std::string& path, File_Status& status) override {
    struct statx st;
    if (!Query_Status(path, st)) return false;
    Status_From_Query(st, path, status);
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
    return Read_Up_To(fd, into, length, got);
  }
  bool Read_From_Start(int fd, char* into, int64_t length, int64_t& got) override {
    got = 0;
    ssize_t n;
    do {
      n = ::pread(fd, into, static_cast<size_t>(length), 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return false;
    got = n;
    return true;
  }
  bool Write(int fd, const char* data, size_t length) override {
    errno = 0;
    if (Write_All(fd, data, length)) return true;
    if (errno == 0) errno = ENOSPC;  // a write that made no progress
    return false;
  }
  int Create_Beside(const std::string& path, int mode, std::string& temporary) override {
    return Create_File_Beside(path, mode, temporary);
  }
  bool Close(int fd) override { return ::close(fd) == 0; }
  bool Rename(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str()) == 0;
  }
  bool Remove(const std::string& path) override { return ::unlink(path.c_str()) == 0; }
  int Open_For_Writing(const std::string& path, Write_Kind kind, int mode) override {
    int flags = O_WRONLY | O_CLOEXEC;
    switch (kind) {
      case Write_Kind::Truncate:
        flags |= O_TRUNC;
        break;
      case Write_Kind::Append:
        flags |= O_APPEND | O_CREAT;
        break;
      case Write_Kind::Create_Exclusive:
        flags = O_RDWR | O_CLOEXEC | O_CREAT | O_EXCL | O_NOFOLLOW;
        break;
    }
    return ::open(path.c_str(), flags, static_cast<mode_t>(mode));
  }
  int Create_Unique(std::string& pattern, int suffix_length) override {
    return ::mkostemps(pattern.data(), suffix_length, O_CLOEXEC);
  }
  bool Rewind(int fd) override { return ::lseek(fd, 0, SEEK_SET) == 0; }
  bool Set_Permissions(int fd, int mode) override {
    return ::fchmod(fd, static_cast<mode_t>(mode)) == 0;
  }
  bool Set_Modification_Time(const std::string& path, int64_t seconds,
                             int64_t nanoseconds) override {
    struct timespec times[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
    if (seconds >= 0) times[1] = {static_cast<time_t>(seconds), static_cast<long>(nanoseconds)};
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
  }
  bool Make_Directory(const std::string& path, int mode) override {
    return ::mkdir(path.c_str(), static_cast<mode_t>(mode)) == 0;
  }
  bool Remove_Directory(const std::string& path) override { return ::rmdir(path.c_str()) == 0; }
  bool List_Directory(const std::string& path, std::vector<std::string>& names) override {
    names.clear();
    DIR* d = ::opendir(path.c_str());
    if (d == nullptr) return false;
    while (const dirent* e = ::readdir(d)) {
      std::string_view name = e->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(d);
    return true;
  }
  bool Real_Path(const std::string& path, std::string& resolved) override {
    // In storage that the system allocates, not in a buffer of PATH_MAX on
    // the stack, whose page every start would touch.
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) return false;
    resolved = real;
    std::free(real);
    return true;
  }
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

void Initialize() { Creation_Mask = static_cast<int>(Read_Creation_Mask()); }

File_System& Platform_File_System() {
  // Made on first use, never destroyed: no work in global constructors.
  if (The_Platform == nullptr) The_Platform = new Platform;
  return *The_Platform;
}

File_System& Current() { return Installed != nullptr ? *Installed : Platform_File_System(); }
void Set_File_System(File_System* file_system) {
  // The descriptors that wait belong to the file system being replaced.
  Close_Waiting_Descriptors();
  Installed = file_system;
}

// A name holding a NUL names no file (the system would take only the part
// in front of it): the operations on names refuse it.
int Open_For_Reading(const std::string& path, Read_Kind kind) {
  if (Has_Nul(path)) {
    errno = ENOENT;
    return -1;
  }
  return Current().Open_For_Reading(path, kind);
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
bool Read_From_Start(int fd, char* into, int64_t length, int64_t& got) {
  return Current().Read_From_Start(fd, into, length, got);
}
bool File_System::Read_From_Start(int, char*, int64_t, int64_t& got) {
  got = 0;
  errno = ENOTSUP;
  return false;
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
bool Rename(const std::string& from, const std::string& to) {
  return !Has_Nul(from) && !Has_Nul(to) && Current().Rename(from, to);
}
bool Remove(const std::string& path) { return !Has_Nul(path) && Current().Remove(path); }
int Open_For_Writing(const std::string& path, Write_Kind kind, int mode) {
  if (Has_Nul(path)) {
    errno = ENOENT;
    return -1;
  }
  return Current().Open_For_Writing(path, kind, mode);
}
int Create_Unique(std::string& pattern, int suffix_length) {
  return Current().Create_Unique(pattern, suffix_length);
}
bool Rewind(int fd) { return Current().Rewind(fd); }
bool Set_Permissions(int fd, int mode) { return Current().Set_Permissions(fd, mode); }
bool Set_Modification_Time(const std::string& path, int64_t seconds, int64_t nanoseconds) {
  return !Has_Nul(path) && Current().Set_Modification_Time(path, seconds, nanoseconds);
}
bool Make_Directory(const std::string& path, int mode) {
  return !Has_Nul(path) && Current().Make_Directory(path, mode);
}
bool Remove_Directory(const std::string& path) {
  return !Has_Nul(path) && Current().Remove_Directory(path);
}
bool List_Directory(const std::string& path, std::vector<std::string>& names) {
  names.clear();
  return !Has_Nul(path) && Current().List_Directory(path, names);
}
bool Real_Path(const std::string& path, std::string& resolved) {
  return !Has_Nul(path) && Current().Real_Path(path, resolved);
}

bool Is_Regular_File(const std::string& path) {
  File_Status status;
  return Status_Of(path, status) && status.Regular;
}
bool Is_Directory(const std::string& path) {
  File_Status status;
  return Status_Of(path, status) && status.Directory;
}
bool Exists(const std::string& path) {
  File_Status status;
  return Link_Status_Of(path, status);
}
bool Same_File(const std::string& a, const std::string& b) {
  File_Status sa, sb;
  return Status_Of(a, sa) && Status_Of(b, sb) && sa.Device == sb.Device && sa.Inode == sb.Inode;
}

bool Read_Rest(int fd, std::string& text) {
  char chunk[8192];
  for (;;) {
    int64_t got = 0;
    if (!Read(fd, chunk, sizeof chunk, got)) return false;
    text.append(chunk, static_cast<size_t>(got));
    if (got < static_cast<int64_t>(sizeof chunk)) return true;
  }
}

namespace {

bool Read_Whole(const std::string& path, std::string& text, bool regular_only) {
  text.clear();
  int fd = Open_For_Reading(path);
  if (fd < 0) return false;
  File_Status status;
  bool ok = Status_Of_Open(fd, status) && !status.Directory && (status.Regular || !regular_only);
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

}  // namespace

bool Read_Whole_File(const std::string& path, std::string& text) {
  return Read_Whole(path, text, false);
}
bool Read_Whole_Regular_File(const std::string& path, std::string& text) {
  return Read_Whole(path, text, true);
}

}  // namespace File_Services
