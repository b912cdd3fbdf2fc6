#include "toolkit/temp_files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "core/atomic_file.h"
#include "core/file_services.h"
#include "core/namet.h"
#include "core/opt.h"
#include "core/os_services.h"
#include "core/output.h"
#include "core/process_services.h"

namespace Temp_Files {

namespace {

std::string Directory;
bool Directory_Not_Shown = true;
int32_t Counter = 0;  // the number of the last attempt, process-wide

// Creates a new file in DIR (absolute, without a final separator): the
// descriptor and its simple name, or -1.
int Create_Temporary_File(const std::string& dir, std::string& simple) {
  int failures = 0;
  while (Counter < 999'999 && failures < 100) {
    ++Counter;
    char name[32];
    std::snprintf(name, sizeof name, "VORN-TEMP-%06d.TMP", static_cast<int>(Counter));
    std::string path = dir + "/" + name;
    int fd =
        File_Services::Open_For_Writing(path, File_Services::Write_Kind::Create_Exclusive, 0600);
    if (fd >= 0) {
      simple = name;
      return fd;
    }
    File_Services::File_Status st;
    if (errno == EEXIST && File_Services::Link_Status_Of(path, st) && st.Regular) continue;
    ++failures;
  }
  return -1;
}

std::string Creation_Directory() {
  if (!Directory.empty()) return Directory;
  auto cwd = OS_Services::Get_Current_Dir();
  return cwd ? *cwd : std::string(".");
}

}  // namespace

void Initialize() {
  Directory_Not_Shown = true;
  Counter = 0;
  Choose_Temp_Directory(true);
}

void Choose_Temp_Directory(bool use_environment) {
  Directory.clear();
  if (!use_environment) return;
  const char* value = std::getenv("TMPDIR");
  if (value == nullptr || value[0] != '/') return;
  if (!File_Services::Is_Directory(value)) return;
  Directory = OS_Services::Normalize_Pathname(value);
  while (Directory.size() > 1 && Directory.back() == '/') Directory.pop_back();
}

const std::string& Temp_Directory() { return Directory; }

int Create_Temp_File_Quietly(std::string& path) {
  std::string dir = Creation_Directory();
  std::string simple;
  // No interrupt comes between the making of the file and its entry among
  // the names removed on an interrupt.
  Process_Services::Interrupts_Blocked blocked;
  int fd = Create_Temporary_File(dir == "/" ? std::string() : dir, simple);
  path = fd < 0 ? std::string() : OS_Services::Normalize_Pathname(dir) + "/" + simple;
  if (path.compare(0, 2, "//") == 0) path.erase(0, 1);
  if (fd >= 0) Atomic_File::Remove_On_Exit(path);
  return fd;
}

void Delete_Temp_File(const std::string& path) {
  // Forgotten first, so that an interrupt never removes a file of the same
  // name that another process made meanwhile.
  Process_Services::Interrupts_Blocked blocked;
  Atomic_File::Forget_On_Exit(path);
  File_Services::Remove(path);
}

void Keep_Temp_File(const std::string& path) { Atomic_File::Forget_On_Exit(path); }

int Byte_Write_Error(int fd) {
  errno = 0;
  if (File_Services::Write(fd, "\n", 1)) return 0;
  return errno != 0 ? errno : ENOSPC;
}

void Make_Temp_File(int& fd, Types::Name_Id& name) {
  if (!Directory.empty() && Opt::Verbose_Reasons && Directory_Not_Shown) {
    Output::Put_String("TMPDIR = \"");
    Output::Put_String(Directory);
    Output::Put_Char('"');
    Output::Put_Line_End();
    Directory_Not_Shown = false;
  }
  std::string path;
  fd = Create_Temp_File_Quietly(path);
  if (fd < 0) {
    Output::Put_String("could not create temporary file in ");
    Output::Put_String(Creation_Directory());
    Output::Put_Line_End();
    name = Types::No_Name;
    return;
  }
  name = Namet::Find_Name_For_Text(path);
}

}  // namespace Temp_Files
