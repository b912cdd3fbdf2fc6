// A file system for tests that works on the real files but stages the
// failures a test run as root cannot make: a file that cannot be read or
// written, a directory in which nothing can be made, a write that finds
// the disk full, a file that is shorter when read than its status said.
// Files are named exactly as the code under test names them, or, when
// Absolute_Names is set, by their absolute paths ("." and ".." folded).
//
//   File_Services::Fake_File_System fake;
//   fake.Unreadable.insert(dir + "/locked.adb");
//   File_Services::Set_File_System(&fake);
//   ... code under test ...
//   File_Services::Set_File_System(nullptr);
//
// A program of a test build takes one from its environment
// (Fake_File_System::From_Environment), so that an end-to-end test stages
// the same failures for the programs it runs.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_services.h"
#include "core/os_services.h"

namespace File_Services {

class Fake_File_System : public File_System {
 public:
  // Opening these for reading fails with EACCES; they are not readable.
  std::set<std::string> Unreadable;
  // These are not writable (the process may not change them): opening
  // them for writing fails with EACCES.
  std::set<std::string> Unwritable;
  // Nothing can be made in these directories (EACCES).
  std::set<std::string> Unwritable_Directories;
  // Writes to a file created beside one of these fail with ENOSPC.
  std::set<std::string> Disk_Full;
  // Every write to a file made or opened for writing fails with ENOSPC,
  // and so does every write to standard output when Full_Standard_Output.
  bool All_Disks_Full = false;
  bool Full_Standard_Output = false;
  // Reads of these stop the given number of characters before the length
  // their status gives.
  std::map<std::string, int64_t> Shorter_At_Read;
  // Renames fail with EXDEV onto these.
  std::set<std::string> Rename_Fails;
  // The first write to a file created beside one of these (or opened by
  // its name) is done, then the process sends itself the signal given: an
  // interrupt at a known moment, with a partial file on the disk.
  std::map<std::string, int> Signal_At_Write;
  // The names above are absolute paths.
  bool Absolute_Names = false;

  File_System& Real = Platform_File_System();

  // The environment variable of test builds that holds a fake for the
  // programs that a test runs: lines of "<kind> <absolute path>", the
  // kinds "unreadable", "unwritable", "unwritable-directory", "disk-full"
  // (the file, or with no path every disk), "stdout-full" (no path),
  // "signal-<number>" (Signal_At_Write).
  static constexpr const char* Environment_Variable = "VORN_TEST_FAKE_DISK";
  static std::string Environment_Text(
      const std::vector<std::pair<std::string, std::string>>& lines) {
    std::string text;
    for (const auto& [kind, path] : lines) text += kind + " " + path + "\n";
    return text;
  }
  // Fills the fake from such a text; false when it names nothing.
  bool From_Environment(std::string_view text) {
    bool any = false;
    Absolute_Names = true;
    while (!text.empty()) {
      size_t end = text.find('\n');
      std::string_view line = text.substr(0, end);
      text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
      size_t space = line.find(' ');
      std::string_view kind = line.substr(0, space);
      std::string path(space == std::string_view::npos ? std::string_view()
                                                       : line.substr(space + 1));
      any = true;
      if (kind == "unreadable")
        Unreadable.insert(path);
      else if (kind == "unwritable")
        Unwritable.insert(path);
      else if (kind == "unwritable-directory")
        Unwritable_Directories.insert(path);
      else if (kind == "disk-full" && path.empty())
        All_Disks_Full = true;
      else if (kind == "disk-full")
        Disk_Full.insert(path);
      else if (kind == "stdout-full")
        Full_Standard_Output = true;
      else if (kind.substr(0, 7) == "signal-" && kind.size() > 7)
        Signal_At_Write[path] = std::atoi(std::string(kind.substr(7)).c_str());
      else
        any = false;
    }
    return any;
  }

