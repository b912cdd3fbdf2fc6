// The generated files and the list files of the binder.  A generated file is
// written beside its final name under a name of its own and renamed over it
// when closed, so that a failed run leaves no half-written file behind.
#include "bind/bind_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "core/file_services.h"
#include "core/namet.h"
#include "core/os_services.h"
#include "core/osint.h"
#include "core/output.h"

namespace Bind_Files {

int32_t Current_Main_File_Index = 0;

namespace {

int Generated_Descriptor = -1;
Types::File_Name_Id Generated_Name = Types::No_File;
std::string Generated_Temporary;

int Listing_Descriptor = -1;

// The host reports no limit on file-name lengths.
constexpr int32_t Maximum_File_Name_Length = INT_MAX;

std::string Default_Generated_Name(char kind) {
  int32_t index = Current_Main_File_Index > 0 ? Current_Main_File_Index : 1;
  std::string file = Osint::Command_Line_File(index);
  size_t slash = file.find_last_of('/');
  if (slash != std::string::npos) file.erase(0, slash + 1);
  size_t dot = file.rfind('.');
  if (dot != std::string::npos) file.erase(dot);
  if (static_cast<int64_t>(file.size()) >= static_cast<int64_t>(Maximum_File_Name_Length) - 1)
    file.resize(static_cast<size_t>(Maximum_File_Name_Length - 2));
  return "b~" + file + ".ad" + kind;
}

void Discard_Temporary() {
  if (Generated_Descriptor >= 0) ::close(Generated_Descriptor);
  Generated_Descriptor = -1;
  if (!Generated_Temporary.empty()) ::unlink(Generated_Temporary.c_str());
  Generated_Temporary.clear();
}

}  // namespace

Types::File_Name_Id Create_Generated_File(std::string_view name, char kind) {
  std::string file;
  if (name.empty()) {
    file = Default_Generated_Name(kind);
  } else {
    file = std::string(name);
    if (kind == 's') file.back() = 's';
  }
  Generated_Name = Namet::Find_Name_For_Text(file);
  Discard_Temporary();
  std::string temporary;
  int fd = File_Services::Create_Beside(file, 0666, temporary);
  if (fd < 0) Osint::Fail_Tool("Cannot create: " + file);
  Generated_Descriptor = fd;
  Generated_Temporary = temporary;
  return Generated_Name;
}

void Write_Generated_Line(std::string_view text) {
  if (!File_Services::Write(Generated_Descriptor, text.data(), text.size()) ||
      !File_Services::Write(Generated_Descriptor, "\n", 1)) {
    Output::Put_String("error: disk full writing ");
    Output::Put_String(Namet::Name_Text(Generated_Name));
    Output::Put_Line_End();
    Discard_Temporary();
    Osint::Terminate_With_Code(Osint::E_Fatal);
  }
}

void Close_Generated_File() {
  int fd = Generated_Descriptor;
  Generated_Descriptor = -1;
  if (fd < 0) return;
  std::string name = Namet::Name_Text(Generated_Name);
  if (::close(fd) != 0 || ::rename(Generated_Temporary.c_str(), name.c_str()) != 0) {
    ::unlink(Generated_Temporary.c_str());
    Generated_Temporary.clear();
    Osint::Fail_Tool("error while closing generated file " + name);
  }
  Generated_Temporary.clear();
}

void Delete_Generated_File() { Discard_Temporary(); }

Types::File_Name_Id Last_Generated_File() { return Generated_Name; }

bool Try_Open_Listing_File(std::string_view file_name) {
  Close_Listing_File();
  std::string name(file_name);
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  Listing_Descriptor = fd;
  Output::Select_Output_Descriptor(fd);
  return true;
}

void Open_Listing_File(std::string_view file_name) {
  if (!Try_Open_Listing_File(file_name))
    Osint::Fail_Tool("cannot create list file: " + std::string(file_name));
}

void Close_Listing_File() {
  if (Listing_Descriptor < 0) return;
  Output::Select_Standard_Output();
  ::close(Listing_Descriptor);
  Listing_Descriptor = -1;
}

}  // namespace Bind_Files
