// The link command: the executable name and its guards, the response file,
// the option lines of the binder's list, the duplicate pass, the linker run
// and the removal of the temporary and generated files.
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>

#include "core/atomic_file.h"
#include "core/csets.h"
#include "core/file_services.h"
#include "core/namet.h"
#include "core/os_services.h"
#include "core/osint.h"
#include "core/osint_files.h"
#include "core/output.h"
#include "core/path_list.h"
#include "core/process_services.h"
#include "libinfo/ali.h"
#include "link/vornlink.h"

namespace Vornlink {

namespace {

bool Starts_With(std::string_view s, std::string_view head) {
  return s.size() >= head.size() && s.substr(0, head.size()) == head;
}

void Check_Executable_Name(std::string_view lower, std::string_view substring) {
  for (size_t at = lower.find(substring); at != std::string_view::npos;
       at = lower.find(substring, at + 1)) {
    Link_Error("warning: executable file name \"" + Link_State.Executable_Name +
               "\" contains substring \"" + std::string(substring) + "\"");
    Link_Error("admin privileges may be required to run this file");
  }
}

}  // namespace

namespace {

// True when PATH, a name with a directory part, is the source SOURCE of one
// of the main's units: the file that the source search path, the main's
// library-file directory or the current directory gives for that name.
bool Is_Unit_Source(const std::string& path, std::string_view source) {
  std::string simple(source);
  Types::Name_Id found = Osint::Source_Path_Of(Namet::Find_Name_For_Text(simple));
  if (found != Types::No_Name &&
      File_Services::Same_File(path, std::string(Namet::Name_View(found))))
    return true;
  const std::string ali_dir(Osint::Directory_Of_Text(Link_State.Main_ALI_Name));
  return File_Services::Same_File(path, ali_dir + simple) || File_Services::Same_File(path, simple);
}

}  // namespace

void Remove_Old_Executable(std::string_view name) {
  std::string folded(name);
  Osint::Fold_File_Name_Case(folded);
  Types::Name_Id id = Namet::Find_Name_For_Text(folded);
  const std::string simple(Osint::Without_Directory_Text(folded));
  for (ALI::U_Id u = 1; u <= ALI::Units_Last_Used(); ++u) {
    Types::Name_Id sfile = ALI::Unit[u].Sfile;
    // A name with a directory part is refused too when it is the source
    // itself, so that no spelling of a source's name deletes it.
    if (sfile == id || (simple != folded && Namet::Name_View(sfile) == simple &&
                        Is_Unit_Source(std::string(name), Namet::Name_View(sfile)))) {
      Link_Fatal("executable name \"" + std::string(name) + "\" matches source file name \"" +
                 std::string(Namet::Name_View(sfile)) + "\"");
    }
  }
  File_Services::Remove(std::string(name));
}

void Set_Up_Executable_Name() {
  Append(Linker_Options, "-o");
  Append(Linker_Options, Link_State.Executable_Name);
  Remove_Old_Executable(Link_State.Executable_Name);
  if (Link_State.Tool_Base_Name == "vornlink" && Link_State.Executable_Name == "test")
    Link_Error("warning: executable name \"test\" may conflict with shell command");
  std::string lower = Link_State.Executable_Name;
  for (char& c : lower) c = Csets::Fold_Lower(c);
  if (Link_Target_Config::Executable_Suffix == ".exe") {
    for (std::string_view s : {"install", "setup", "update", "patch"})
      Check_Executable_Name(lower, s);
  }
  if (Link_State.Want_Default_Map) {
    for (const std::string& s :
         Make_Map_Switches(Base_Name_No_Extension(Link_State.Main_ALI_Name) + ".map"))
      Append(Linker_Options, s);
  }
}

// --- The response file.

std::string Response_Entry(std::string_view name) {
  std::string entry;
  for (char c : name) {
    if (c == ' ' || c == '\\' || c == '\t' || c == '"' || c == '\'') entry += '\\';
    entry += c;
  }
  return entry;
}

namespace {

// An interrupt signal ends the link with the signal's own status and leaves
// nothing behind: no temporary, no response file (whose name is held for
// removal while it exists), no executable that the linker was writing.
// While the linker runs, the signal is handed on to it and the run ends
// once it has ended, so that nothing writes the executable after it is
// removed; at any other moment the run ends at once.
volatile sig_atomic_t Running_Linker = 0;
volatile sig_atomic_t Interrupt_Signal = 0;

void On_Interrupt(int sig) {
  const int linker = Running_Linker;
  if (linker > 0 && Interrupt_Signal == 0) {
    Interrupt_Signal = sig;
    ::kill(linker, sig);
    return;
  }
  Atomic_File::Remove_Temporaries();
  Process_Services::End_By_Signal(sig);
}

}  // namespace

void Delete_Response_File() {
  if (Link_State.Response_File_Name.empty()) return;
  Atomic_File::Forget_On_Exit(Link_State.Response_File_Name);
  if (Link_State.Response_File_Descriptor >= 0)
    File_Services::Close(Link_State.Response_File_Descriptor);
  Link_State.Response_File_Descriptor = -1;
  File_Services::Remove(Link_State.Response_File_Name);
  Link_State.Response_File_Name.clear();
}

void Make_Response_File_If_Needed() {
  bool wanted = Link_State.Force_Response_File ||
                (Link_Target_Config::Response_Files_Supported &&
                 Link_State.Projected_Link_Length > Link_Target_Config::Command_Length_Limit);
  if (!wanted || Link_State.First_Binder_Object == 0) return;
  // A name of its own, held for removal until the file is deleted; its
  // text is written beside it and renamed over it whole.
  std::string name = "VORN-XXXXXX";
  int fd;
  {
    Process_Services::Interrupts_Blocked blocked;
    fd = File_Services::Create_Unique(name);
    if (fd >= 0) Atomic_File::Remove_On_Exit(name);
  }
  if (fd < 0) Link_Fatal("Error generating response file: disk full");
  Link_State.Response_File_Name = name;
  File_Services::Close(fd);
  Atomic_File::File response;
  if (!response.Open(name, 0600)) Link_Fatal("Error generating response file: disk full");
  for (int32_t i = Link_State.First_Binder_Object; i <= Link_State.Last_Binder_Object; ++i) {
    if (!response.Write(Response_Entry(Linker_Objects[i])) || !response.Write('\n'))
      Link_Fatal("Error generating response file: disk full");
    Response_File_Objects.Add_Item(Linker_Objects[i]);
  }
  if (!response.Commit()) Link_Fatal("Error generating response file: disk full");

  Linker_Objects[Link_State.First_Binder_Object] = Save_String(
      std::string(Link_Target_Config::Response_File_Switch) + Link_State.Response_File_Name);
  int32_t removed = Link_State.Last_Binder_Object - Link_State.First_Binder_Object;
  int32_t last = Linker_Objects.Last_Index();
  for (int32_t i = Link_State.Last_Binder_Object + 1; i <= last; ++i)
    Linker_Objects[i - removed] = Linker_Objects[i];
  Linker_Objects.Set_Last_Index(last - removed);
  Link_State.Last_Binder_Object = Link_State.First_Binder_Object;
}

// --- The option lines.

namespace {

// The archive of a run-time library line, looked for along Libpath.
std::optional<std::string> Find_Run_Time_Archive(std::string_view line) {
  std::string library(line.substr(2));
  if (library.size() >= 3 && library.compare(library.size() - 2, 2, "14") == 0)
    library.resize(library.size() - 3);
  std::string archive = "lib" + library + std::string(Link_Target_Config::Archive_Extension);
  std::string_view list(Libpath.Data(), static_cast<size_t>(Libpath.Last_Index()));
  for (std::string_view element : Path_Lists::Nonempty_Elements(list)) {
    std::string dir(element);
    if (!Osint::Separates_Directories(dir.back())) dir += '/';
    if (File_Services::Is_Regular_File(dir + archive)) return dir + archive;
  }
  return std::nullopt;
}

bool Names_Run_Time_Library(std::string_view line) {
  return line == "-lplovd" || line == "-lvorn" ||
         Starts_With(line, Osint::Shared_Library_Switch("plovd")) ||
         Starts_With(line, Osint::Shared_Library_Switch("vorn"));
}

}  // namespace

void Classify_Option_Line(std::string_view line) {
  bool xlinker = line == "-Xlinker";
  if (Link_State.Previous_Was_Xlinker || xlinker) {
    Append(Linker_Options, line);
  } else if (line == "-static") {
    Link_State.Static_Runtime_Requested = true;
  } else if (line == "-shared") {
    Link_State.Shared_Runtime_Requested = true;
  } else if (Starts_With(line, "-L") && line.size() >= 4) {
    if (Libpath.Last_Index() > 1) Libpath.Add_Item(':');
    for (char c : line.substr(2)) Libpath.Add_Item(c);
    Append(Linker_Options, line);
  } else if (Names_Run_Time_Library(line)) {
    std::optional<std::string> archive = Find_Run_Time_Archive(line);
    if (!archive) {
      Append(Linker_Options, line);
    } else if (Link_State.Static_Runtime_Requested) {
      Append(Linker_Options, *archive);
    } else if (Link_State.Shared_Runtime_Requested) {
      // The target has no run-path switch: the line alone.
      Append(Linker_Options, line);
    }
  } else {
    Append(Linker_Options, line);
  }
  Link_State.Previous_Was_Xlinker = xlinker;
}

// --- The link.

void Remove_Duplicate_Switches() {
  bool stack_seen = false, shared_seen = false, static_seen = false;
  int32_t j = 1;
  auto remove = [](int32_t at) {
    int32_t last = Linker_Options.Last_Index();
    for (int32_t k = at; k < last; ++k) Linker_Options[k] = Linker_Options[k + 1];
    Linker_Options.Set_Last_Index(last - 1);
  };
  while (j <= Linker_Options.Last_Index()) {
    std::string_view entry = Linker_Options[j];
    if (entry == "-Xlinker" && j < Linker_Options.Last_Index()) {
      std::string_view next = Linker_Options[j + 1];
      if (next.size() > 8 && Starts_With(next, "--stack=")) {
        if (stack_seen) {
          remove(j);
          remove(j);
        } else {
          stack_seen = true;
        }
      }
    }
    if (j <= Linker_Options.Last_Index() &&
        std::string_view(Linker_Options[j]) == Shared_Support_Switch) {
      if (shared_seen)
        remove(j);
      else
        shared_seen = true;
    }
    if (j <= Linker_Options.Last_Index() &&
        std::string_view(Linker_Options[j]) == Static_Support_Switch) {
      if (static_seen)
        remove(j);
      else
        static_seen = true;
    }
    if (j <= Linker_Options.Last_Index()) {
      std::string_view e = Linker_Options[j];
      if ((e.size() > 17 && Starts_With(e, "-Xlinker --stack=")) ||
          (e.size() > 12 && Starts_With(e, "-Wl,--stack="))) {
        if (stack_seen)
          remove(j);
        else
          stack_seen = true;
      }
    }
    ++j;
  }
  if (!Link_State.Linker_Given && !shared_seen && !static_seen) {
    Append(Linker_Options, Link_Target_Config::Support_Library_Default == 'T'
                               ? Static_Support_Switch
                               : Shared_Support_Switch);
  }
}

namespace {

// Runs the linker on ARGUMENTS: its exit status, -1 when it could not be
// started or was ended by a signal.  An executable that a linker which did
// not succeed leaves (half written, or made before it failed) is removed,
// as an earlier one was before the link: none that may not run survives.
int Run_Linker(const std::vector<std::string>& arguments) {
  Process_Services::Install_Interrupt_Handler(On_Interrupt);
  Process_Services::Process_Id pid;
  const std::string& executable = Link_State.Executable_Name;
  {
    // A second interrupt, which ends the run at once, removes what the
    // linker has written so far.
    Process_Services::Interrupts_Blocked blocked;
    Atomic_File::Remove_On_Exit(executable);
    pid = Process_Services::Spawn_No_Wait(Link_State.Linker_Program_Path, arguments);
    if (pid != Process_Services::Invalid_Pid) Running_Linker = pid;
  }
  Process_Services::Wait_Result r;
  if (pid != Process_Services::Invalid_Pid) r = Process_Services::Wait_Child(pid);
  const bool exited = r.Outcome == Process_Services::Wait_Result::Child_Ended && r.Signal == 0;
  const int status = exited && r.Status >= 0 ? r.Status : -1;
  Process_Services::Interrupts_Blocked blocked;
  Running_Linker = 0;
  Atomic_File::Forget_On_Exit(executable);
  if (status != 0 || Interrupt_Signal != 0) File_Services::Remove(executable);
  if (Interrupt_Signal != 0) {
    Atomic_File::Remove_Temporaries();
    Process_Services::End_By_Signal(Interrupt_Signal);
  }
  return status;
}

}  // namespace

void Link_And_Finish() {
  Remove_Duplicate_Switches();
  std::vector<std::string> arguments{Link_State.Binder_Object_Name};
  for (const String_Table* table : {&Linker_Objects, &Linker_Options, &Zql_Linker_Options})
    for (std::string& a : Table_Strings(*table)) arguments.push_back(std::move(a));

  if (Link_State.Echo_Commands) {
    Output::Put_String(Link_State.Linker_Program_Path);
    for (const std::string& a : arguments) {
      Output::Put_Char(' ');
      Output::Put_String(a);
    }
    Output::Put_Line_End();
    if (Link_State.Echo_Response_File && !Link_State.Response_File_Name.empty()) {
      Output::Put_Line_End();
      Output::Put_String_Line("Response file (" + Link_State.Response_File_Name + ") content : ");
      for (std::string& name : Table_Strings(Response_File_Objects)) Output::Put_String_Line(name);
      Output::Put_Line_End();
    }
  }

  int status = Run_Linker(arguments);
  Delete_Response_File();
  if (status != 0) {
    Link_Error("error when calling " + Link_State.Linker_Program_Path);
    Osint::Terminate_With_Code(Osint::E_Fatal);
  }
  if (!Link_State.Keep_Binder_Files) {
    for (const std::string* name : {&Link_State.Binder_ALI_Name, &Link_State.Binder_Spec_Name,
                                    &Link_State.Binder_Body_Name, &Link_State.Binder_Object_Name})
      File_Services::Remove(*name);
  }
  Osint::Terminate_With_Code(Osint::E_Success);
}

}  // namespace Vornlink