  int Open_For_Reading(const std::string& path, Read_Kind kind) override {
    if (Unreadable.count(Key(path)) != 0) {
      errno = EACCES;
      return -1;
    }
    int fd = Real.Open_For_Reading(path, kind);
    auto shorter = Shorter_At_Read.find(Key(path));
    if (fd >= 0 && shorter != Shorter_At_Read.end()) {
      File_Status status;
      int64_t length = Real.Status_Of_Open(fd, status) ? status.Length : 0;
      Read_Limits[fd] = length > shorter->second ? length - shorter->second : 0;
    }
    return fd;
  }
  bool Status_Of(const std::string& path, File_Status& status) override {
    bool found = Real.Status_Of(path, status);
    if (Unwritable.count(Key(path)) != 0) status.Surely_Writable = false;
    return found;
  }
  bool Link_Status_Of(const std::string& path, File_Status& status) override {
    return Real.Link_Status_Of(path, status);
  }
  bool Status_Of_Open(int fd, File_Status& status) override {
    return Real.Status_Of_Open(fd, status);
  }
  bool Accessible(const std::string& path, int mode) override {
    if ((mode & R_OK) != 0 && Unreadable.count(Key(path)) != 0) return false;
    if ((mode & W_OK) != 0 &&
        (Unwritable.count(Key(path)) != 0 || Unwritable_Directories.count(Key(path)) != 0))
      return false;
    return Real.Accessible(path, mode);
  }
  bool Read(int fd, char* into, int64_t length, int64_t& got) override {
    auto limit = Read_Limits.find(fd);
    if (limit != Read_Limits.end() && length > limit->second) length = limit->second;
    bool ok = Real.Read(fd, into, length, got);
    if (limit != Read_Limits.end()) limit->second -= got;
    return ok;
  }
  // From the start, a shorter file stops where its first read would.
  bool Read_From_Start(int fd, char* into, int64_t length, int64_t& got) override {
    auto limit = Read_Limits.find(fd);
    if (limit != Read_Limits.end() && length > limit->second) length = limit->second;
    return Real.Read_From_Start(fd, into, length, got);
  }
  bool Write(int fd, const char* data, size_t length) override {
    if (Full_Descriptors.count(fd) != 0 || (fd == 1 && Full_Standard_Output)) {
      errno = ENOSPC;
      return false;
    }
    bool written = Real.Write(fd, data, length);
    auto signal = Signal_Descriptors.find(fd);
    if (signal != Signal_Descriptors.end()) {
      int sig = signal->second;
      Signal_Descriptors.erase(signal);
      ::kill(::getpid(), sig);
    }
    return written;
  }
  int Create_Beside(const std::string& path, int mode, std::string& temporary) override {
    if (In_Unwritable_Directory(path)) {
      size_t slash = path.rfind('/');
      temporary = (slash == std::string::npos ? "" : path.substr(0, slash + 1)) + ".vorn-XXXXXX";
      errno = EACCES;
      return -1;
    }
    return Made(Real.Create_Beside(path, mode, temporary), path);
  }
  bool Close(int fd) override {
    Read_Limits.erase(fd);
    Full_Descriptors.erase(fd);
    Signal_Descriptors.erase(fd);
    return Real.Close(fd);
  }
  bool Rename(const std::string& from, const std::string& to) override {
    if (Rename_Fails.count(Key(to)) != 0) {
      errno = EXDEV;
      return false;
    }
    return Real.Rename(from, to);
  }
  bool Remove(const std::string& path) override { return Real.Remove(path); }
  int Open_For_Writing(const std::string& path, Write_Kind kind, int mode) override {
    File_Status status;
    bool exists = Real.Link_Status_Of(path, status);
    if (Unwritable.count(Key(path)) != 0 || (!exists && In_Unwritable_Directory(path))) {
      errno = EACCES;
      return -1;
    }
    return Made(Real.Open_For_Writing(path, kind, mode), path);
  }
  int Create_Unique(std::string& pattern, int suffix_length) override {
    if (In_Unwritable_Directory(pattern)) {
      errno = EACCES;
      return -1;
    }
    return Made(Real.Create_Unique(pattern, suffix_length), pattern);
  }
  bool Rewind(int fd) override { return Real.Rewind(fd); }
  bool Set_Permissions(int fd, int mode) override { return Real.Set_Permissions(fd, mode); }
  bool Set_Modification_Time(const std::string& path, int64_t seconds,
                             int64_t nanoseconds) override {
    return Real.Set_Modification_Time(path, seconds, nanoseconds);
  }
  bool Make_Directory(const std::string& path, int mode) override {
    if (In_Unwritable_Directory(path)) {
      errno = EACCES;
      return false;
    }
    return Real.Make_Directory(path, mode);
  }
  bool Remove_Directory(const std::string& path) override { return Real.Remove_Directory(path); }
  bool List_Directory(const std::string& path, std::vector<std::string>& names) override {
    return Real.List_Directory(path, names);
  }
  bool Real_Path(const std::string& path, std::string& resolved) override {
    return Real.Real_Path(path, resolved);
  }

 private:
  // The name by which the sets above know PATH.
  std::string Key(const std::string& path) const {
    if (!Absolute_Names ||
        (!path.empty() && path[0] == '/' && path.find("/.") == std::string::npos))
      return path;
    return OS_Services::Fold_Dot_Components(
        path[0] == '/' ? path : OS_Services::Get_Current_Dir().value_or("/") + "/" + path);
  }
  bool In_Unwritable_Directory(const std::string& path) const {
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    return Unwritable_Directories.count(Key(dir)) != 0;
  }
  int Made(int fd, const std::string& path) {
    if (fd >= 0 && (All_Disks_Full || Disk_Full.count(Key(path)) != 0)) Full_Descriptors.insert(fd);
    auto signal = Signal_At_Write.find(Key(path));
    if (fd >= 0 && signal != Signal_At_Write.end()) Signal_Descriptors[fd] = signal->second;
    return fd;
  }
  std::map<int, int64_t> Read_Limits;  // characters left to read, by descriptor
  std::set<int> Full_Descriptors;
  std::map<int, int> Signal_Descriptors;  // the signal of a descriptor's first write
};

}  // namespace File_Services
