/*
 * Gives the command-line tools their common services: program identity, installation root, guarded
 * output file and process exit. The root is worked out once, from the environment or the command's
 * own location, and configured paths are then moved under it. Output goes from Create_Output_File
 * through Write_Output_Line to Close_Output_File, which commits it under the final name. Failures
 * end in Terminate_With_Code, which doesn't return, and several functions rely on that.
 */
#include "core/osint.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/atomic_file.h"
#include "core/config.h"
#include "core/default_paths.h"
#include "core/file_services.h"
#include "core/namet.h"
#include "core/os_services.h"
#include "core/output.h"
#include "core/path_relocation.h"
#include "core/program.h"
#include "core/util.h"

namespace Osint {

Tool_Kind Running_Tool_Kind = Unspecified;
int Guarded_Output_Descriptor = -1;
File_Name_Id Guarded_Output_Name = Types::No_Name;

namespace {

bool Program_Set = false;

// The installation root, worked out on first use.
bool Root_Known = false;
// Either empty, when no root was found, or ending in a separator, so that a relative part can be
// added directly.
std::string Root;

// The guarded output file, an atomic file: made on first use, never
// destroyed.
constinit Atomic_File::File* Guarded_File = nullptr;

constexpr std::string_view Version_Suffix = "-" VORN_VERSION_SUFFIX;

std::string_view Command_Name() {
  if (Program::Argument_Count < 1 || Program::Argument_Vector == nullptr ||
      Program::Argument_Vector[0] == nullptr)
    return {};
  return Program::Argument_Vector[0];
}

// Overwrites the last character, whatever it is, so the target text must not be empty: "abc/"
// becomes "abc-".
std::string Target_Hyphen() {
  std::string t = Default_Paths::Target_Name_Text();
  t.back() = '-';
  return t;
}

bool Ends_With(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

void Compute_Root() {
  // Set before the search, so that a search that finds nothing isn't repeated on later calls.
  Root_Known = true;
  Root.clear();
  const char* env = std::getenv("PLMQ_ROOT");
  if (env != nullptr && *env != '\0') {
    Root = env;
    if (Root.back() != Directory_Separator) Root += Directory_Separator;
  } else {
    std::string_view command = Command_Name();
    // A command given with a directory locates itself; a bare name has to be looked up on PATH.
    if (command.find(Directory_Separator) != std::string_view::npos) {
      Root = Installation_Prefix_Of(command);
    } else if (!command.empty()) {
      if (auto found = OS_Services::Locate_Program_On_Path(command))
        Root = Installation_Prefix_Of(*found);
    }
  }
  // The prefix is passed without its final separator; the test for an empty root keeps the length
  // from wrapping.
  if (!Root.empty()) Path_Relocation::Set_Standard_Prefix(Root.data(), Root.size() - 1);
}

}  // namespace

// Clearing Root_Known makes the next root query read the environment and command name afresh. The
// guarded file object is kept for reuse, but a write in progress is given up.
void Initialize() {
  Running_Tool_Kind = Unspecified;
  Program_Set = false;
  Root_Known = false;
  Root.clear();
  Guarded_Output_Descriptor = -1;
  Guarded_Output_Name = Types::No_Name;
  if (Guarded_File != nullptr) Guarded_File->Abandon();
  Path_Relocation::Initialize();
  Initialize_Search();
  Initialize_Main_Files();
}

void Set_Program(Tool_Kind kind) {
  if (Program_Set) Fail_Tool("Set_Program called twice");
  Program_Set = true;
  Running_Tool_Kind = kind;
}

// Leaves the name in Shared_Name_Buffer, without directory or ".exe" in any letter case:
// "/opt/bin/Tool.EXE" gives "Tool". Setting bit 0x20 lowers the letters, and a name that is just
// ".exe" stays whole.
void Load_Program_Name() {
  std::string_view name = Command_Name();
  size_t slash = name.rfind(Directory_Separator);
  if (slash != std::string_view::npos) name = name.substr(slash + 1);
  if (name.size() > 4) {
    std::string_view tail = name.substr(name.size() - 4);
    if (tail[0] == '.' && (tail[1] | 0x20) == 'e' && (tail[2] | 0x20) == 'x' &&
        (tail[3] | 0x20) == 'e')
      name = name.substr(0, name.size() - 4);
  }
  Namet::Shared_Name_Buffer.Clear();
  Namet::Append_Text(name);
}

// Load_Program_Name overwrites the shared buffer, so the caller's text is saved and put back.
void Put_Program_Name() {
  std::string saved(Namet::Shared_Name_Buffer.Text());
  Load_Program_Name();
  std::string lowered(Namet::Shared_Name_Buffer.Text());
  for (char& c : lowered)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  Namet::Shared_Name_Buffer.Clear();
  Namet::Append_Text(saved);
  Output::Put_String(lowered);
}

// With target prefix "abc-", a tool run as "abc-make" plus the version suffix, asked for "bind"
// with prog "make", gets "abc-bind" plus the suffix. The result carries prefix and suffix even
// when the running tool's name has neither.
std::string Program_Name(std::string_view nam, std::string_view prog) {
  std::string t = Target_Hyphen();
  Load_Program_Name();
  std::string own(Namet::Shared_Name_Buffer.Text());
  if (Ends_With(own, Version_Suffix)) own.resize(own.size() - Version_Suffix.size());
  if (!prog.empty() && !Ends_With(own, prog)) {
    Fail_Tool("Osint.Program_Name: must end with " + std::string(prog) + " or " +
              std::string(prog) + std::string(Version_Suffix));
  }
  // Fail_Tool has ended the process if the name doesn't end with prog, so the subtraction can't
  // wrap.
  std::string_view front = std::string_view(own).substr(0, own.size() - prog.size());
  bool accepted = front.empty();
  if (!accepted && Ends_With(front, t)) {
    front.remove_suffix(t.size());
    accepted = front.empty();
  }
  // Only text up to the last Directory_Separator was stripped, so a colon or another kind of
  // separator may still stand in front.
  if (!accepted && !front.empty() && (front.back() == ':' || Separates_Directories(front.back())))
    accepted = true;
  if (!accepted)
    Fail_Tool("Osint.Program_Name: must start with " + std::string(prog) + " or " + t +
              std::string(prog));
  return t + std::string(nam) + std::string(Version_Suffix);
}

void Fail_Tool(std::string_view message) {
  Output::Select_Error_Output();
  Put_Program_Name();
  Output::Put_String(": ");
  Output::Put_String(message);
  Output::Put_Line_End();
  Terminate_With_Code(E_Fatal);
}

int Exit_Status_Of(Exit_Kind kind) {
  switch (kind) {
    case E_Success:
    case E_Warnings:
      return 0;
    case E_No_Code:
      return 6;
    case E_No_Compile:
      return 1;
    case E_Errors:
      return 5;
    case E_Fatal:
      return 4;
    // The negative value tells Terminate_With_Code to abort instead of exiting with a status.
    default:
      return -1;
  }
}

// Both ways out skip static destructors and exit handlers, so temporary files must be removed here
// explicitly.
void Terminate_With_Code(Exit_Kind kind) {
  int status = Exit_Status_Of(kind);
  // A file still being written is no file to keep.
  Atomic_File::Remove_Temporaries();
  if (status < 0) std::abort();
  ::_exit(status);
}

int Create_Output_File(File_Mode) {
  // The caller leaves the file name in the shared buffer; entering it as a name keeps it for later
  // error messages after the buffer is reused.
  std::string name(Namet::Shared_Name_Buffer.Text());
  Guarded_Output_Name = Namet::Enter_Name_For_Text(name);
  // Written beside the final file and renamed over it when complete.
  if (Guarded_File == nullptr) Guarded_File = new Atomic_File::File;
  if (!Guarded_File->Open(name)) Fail_Tool("Cannot create: " + name);
  Guarded_Output_Descriptor = Guarded_File->Descriptor_Of();
  return Guarded_Output_Descriptor;
}

void Write_Output_Line(std::string_view text) {
  if (!File_Services::Write(Guarded_Output_Descriptor, text.data(), text.size()) ||
      !File_Services::Write(Guarded_Output_Descriptor, "\n", 1))
    Report_Disk_Full();
}

void Close_Output_File() {
  // Cleared first, so the descriptor isn't left published once the file closes; closing again with
  // no file open does nothing.
  Guarded_Output_Descriptor = -1;
  if (Guarded_File == nullptr || !Guarded_File->Is_Open()) return;
  if (!Guarded_File->Commit()) {
    // Report_Disk_Full doesn't return, so the message below is for a failed rename alone.
    if (Guarded_File->Failure() != Atomic_File::File::Rename_Failed) Report_Disk_Full();
    Fail_Tool("Cannot create: " + Namet::Name_Text(Guarded_Output_Name));
  }
}

void Report_Disk_Full() {
  Output::Put_String("error: disk full writing ");
  if (Guarded_Output_Name != Types::No_Name) Namet::Put_Name(Guarded_Output_Name);
  Output::Put_Line_End();
  // The partial file is dropped before the exit, so no incomplete output takes the final name.
  if (Guarded_File != nullptr) Guarded_File->Abandon();
  Terminate_With_Code(E_Fatal);
}

std::string Shared_Library_Switch(std::string_view name) {
  return "-l" + std::string(name) + std::string(Version_Suffix);
}

std::string Installation_Root() {
  if (!Root_Known) Compute_Root();
  return Root;
}

std::string Relocate_Configured_Path(std::string_view prefix, std::string_view path) {
  if (!Root_Known) Compute_Root();
  // With root "/opt/x/" and prefix "/usr/", "/usr/lib/a" becomes "/opt/x/lib/a". The prefix should
  // end in a separator as the root does; other paths come back unchanged.
  if (!Root.empty() && path.substr(0, prefix.size()) == prefix)
    return Root + std::string(path.substr(prefix.size()));
  return std::string(path);
}

std::string Relocate_Run_Time_Path(std::string_view path) {
  // A string_view need not end in a NUL, which the C interface needs.
  std::string copy(path);
  char* relocated = Path_Relocation::relocate_prefixed_path(copy.c_str(), "ZQL");
  std::string result(relocated);
  std::free(relocated);
  return result;
}

// For "/opt/t/bin/tool", the last separator has four characters after it and is passed over; the
// one before "bin" has eight, so the result is "/opt/t/". Only three letters are compared, in
// either case, so "library" matches too. Without a match the result is empty.
std::string Installation_Prefix_Of(std::string_view exec_path) {
  std::string path = OS_Services::Normalize_Pathname(exec_path);
  // From the end, the first separator with at least six characters after it
  // that begins a component starting with "lib" or "bin".
  for (size_t j = path.size(); j-- > 0;) {
    if (!Separates_Directories(path[j]) || path.size() - 1 - j < 6) continue;
    std::string next = path.substr(j + 1, 3);
    for (char& c : next) c = static_cast<char>(c | 0x20);
    if (next == "lib" || next == "bin") return path.substr(0, j + 1);
  }
  return {};
}

}  // namespace Osint
