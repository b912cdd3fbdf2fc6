// A file system for unit tests that works on the real files but stages the
// failures a test run as root cannot make: a file that cannot be read or
// written, a write that finds the disk full, a file that is shorter when
// read than its status said.  Files are named exactly as the code under
// test names them.
//
//   File_Services::Fake_File_System fake;
//   fake.Unreadable.insert(dir + "/locked.adb");
//   File_Services::Set_File_System(&fake);
//   ... code under test ...
//   File_Services::Set_File_System(nullptr);
#pragma once

#include <unistd.h>

#include <cerrno>
#include <map>
#include <set>
#include <string>

#include "core/file_services.h"

namespace File_Services {

class Fake_File_System : public File_System {
 public:
  // Opening these for reading fails with EACCES; they are not readable.
  std::set<std::string> Unreadable;
  // These are not writable (the process may not change them).
  std::set<std::string> Unwritable;
  // Writes to a file created beside one of these fail with ENOSPC.
  std::set<std::string> Disk_Full;
  // Reads of these stop the given number of characters before the length
  // their status gives.
  std::map<std::string, int64_t> Shorter_At_Read;
  // Renames fail with EXDEV onto these.
  std::set<std::string> Rename_Fails;

  File_System& Real = Platform_File_System();

  int Open_For_Reading(const std::string& path) override {
    if (Unreadable.count(path) != 0) {
      errno = EACCES;
      return -1;
    }
    int fd = Real.Open_For_Reading(path);
    auto shorter = Shorter_At_Read.find(path);
    if (fd >= 0 && shorter != Shorter_At_Read.end()) {
      File_Status status;
      int64_t length = Real.Status_Of_Open(fd, status) ? status.Length : 0;
      Read_Limits[fd] = length > shorter->second ? length - shorter->second : 0;
    }
    return fd;
  }
  bool Status_Of(const std::string& path, File_Status& status) override {
    bool found = Real.Status_Of(path, status);
    if (Unwritable.count(path) != 0) status.Surely_Writable = false;
    return found;
  }
  bool Link_Status_Of(const std::string& path, File_Status& status) override {
    return Real.Link_Status_Of(path, status);
  }
  bool Status_Of_Open(int fd, File_Status& status) override {
    return Real.Status_Of_Open(fd, status);
  }
  bool Accessible(const std::string& path, int mode) override {
    if ((mode & R_OK) != 0 && Unreadable.count(path) != 0) return false;
    if ((mode & W_OK) != 0 && Unwritable.count(path) != 0) return false;
    return Real.Accessible(path, mode);
  }
  bool Read(int fd, char* into, int64_t length, int64_t& got) override {
    auto limit = Read_Limits.find(fd);
    if (limit != Read_Limits.end() && length > limit->second) length = limit->second;
    bool ok = Real.Read(fd, into, length, got);
    if (limit != Read_Limits.end()) limit->second -= got;
    return ok;
  }
  bool Write(int fd, const char* data, size_t length) override {
    if (Full_Descriptors.count(fd) != 0) {
      errno = ENOSPC;
      return false;
    }
    return Real.Write(fd, data, length);
  }
  int Create_Beside(const std::string& path, int mode, std::string& temporary) override {
    int fd = Real.Create_Beside(path, mode, temporary);
    if (fd >= 0 && Disk_Full.count(path) != 0) Full_Descriptors.insert(fd);
    return fd;
  }
  bool Close(int fd) override {
    Read_Limits.erase(fd);
    Full_Descriptors.erase(fd);
    return Real.Close(fd);
  }
  bool Rename(const std::string& from, const std::string& to) override {
    if (Rename_Fails.count(to) != 0) {
      errno = EXDEV;
      return false;
    }
    return Real.Rename(from, to);
  }
  bool Remove(const std::string& path) override { return Real.Remove(path); }

 private:
  std::map<int, int64_t> Read_Limits;  // characters left to read, by descriptor
  std::set<int> Full_Descriptors;
};

}  // namespace File_Services
