// The library-file check: whether the library file of a queued source is
// still valid, or the first reason why the source must be compiled.
#include <algorithm>
#include <string>
#include <vector>

#include "core/namet.h"
#include "core/opt.h"
#include "core/osint.h"
#include "core/output.h"
#include "libinfo/ali_util.h"
#include "libinfo/fname_uf.h"
#include "make/make.h"
#include "source/sinput.h"
#include "toolkit/switch_m.h"
#include "toolkit/vidorud.h"
#include "tree/errout.h"

namespace Make {

namespace {

constexpr std::string_view Arrow = "  -> ";

void Reason(Name_Id file, std::string_view text) {
  Vidorud::Verbose_Report(file, text, Types::No_Name, "", Arrow, 1);
}

bool Vorn_Family(std::string_view s) { return s.size() >= 6 && s.substr(1, 4) == "vorn"; }

// Tests 9 and 10: the compiler switches against those the file records.
bool Switches_Differ(ALI::ALI_Index a) {
  Switches_To_Check.clear();
  std::vector<std::string> saved = Compile_Arguments;
  Compile_Arguments.clear();
  Append_Arguments(saved);
  Detect_Assembly_Only();
  for (const std::string& arg : Compile_Arguments) {
    if (arg.size() < 2 || arg[0] != '-' || arg[1] == 'I' || arg[1] == 'c' || arg[1] == 'o')
      continue;
    for (std::string_view s : Switch::M::Expanded_Compiler_Switches(arg))
      Switches_To_Check.emplace_back(s);
  }
  const ALI::ALI_Entry& entry = ALI::ALIs[a];
  int32_t first = 1, last = 0;
  if (entry.First_Unit_Index <= entry.Last_Unit_Index) {
    first = ALI::Unit[entry.First_Unit_Index].First_Arg_Index;
    last = ALI::Unit[entry.First_Unit_Index].Last_Arg_Index;
  }
  std::string prev = "- ";
  int32_t j = first;
  for (const std::string& s : Switches_To_Check) {
    if (s[1] != prev[1] || (Vorn_Family(s) && Vorn_Family(prev) && s[5] != prev[5])) {
      prev = s;
      j = first;
    }
    int32_t k = j;
    while (k <= last && ALI::Args[k].Text() != s) ++k;
    if (k > last) {
      Reason(entry.Sfile, "switch mismatch \"" + s + "\"");
      return true;
    }
    j = k + 1;
  }
  int32_t recorded = 0;
  for (int32_t k = first; k <= last; ++k)
    if (ALI::Args[k].Text() != "-mrtp") ++recorded;
  if (recorded != static_cast<int32_t>(Switches_To_Check.size())) {
    Reason(entry.Sfile, "different number of switches");
    if (Opt::Verbose_Reasons) {
      for (int32_t k = first; k <= last; ++k) {
        Output::Put_String(ALI::Args[k].Text());
        Output::Put_Char(' ');
      }
      Output::Put_Line_End();
      for (const std::string& s : Switches_To_Check) {
        Output::Put_String(s);
        Output::Put_Char(' ');
      }
      Output::Put_Line_End();
    }
    return true;
  }
  return false;
}

// Past its check, only a dependency listing reads a library file's D lines
// again: without one, the lines of the file just read give their storage to
// the next file's, so that the table holds one file's lines, not the run's.
struct Dependency_Lines_Released {
  ALI::ALI_Index A;
  ~Dependency_Lines_Released() {
    if (List_Makefile_Dependencies) return;
    ALI::ALI_Entry& entry = ALI::ALIs[A];
    if (entry.Last_Sdep_Index != ALI::Sdep.Last_Index() ||
        entry.First_Sdep_Index > entry.Last_Sdep_Index)
      return;
    ALI::Sdep.Set_Last_Index(entry.First_Sdep_Index - 1);
    entry.Last_Sdep_Index = entry.First_Sdep_Index - 1;
  }
};

// The unit names known to be those of specs ("%s"), which have no new spec
// to look for, at the name's offset from the first, while the name table
// keeps its generation: every with-line of every file checked asks.
std::vector<uint8_t> Spec_Names;  // 1: a spec's name
uint32_t Spec_Names_Generation = 0;

// Set when a unit name without its "%s" or "%b" was met: the library file
// that holds it is malformed.
bool Malformed_Unit_Name = false;

[[gnu::noinline]] bool Look_For_New_Spec(Name_Id unit, uint64_t offset, Name_Id& spec_file) {
  std::string_view view = Namet::Name_View(unit);
  if (view.size() < 3 || view[view.size() - 2] != '%' ||
      (view.back() != 's' && view.back() != 'b')) {
    Malformed_Unit_Name = true;
    return false;
  }
  if (view.back() != 'b') {
    if (Spec_Names_Generation != Namet::Table_Generation()) {
      Spec_Names.clear();
      Spec_Names_Generation = Namet::Table_Generation();
    }
    if (offset < (uint64_t{1} << 31)) {
      if (offset >= Spec_Names.size())
        Spec_Names.resize(std::max<size_t>(offset + 1, 2 * Spec_Names.size()), 0);
      Spec_Names[offset] = 1;
    }
    return false;
  }
  std::string name(view);
  name.back() = 's';
  Name_Id spec = Fname::UF::Unit_File_Name_With_Mapping(Namet::Find_Name_For_Text(name));
  spec_file = spec;
  return spec != Types::No_Name && Osint::Source_Path_Of(spec) != Types::No_Name;
}

inline bool Known_Spec_Name(Name_Id unit) {
  const uint64_t offset = static_cast<uint64_t>(int64_t{unit} - Types::First_Name_Id);
  return offset < Spec_Names.size() && Spec_Names[offset] &&
         Spec_Names_Generation == Namet::Table_Generation();
}

}  // namespace

bool Has_New_Spec(Name_Id unit, Name_Id& spec_file) {
  if (Known_Spec_Name(unit)) [[likely]]
    return false;
  const uint64_t offset = static_cast<uint64_t>(int64_t{unit} - Types::First_Name_Id);
  return Look_For_New_Spec(unit, offset, spec_file);
}

bool Check_Library_File(Name_Id file, Name_Id lib_file, Name_Id full_lib_file,
                        Osint::File_Attributes& attr) {
  Osint::Source_Text_Buffer text =
      full_lib_file == Types::No_Name
          ? nullptr
          : Osint::Load_Found_Library_File(full_lib_file, attr, false, lib_file);
  Name_Id object_path = Osint::Last_Object_Path();
  Osint::Time_Stamp_Text library_stamp = Osint::Last_Library_Stamp();
  Osint::Time_Stamp_Text object_stamp = Osint::Last_Object_Stamp();
  Vidorud::Verbose_Report(full_lib_file == Types::No_Name ? lib_file : full_lib_file,
                          "being checked ...", Types::No_Name, "", "  ", 2);
  if (text == nullptr) {
    if (full_lib_file == Types::No_Name) {
      Reason(lib_file, "missing.");
    } else if (object_stamp.Chars[0] == ' ') {
      Reason(object_path, "missing.");
    } else {
      Vidorud::Verbose_Report(full_lib_file,
                              "(" + std::string(library_stamp.View()) + ") newer than", object_path,
                              "(" + std::string(object_stamp.View()) + ")", Arrow, 1);
    }
    return false;
  }
  ALI::ALI_Index a =
      ALI::Scan_ALI(lib_file, *text, {.Quiet_Format_Errors = true, .Skip_Keys = "X"});
  Osint::Free_Text_Buffer(text);
  if (a == ALI::No_ALI_Id) {
    Reason(full_lib_file, "incorrectly formatted ALI file");
    return false;
  }
  const Dependency_Lines_Released released{a};
  const ALI::ALI_Entry& entry = ALI::ALIs[a];
  if (entry.Version() != "VORN Lib v14") {
    Reason(full_lib_file, "compiled with old VORN version");
    return false;
  }
  if (entry.Had_Compile_Errors) {
    Reason(full_lib_file, "had errors, must be recompiled");
    return false;
  }
  if (Opt::Front_End_Mode == Opt::Check_Semantics) {
    std::string folded = Namet::Name_Text(file);
    Osint::Fold_File_Name_Case(folded);
    bool same = false;
    for (ALI::U_Id u = entry.First_Unit_Index; u <= entry.Last_Unit_Index; ++u)
      same = same || Namet::Name_View(ALI::Unit[u].Sfile) == folded;
    if (!same) {
      Reason(full_lib_file, "not generated for the same source");
      return false;
    }
  } else if (entry.No_Object_File) {
    Reason(full_lib_file, "has no corresponding object");
    return false;
  }
  if (Compare_Switches && Switches_Differ(a)) return false;

  Name_Id stale = ALI::Util::Register_Sources_And_Find_Stale(a, false);
  if (Opt::Minimal_Rebuild) {
    Sinput::Clear_Source_Files();
    // The messages that the checksums posted are kept and counted, never
    // written: their chain goes with the sources it points into.
    Errout::Forget_Message_Chain();
  }
  if (stale != Types::No_Name) {
    Name_Id path = Osint::Source_Path_Of(stale);
    if (path == Types::No_Name)
      Reason(stale, "missing");
    else
      Reason(path, "time stamp mismatch");
    return false;
  }

  // A spec that the file already lists as a dependency is not new.
  auto new_spec = [a](Name_Id unit, Name_Id& spec) {
    if (Known_Spec_Name(unit) || !Has_New_Spec(unit, spec)) return false;
    for (ALI::Sdep_Index d = ALI::ALIs[a].First_Sdep_Index; d <= ALI::ALIs[a].Last_Sdep_Index; ++d)
      if (ALI::Sdep[d].Sfile == spec) return false;
    return true;
  };
  Malformed_Unit_Name = false;
  for (ALI::U_Id u = ALI::ALIs[a].First_Unit_Index; u <= ALI::ALIs[a].Last_Unit_Index; ++u) {
    Name_Id spec = Types::No_Name;
    bool found =
        ALI::Unit[u].Part == ALI::Is_Body_Only && new_spec(ALI::Unit[u].Full_Unit_Name, spec);
    for (ALI::With_Index w = ALI::Unit[u].First_With_Index;
         !found && w <= ALI::Unit[u].Last_With_Index; ++w)
      found = ALI::Withs[w].Lib_Info_File != Types::No_Name &&
              new_spec(ALI::Withs[w].Withed_Unit, spec);
    if (Malformed_Unit_Name) {
      // A with line that names a unit without its "%s" or "%b": the file
      // is handled as any malformed library file, its source recompiled.
      Reason(full_lib_file, "incorrectly formatted ALI file");
      return false;
    }
    if (found) {
      Reason(Osint::Source_Path_Of(spec), "new spec");
      return false;
    }
  }

  Good_ALI.push_back(a);
  if (First_Compiled_File == Types::No_Name &&
      (Most_Recent_Obj_File == Types::No_Name ||
       Types::Stamp_After(object_stamp, Most_Recent_Stamp))) {
    Most_Recent_Obj_File = object_path;
    Most_Recent_Stamp = object_stamp;
  }
  return true;
}

}  // namespace Make
