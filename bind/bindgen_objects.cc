// The object file and option list at the end of the generated body, and
// its echoes under "-O" and "-K".

#include <algorithm>
#include <string>
#include <vector>

#include "bind/bind_files.h"
#include "bind/bind_opt.h"
#include "bind/bindgen_internal.h"
#include "core/file_services.h"
#include "core/namet.h"
#include "core/opt.h"
#include "core/osint.h"
#include "core/output.h"
#include "libinfo/ali.h"
#include "libinfo/binderr.h"

namespace Bindgen::Internal {

namespace {

// Writes the object files and linker options as Ada comment lines between a BEGIN and an END
// marker, and echoes them on request. Objects come first, then library directories, the static or
// shared switch, and the options sorted so that the run-time libraries fall between those of user
// units and those of internal units. Check_Object_List goes through the same objects and options
// and reports entries that would not fit on one line. It belongs before Generate_Object_List,
// which writes the texts as they are.
constexpr std::string_view Item_Prefix = "   --   ";

// The object files of the order that the list carries.
template <typename Each>
void For_Each_Listed_Object(const Bindo::Elaboration_Order& order, Each each) {
  for (ALI::U_Id u : order) {
    const ALI::Unit_Entry& e = ALI::Unit[u];
    // A spec with a separate body is passed over, so the object is taken at the body and not
    // listed twice.
    if (e.SAL_Interface || e.Part == ALI::Is_Spec) continue;
    Types::Name_Id object = ALI::ALIs[e.Owner_ALI].Object_File_Path;
    if (object == Types::No_Name) continue;
    std::string name = Namet::Name_Text(object);
    // An object path that names no regular file on disk is left out without a message.
    if (File_Services::Is_Regular_File(name)) each(object, name);
  }
}

// Each item is one Ada comment line, so text after a line terminator would land outside the
// comment and be read as program text.
bool Has_Line_Terminator(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

void Item(std::string_view text) { Line(std::string(Item_Prefix) + std::string(text)); }

// Writes TEXT as option items, one for each part between NUL characters,
// echoing each part under "-K".  An empty part (an empty option) is left
// out.
void Emit_Linker_Option(std::string_view text) {
  // The text "-lfoo", NUL, "-lbar" has length 11: the first part runs from 0 to 5, start moves to
  // 6, and the second part ends at 11, giving two items.
  size_t length = text.size();
  size_t start = 0;
  while (start + 1 < length) {
    if (text[start] == '\0') {
      ++start;
      continue;
    }
    size_t stop = start + 1;
    while (stop < length && text[stop] != '\0') ++stop;
    std::string_view part = text.substr(start, stop - start);
    if (Bind_Opt::List_Linker_Options) {
      if (!Bind_Opt::Zero_Formatting) {
        // The flag lives in G, so the heading appears once although this method is called for each
        // option.
        if (!G.Linker_Option_Heading_Written) {
          Output::Put_Line_End();
          Output::Put_String_Line("     LINKER OPTION LIST");
          Output::Put_Line_End();
          G.Linker_Option_Heading_Written = true;
        }
        Output::Put_String("   ");
      }
      Output::Put_String(part);
      Output::Put_Line_End();
    }
    Item(part);
    start = stop + 1;
  }
}

// Returns table indexes, which start at 1, instead of moving the entries themselves.
std::vector<int32_t> Sorted_Linker_Options() {
  std::vector<int32_t> entries;
  for (int32_t j = 1; j <= ALI::Linker_Options_Last_Used(); ++j) entries.push_back(j);
  auto before = [](int32_t i, int32_t j) {
    const ALI::Linker_Option_Entry& a = ALI::Linker_Options[i];
    const ALI::Linker_Option_Entry& b = ALI::Linker_Options[j];
    // Options of non-internal units go first; Generate_Object_List relies on this to split the
    // list at one point.
    if (a.From_Internal_Unit != b.From_Internal_Unit) return !a.From_Internal_Unit;
    // Later units come first: position 7 goes before position 3, so a library precedes those of
    // the units it may depend on. The stable sort keeps options of one unit in table order.
    return ALI::Unit[a.Unit].Order_Position > ALI::Unit[b.Unit].Order_Position;
  };
  std::stable_sort(entries.begin(), entries.end(), before);
  return entries;
}

}  // namespace

// Goes on after a finding, so one run reports each offending entry.
bool Check_Object_List(const Bindo::Elaboration_Order& order) {
  bool sound = true;
  For_Each_Listed_Object(order, [&](Types::Name_Id object, const std::string& name) {
    if (!Has_Line_Terminator(name)) return;
    Binderr::Binder_Insert_File_1 = object;
    Binderr::Binder_Message("object file name { contains a line terminator");
    sound = false;
  });
  for (int32_t j = 1; j <= ALI::Linker_Options_Last_Used(); ++j) {
    const ALI::Linker_Option_Entry& o = ALI::Linker_Options[j];
    if (!Has_Line_Terminator(Namet::Name_View(o.Name))) continue;
    std::string unit = Namet::Name_Text(ALI::Unit[o.Unit].Full_Unit_Name);
    // Cuts the two-character suffix, so that the message shows "ada.text_io" and not
    // "ada.text_io%b".
    if (unit.size() >= 2) unit.resize(unit.size() - 2);
    Binderr::Binder_Insert_Name = Namet::Find_Name_For_Text(unit);
    Binderr::Binder_Message("linker option of unit % contains a line terminator");
    sound = false;
  }
  return sound;
}

void Generate_Object_List(const Bindo::Elaboration_Order& order) {
  bool no_run_time_libraries = G.S.No_Run_Time || Bind_Opt::No_Run_Time_Library_Options;
  // A request for the shared run time wins over one for the static run time.
  bool static_run_time = Bind_Opt::Static_Run_Time && !Bind_Opt::Shared_Run_Time;
  Line("--  BEGIN Object file/option list");

  bool list_file = Bind_Opt::List_Objects && !Bind_Opt::Object_List_File_Name.empty();
  // The body is being written: a list file that cannot be created ends the
  // run without leaving this run's spec or a partial body behind.
  if (list_file && !Bind_Files::Try_Open_Listing_File(Bind_Opt::Object_List_File_Name))
    Fail_Generation("cannot create list file: " + Bind_Opt::Object_List_File_Name);
  For_Each_Listed_Object(order, [](Types::Name_Id, const std::string& name) {
    Item(name);
    if (Bind_Opt::List_Objects) {
      Output::Put_String(name);
      Output::Put_Line_End();
    }
  });
  // The list file is open only around the object loop; the option echoes below come after it is
  // closed.
  if (list_file) Bind_Files::Close_Listing_File();

  for (int32_t j = 1; j <= Osint::Library_Dir_Count(); ++j) {
    std::string dir = Osint::Library_Search_Dir(j);
    // A bare "-L" would take the next linker argument as its directory.
    if (!dir.empty()) Emit_Linker_Option("-L" + dir);
  }
  if (!no_run_time_libraries) Item(static_run_time ? "-static" : "-shared");

  // Both loops share k. With five options, three of them from non-internal units, the first loop
  // stops at k = 3, the run-time libraries follow, and the second loop writes the last two.
  std::vector<int32_t> options = Sorted_Linker_Options();
  size_t k = 0;
  for (; k < options.size() && !ALI::Linker_Options[options[k]].From_Internal_Unit; ++k)
    Emit_Linker_Option(Namet::Name_View(ALI::Linker_Options[options[k]].Name));
  if (!no_run_time_libraries) {
    if (G.Closure_Has_OS_Interface)
      Emit_Linker_Option(static_run_time ? "-lplovd" : Osint::Shared_Library_Switch("plovd"));
    Emit_Linker_Option(static_run_time ? "-lvorn" : Osint::Shared_Library_Switch("vorn"));
  }
  for (; k < options.size(); ++k)
    Emit_Linker_Option(Namet::Name_View(ALI::Linker_Options[options[k]].Name));

  if (Bind_Opt::List_Linker_Options && !Bind_Opt::Zero_Formatting) Output::Put_Line_End();
  Line("--  END Object file/option list   ");
}

}  // namespace Bindgen::Internal
