// The link driver's work on the binder's generated body: the compile
// switches taken from the main's library file, the generated file names,
// the object and option list read back from the body, and its compile.
#include <cstdlib>
#include <cstring>

#include "core/file_services.h"
#include "core/namet.h"
#include "core/opt.h"
#include "core/os_services.h"
#include "core/osint.h"
#include "core/output.h"
#include "core/process_services.h"
#include "core/targparm.h"
#include "core/util.h"
#include "libinfo/ali.h"
#include "link/vornlink.h"
#include "toolkit/switch.h"

namespace Vornlink {

namespace {

void Set_Run_Time_Dir(char*& option, const std::optional<std::string>& dir) {
  std::free(option);
  option = dir ? Util::checked_strdup(dir->c_str()) : nullptr;
}

void Take_Recorded_Argument(std::string_view a) {
  if (!Switch::Is_Switch_For_Front_End(a)) {
    const char* saved = Save_String(a);
    Binder_Options_From_ALI.Add_Item(saved);
    if (a.size() == 5 && a.substr(1, 4) == "mrtp") Linker_Options.Add_Item(saved);
  } else if (a.size() > 5 && a.substr(2, 4) == "RTS=") {
    Append(Binder_Options_From_ALI, a);
    std::string_view rts = a.substr(6);
    Set_Run_Time_Dir(Opt::Run_Time_Source_Dirs, Osint::Runtime_Dir_Of(rts, Osint::Include));
    Set_Run_Time_Dir(Opt::Run_Time_Object_Dirs, Osint::Runtime_Dir_Of(rts, Osint::Objects));
  }
}

}  // namespace

void Read_Main_Library_File(bool record_arguments) {
  ALI::Reset_ALI_Tables();
  Types::File_Name_Id name = Namet::Find_Name_For_Text(Link_State.Main_ALI_Name);
  // Only the reading that takes the compile switches may end the run; the
  // units alone are read without failing.
  Osint::Source_Text_Buffer text = Osint::Load_Library_File(name, record_arguments);
  if (text == nullptr) return;
  ALI::ALI_Index id = ALI::Scan_ALI(
      name, *text, {.Quiet_Format_Errors = true, .Skip_Keys = "X", .Tolerate_Errors = true});
  Osint::Free_Text_Buffer(text);
  if (id == ALI::No_ALI_Id || !record_arguments) return;
  ALI::U_Id unit = ALI::ALIs[id].First_Unit_Index;
  if (unit < 1 || unit > ALI::Units_Last_Used()) return;
  for (int32_t i = ALI::Unit[unit].First_Arg_Index; i <= ALI::Unit[unit].Last_Arg_Index; ++i)
    Take_Recorded_Argument(ALI::Args[i].Text());
}

void Set_Binder_File_Names() {
  std::string f = Base_Name_No_Extension(Link_State.Main_ALI_Name);
  bool cut = false;
  if (Link_Target_Config::Max_File_Name_Length > 0 &&
      static_cast<int64_t>(f.size()) > Link_Target_Config::Max_File_Name_Length - 2) {
    f.resize(static_cast<size_t>(Link_Target_Config::Max_File_Name_Length - 2));
    cut = true;
  }
  Link_State.Binder_Spec_Name = "b~" + f + ".ads";
  Link_State.Binder_Body_Name = "b~" + f + ".adb";
  Link_State.Binder_ALI_Name = "b~" + f + ".ali";
  Link_State.Binder_Object_Name = "b~" + f + std::string(Link_Target_Config::Object_Suffix);
  if (cut) {
    Append(Binder_Options, "-o");
    Append(Binder_Options, Link_State.Binder_Object_Name);
  }
}

namespace {

// The generated body, read whole and taken a line at a time.
struct Body_Reader {
  std::string Text;
  size_t Next = 0;

  bool Open(const std::string& path) {
    int fd = File_Services::Open_For_Reading(path);
    if (fd < 0) return false;
    File_Services::Read_Rest(fd, Text);  // a failed read ends the lines there
    File_Services::Close(fd);
    return true;
  }

  // The next line without its line end (it ends at the first line feed or
  // carriage return; what follows a carriage return up to the line feed is
  // dropped); the run ends at the end of the file.
  std::string_view Next_Line() {
    if (Next >= Text.size()) Link_Fatal("Error reading binder output");
    size_t end = Text.find('\n', Next);
    size_t after = end == std::string::npos ? Text.size() : end + 1;
    std::string_view line(Text.data() + Next, after - Next);
    Next = after;
    size_t stop = line.find_first_of("\n\r");
    return line.substr(0, stop == std::string_view::npos ? line.size() : stop);
  }
};

std::string_view Item_Of(std::string_view line) {
  return line.substr(line.size() < 8 ? line.size() : 8);
}

}  // namespace

void Binder_Output_Reader() {
  Body_Reader reader;
  if (!reader.Open(Link_State.Binder_Body_Name)) Link_Fatal("Failed to open binder output");
  while (reader.Next_Line() != Begin_List_Line) {
  }

  // The object section; it ends at the end line or at the first item that
  // begins with '-', the first option.
  Link_State.First_Binder_Object = 0;
  std::vector<std::string> options;
  for (;;) {
    std::string_view line = reader.Next_Line();
    if (line == End_List_Line) break;
    std::string_view item = Item_Of(line);
    if (!item.empty() && item[0] == '-') {
      options.emplace_back(item);
      Link_State.Projected_Link_Length += static_cast<int64_t>(item.size()) + 1;
      break;
    }
    Append(Linker_Objects, item);
    if (Link_State.First_Binder_Object == 0)
      Link_State.First_Binder_Object = Linker_Objects.Last_Index();
    Link_State.Projected_Link_Length += static_cast<int64_t>(item.size()) + 1;
  }
  Link_State.Last_Binder_Object = Linker_Objects.Last_Index();

  // The option section: every later line counts with its leading characters.
  if (!options.empty()) {
    for (;;) {
      std::string_view line = reader.Next_Line();
      if (line == End_List_Line) break;
      Link_State.Projected_Link_Length += static_cast<int64_t>(line.size()) + 1;
      options.emplace_back(Item_Of(line));
    }
  }

  Make_Response_File_If_Needed();
  for (const std::string& option : options) Classify_Option_Line(option);
  if (Link_State.Shared_Runtime_Requested) Append(Linker_Options, Shared_Support_Switch);
}

void Compile_Binder_Body() {
  if (!Link_State.Compile_Main_Body) return;
  std::vector<std::string> arguments = Table_Strings(Binder_Options_From_ALI);
  for (std::string& a : Table_Strings(Binder_Options)) arguments.push_back(std::move(a));
  arguments.push_back(OS_Services::Normalize_Pathname(Link_State.Binder_Body_Name));
  if (Link_State.Echo_Commands) {
    Output::Put_String(Base_Name_No_Extension(Link_State.Compiler_Path));
    for (const std::string& a : arguments) {
      Output::Put_Char(' ');
      Output::Put_String(a);
    }
    Output::Put_Line_End();
  }
  if (Process_Services::Spawn_And_Wait(Link_State.Compiler_Path, arguments) != 0) {
    Delete_Response_File();
    Osint::Terminate_With_Code(Osint::E_Fatal);
  }
}

}  // namespace Vornlink
