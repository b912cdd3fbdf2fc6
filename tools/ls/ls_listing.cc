// The browser's listing: the command-line names turned into library-
// information files, each read once, then the column listing (objects,
// units, sources with their status) or the keyed listing.
#include <algorithm>
#include <string>

#include "core/file_name_kinds.h"
#include "core/namet.h"
#include "core/osint.h"
#include "core/output.h"
#include "core/types.h"
#include "libinfo/ali.h"
#include "libinfo/ali_util.h"
#include "libinfo/binderr.h"
#include "libinfo/butil.h"
#include "tools/ls/vornls.h"

namespace Vornls {

namespace {

using ALI::ALIs;
using ALI::Sdep;
using ALI::Unit;
using Output::Put_Line_End;
using Output::Put_String;
using Types::Name_Id;
using Types::No_Name;

// The caller's options, borrowed for one run. List_Files sets this before the column listing reads
// it; the keyed listing does not use it.
const Options* Opts = nullptr;

// --- Keyed listing.

constexpr std::string_view Keyed_Listing_Keys[27] = {
    "No_ALI",        "ALI",      "Unit",       "With",         "Source",         "Afile",
    "Ofile",         "Sfile",    "Name",       "Main",         "Kind",           "Flags",
    "Preelaborated", "Pure",     "Has_RACW",   "Remote_Types", "Shared_Passive", "RCI",
    "Predefined",    "Internal", "Is_Generic", "procedure",    "function",       "package",
    "subprogram",    "spec",     "body"};
// The values index Keyed_Listing_Keys, so both lists must keep the same order. The order also
// carries meaning: Put_Keyed_Line tests ranges such as k <= K_With, and Keyed_Listing adds a flag
// number to K_Preelaborated.
enum Key_Index : int32_t {
  K_No_ALI,
  K_ALI,
  K_Unit,
  K_With,
  K_Source,
  K_Afile,
  K_Ofile,
  K_Sfile,
  K_Name,
  K_Main,
  K_Kind,
  K_Flags,
  K_Preelaborated,
  K_Pure,
  K_Has_RACW,
  K_Remote_Types,
  K_Shared_Passive,
  K_RCI,
  K_Predefined,
  K_Internal,
  K_Is_Generic,
  K_Procedure,
  K_Function,
  K_Package,
  K_Subprogram,
  K_Spec,
  K_Body,
};

// Nesting depth of the keyed listing, three blanks a step: 0 for a library file, 1 for its units,
// 2 for their contents, 3 for those of a with.
int32_t Level = 0;
int32_t Flags_Written = 0;

void Put_Keyed_Line(int32_t k) {
  std::string_view key = Keyed_Listing_Keys[k];
  if (k <= K_Flags) {
    for (int32_t i = 0; i < Level; ++i) Put_String("   ");
    Put_String(key);
    if (key.size() <= 12) Output::Put_Spaces(static_cast<int32_t>(13 - key.size()));
    Put_String("=>");
    // Keys up to K_With are headings and end their line. K_Source to K_Name leave a blank for the
    // value. K_Main, K_Kind and K_Flags add nothing, because the words that follow bring their own
    // blank.
    if (k <= K_With) {
      Put_Line_End();
    } else if (k <= K_Name) {
      Put_String(" ");
    }
    return;
  }
  if (k <= K_Is_Generic) {
    // The first flag of a unit writes the Flags key before itself, so a unit without flags gets no
    // such line. The inner call returns from the branch above and goes no deeper.
    if (Flags_Written == 0) Put_Keyed_Line(K_Flags);
    ++Flags_Written;
  }
  Put_String(" ");
  Put_String(key);
}

void Put_Keyed_Value(int32_t k, std::string_view value) {
  Put_Keyed_Line(k);
  Put_String(value);
  Put_Line_End();
}

// Drops the two-character ending of a unit name: ada.text_io%s gives ada.text_io. A shorter text
// is returned whole.
std::string Without_Suffix_Letters(Name_Id unit_name) {
  std::string text = Namet::Name_Text(unit_name);
  if (text.size() >= 2) text.resize(text.size() - 2);
  return text;
}

bool Is_Spec_Name(Name_Id unit_name) {
  std::string_view text = Namet::Name_View(unit_name);
  return text.size() >= 2 && text.substr(text.size() - 2) == "%s";
}

void Put_Keyed_Unit_Name(Name_Id unit_name) {
  Put_Keyed_Value(K_Name, Without_Suffix_Letters(unit_name));
}

// Prints the path where the source is found, or nothing. A missing x.adb is looked up once more as
// x.ads, so the path of a spec can stand for a body.
void Put_Keyed_Source(Name_Id sfile) {
  if (sfile == No_Name) return;
  Name_Id path = Osint::Source_Path_Of(sfile);
  if (path == No_Name) {
    std::string text = Namet::Name_Text(sfile);
    if (text.size() > 4 && text.substr(text.size() - 4) == ".adb") {
      text.replace(text.size() - 4, 4, ".ads");
      path = Osint::Source_Path_Of(Namet::Find_Name_For_Text(text));
    }
  }
  if (path != No_Name) Put_Keyed_Value(K_Sfile, Namet::Name_View(path));
}

// Walks the index ranges that each library file has in the tables. A range whose last index is
// below its first is empty, and its loop does not run.
void Keyed_Listing() {
  for (ALI::ALI_Index a = 1; a <= ALI::ALIs_Last_Used(); ++a) {
    const ALI::ALI_Entry& entry = ALIs[a];
    Level = 0;
    Put_Keyed_Line(K_ALI);
    Level = 1;
    if (entry.Lib_Info_File != No_Name)
      Put_Keyed_Value(K_Afile, Namet::Name_View(entry.Lib_Info_File));
    if (entry.Object_File_Path != No_Name)
      Put_Keyed_Value(K_Ofile, Namet::Name_View(entry.Object_File_Path));
    Put_Keyed_Source(entry.Sfile);
    if (entry.Main_Kind != ALI::None) {
      Put_Keyed_Line(K_Main);
      Put_Keyed_Line(entry.Main_Kind == ALI::Proc ? K_Procedure : K_Function);
      Put_Line_End();
    }
    for (ALI::U_Id u = entry.First_Unit_Index; u <= entry.Last_Unit_Index; ++u) {
      const ALI::Unit_Entry& unit = Unit[u];
      Level = 1;
      Put_Keyed_Line(K_Unit);
      Level = 2;
      Put_Keyed_Unit_Name(unit.Full_Unit_Name);
      Put_Keyed_Line(K_Kind);
      Put_Keyed_Line(unit.Kind == 'p' ? K_Package : K_Subprogram);
      Put_Keyed_Line(Is_Spec_Name(unit.Full_Unit_Name) ? K_Spec : K_Body);
      Put_Line_End();
      Put_Keyed_Source(unit.Sfile);
      Flags_Written = 0;
      // Same order as the keys from K_Preelaborated on: flag 0 is Preelaborated, flag 8 is
      // Is_Generic. Moving one without the other would print wrong names.
      const bool flags[] = {unit.Preelaborable, unit.Pure,           unit.Has_RACW,
                            unit.Remote_Types,  unit.Shared_Passive, unit.RCI,
                            unit.Predefined,    unit.Internal,       unit.Is_Generic};
      for (int32_t f = 0; f < 9; ++f)
        if (flags[f]) Put_Keyed_Line(K_Preelaborated + f);
      if (Flags_Written > 0) Put_Line_End();
      for (ALI::With_Index w = unit.First_With_Index; w <= unit.Last_With_Index; ++w) {
        const ALI::With_Entry& with = ALI::Withs[w];
        Level = 2;
        Put_Keyed_Line(K_With);
        Level = 3;
        Put_Keyed_Unit_Name(with.Withed_Unit);
        Put_Keyed_Line(K_Kind);
        Put_Keyed_Line(Is_Spec_Name(with.Withed_Unit) ? K_Spec : K_Body);
        Put_Line_End();
        if (with.Lib_Info_File != No_Name)
          Put_Keyed_Value(K_Afile, Namet::Name_View(with.Lib_Info_File));
        Put_Keyed_Source(with.Sfile);
        Level = 2;
      }
      Level = 1;
    }
    for (ALI::Sdep_Index s = entry.First_Sdep_Index; s <= entry.Last_Sdep_Index; ++s)
      Put_Keyed_Value(K_Source, Namet::Name_View(Sdep[s].Sfile));
    Level = 0;
  }
}

// --- Column listing.

int32_t Object_Width = 11;
int32_t Unit_Width = 11;
int32_t Source_Width = 11;
bool Wrap_Columns = false;
int32_t Object_Column_End = 0;
int32_t Unit_Column_Start = 0;
int32_t Unit_Column_End = 0;
int32_t Source_Column_Start = 0;
int32_t Source_Column_End = 0;

int32_t Length(std::string_view s) { return static_cast<int32_t>(s.size()); }

// Names_Internal_Unit takes no argument and judges the loaded name, so Load_Name must come first.
bool Is_Internal_Unit_Name(Name_Id unit_name) {
  Namet::Load_Name(unit_name);
  return Butil::Names_Internal_Unit();
}

// Compute_Widths and Column_Listing both ask this, so files left out do not widen the columns. A
// file without units is listed; otherwise its first unit decides.
bool Listed(ALI::ALI_Index a) {
  if (Opts->Include_Internal_Units) return true;
  const ALI::ALI_Entry& entry = ALIs[a];
  if (entry.First_Unit_Index > entry.Last_Unit_Index) return true;
  return !Is_Internal_Unit_Name(Unit[entry.First_Unit_Index].Full_Unit_Name);
}

void Print_File_Status(File_Status status, bool long_form) {
  Put_String(long_form ? Long_Status(status) : Short_Status(status));
}

void Put_Object_Name(Name_Id object) {
  if (!Opts->Show_Objects) return;
  std::string name = object == No_Name ? std::string("<no_obj>") : Namet::Name_Text(object);
  if (object != No_Name) {
    if (auto canonical = Osint::Host_File_Name_As_Canonical(name)) name = *canonical;
  }
  Put_String(name);
  if (Opts->Show_Sources || Opts->Show_Units) {
    if (Wrap_Columns) {
      Put_Line_End();
      Put_String("   ");
    } else {
      // The canonical form may be longer than the name that was measured, so the blanks are held
      // at 0 or more.
      Output::Put_Spaces(std::max(0, Object_Column_End - Length(name)));
    }
  }
}

// Prints one source with its status. The checks stop at the first that fits: no path, equal time
// stamp, equal checksum, another copy with the recorded stamp, else modified. A checksum is thus
// computed only when the stamps differ.
void Put_Source_Info(ALI::Sdep_Index s) {
  if (s == 0 || !Opts->Show_Sources) return;
  const ALI::Sdep_Entry& dep = Sdep[s];
  File_Status status;
  Name_Id shown;
  Name_Id path = Osint::Source_Path_Of(dep.Sfile);
  if (path == No_Name) {
    status = Status_Not_Found;
    shown = dep.Sfile;
  } else if (Types::Stamps_Match(Osint::File_Stamp_Of(path), dep.Time_Stamp)) {
    status = Status_Unchanged;
    shown = path;
  } else if (ALI::Util::Source_Checksums_Equal(ALI::Util::Compute_File_Checksum(dep.Sfile),
                                               dep.Source_Checksum)) {
    status = Status_Checksum_Equal;
    shown = path;
  } else {
    Name_Id copy = Osint::Find_Source_With_Stamp(dep.Sfile, dep.Time_Stamp);
    if (copy != No_Name) {
      status = Status_Hidden;
      shown = copy;
    } else {
      status = Status_Modified;
      shown = path;
    }
  }
  std::string name = Namet::Name_Text(shown);
  if (auto canonical = Osint::Host_File_Name_As_Canonical(name)) name = *canonical;
  if (Opts->Verbose) {
    Put_String("  Source => ");
    Put_String(name);
    Print_File_Status(status, true);
    Put_Line_End();
    Put_String("   ");
  } else {
    if (!Opts->Column_Selection_Made) Print_File_Status(status, false);
    Put_String(name);
  }
}

// Measures the listed files before a line is printed, since the padding of the first line depends
// on the longest name.
void Compute_Widths() {
  for (ALI::ALI_Index a = 1; a <= ALI::ALIs_Last_Used(); ++a) {
    if (!Listed(a)) continue;
    const ALI::ALI_Entry& entry = ALIs[a];
    // Only the first unit counts, as plain output shows no other. The length less 1 drops the two
    // suffix characters and adds a separating blank: ada.text_io%s has 13, so 12.
    if (Opts->Show_Units && entry.First_Unit_Index <= entry.Last_Unit_Index)
      Unit_Width = std::max(Unit_Width,
                            Namet::Name_Length_Of(Unit[entry.First_Unit_Index].Full_Unit_Name) - 1);
    if (Opts->Show_Sources && entry.Sfile != No_Name) {
      Name_Id path = Osint::Source_Path_Of(entry.Sfile);
      Source_Width =
          std::max(Source_Width, path != No_Name ? 1 + Namet::Name_Length_Of(path)
                                                 : 1 + Namet::Name_Length_Of(entry.Sfile) + 13);
    }
    if (Opts->Show_Objects) {
      if (entry.No_Object_File || entry.Object_File_Path == No_Name) {
        Object_Width = std::max(Object_Width, 8);
      } else {
        Object_Width = std::max(Object_Width, 1 + Namet::Name_Length_Of(entry.Object_File_Path));
      }
    }
  }
  // All three widths count, with 11 for a column that is not shown: an object width of 60 gives 60
  // + 11 + 11 = 82 and wraps.
  Wrap_Columns = Opts->Verbose || Object_Width + Unit_Width + Source_Width > 80;
  Object_Column_End = Opts->Show_Objects ? Object_Width + 1 : 0;
  Unit_Column_Start = Object_Column_End + 1;
  Unit_Column_End = Opts->Show_Units ? Unit_Column_Start + Unit_Width : Unit_Column_Start - 1;
  Source_Column_Start = std::min(Unit_Column_End + 1, 80);
  Source_Column_End =
      Opts->Show_Sources ? Source_Column_Start + Source_Width : Source_Column_Start - 1;
}

void Put_Unit_Flags(const ALI::Unit_Entry& u) {
  const std::pair<bool, std::string_view> flags[] = {
      {u.Preelaborable, " Preelaborable"},
      {u.No_Elab_Code, " No_Elab_Code"},
      {u.Pure, " Pure"},
      {u.Dynamic_Elab, " Dynamic_Elab"},
      {u.Has_RACW, " Has_RACW"},
      {u.Remote_Types, " Remote_Types"},
      {u.Shared_Passive, " Shared_Passive"},
      {u.RCI, " RCI"},
      {u.Predefined, " Predefined"},
      {u.Internal, " Internal"},
      {u.Is_Generic, " Is_Generic"},
      {u.Init_Scalars, " Init_Scalars"},
      {u.SAL_Interface, " SAL_Interface"},
      {u.Body_Needed_For_SAL, " Body_Needed_For_SAL"},
      {u.Elaborate_Body, " Elaborate Body"}};
  bool any = false;
  for (const auto& f : flags) any = any || f.first;
  if (!any) return;
  Put_Line_End();
  Put_String("     Flags  =>");
  for (const auto& f : flags)
    if (f.first) Put_String(f.second);
}

// Lists the restrictions set, then those violated, each group under a heading that appears only if
// it has a member. Headings and items begin with a line end, because the caller leaves its last
// line open.
void Put_Restrictions(const ALI::ALI_Restriction_Info& r) {
  const int32_t first_parameter = ALI::First_Parameter_Restriction;
  bool any_set = false;
  bool any_violated = false;
  for (int32_t id = 0; id < ALI::Restriction_Count; ++id) {
    any_set = any_set || r.Set[id];
    any_violated = any_violated || r.Violated[id];
  }
  if (any_set) {
    Put_Line_End();
    Put_String("     pragma Restrictions  =>");
    for (int32_t id = 0; id < ALI::Restriction_Count; ++id) {
      if (!r.Set[id]) continue;
      Put_Line_End();
      Output::Put_Spaces(7);
      Put_String(Put_Restriction_Name(id));
      // Ids from first_parameter on carry a number, kept in arrays that start at 0, hence the
      // subtraction.
      if (id >= first_parameter) {
        int32_t value = r.Value[id - first_parameter];
        Put_String(value < 0 ? " =>" : " => ");
        Output::Put_Int(value);
      }
    }
  }
  if (any_violated) {
    Put_Line_End();
    Put_String("     Restrictions violated =>");
    for (int32_t id = 0; id < ALI::Restriction_Count; ++id) {
      if (!r.Violated[id]) continue;
      Put_Line_End();
      Output::Put_Spaces(7);
      Put_String(Put_Restriction_Name(id));
      // A count is shown only above 0, and Unknown makes it a lower bound: 3 then prints as "=> at
      // least 3".
      if (id >= first_parameter && r.Count[id - first_parameter] > 0) {
        Put_String(" =>");
        if (r.Unknown[id - first_parameter]) Put_String(" at least");
        Put_String(" ");
        Output::Put_Int(r.Count[id - first_parameter]);
      }
    }
  }
}

// Leaves its last line open for the source or the line end that follows. The restrictions belong
// to the library file, so they are repeated under each unit shown.
void Put_Verbose_Unit_Block(const ALI::ALI_Entry& entry, const ALI::Unit_Entry& u) {
  Put_String("Unit => ");
  Put_Line_End();
  Put_String("     Name   => ");
  Put_String(Without_Suffix_Letters(u.Full_Unit_Name));
  Put_Line_End();
  Put_String("     Kind   => ");
  Put_String(u.Kind == 'p' ? "package " : "subprogram ");
  Put_String(Is_Spec_Name(u.Full_Unit_Name) ? "spec" : "body");
  Put_Unit_Flags(u);
  Put_Restrictions(entry.Restrictions());
  if (Opts->Show_Sources) {
    Put_Line_End();
    Put_String("   ");
  }
}

[[noreturn]] void Fail_Missing_Dependency(const ALI::ALI_Entry& entry, const ALI::Unit_Entry& u) {
  Put_Line_End();
  // Flushes before output moves to standard error, so that the listing so far still goes to
  // standard output.
  Output::Flush_Buffer();
  Binderr::Binder_Insert_Unit_1 = u.Full_Unit_Name;
  Binderr::Binder_Insert_File_1 = entry.Lib_Info_File;
  // Always on standard error, whatever the verbose options.
  Output::Select_Error_Output();
  Binderr::Write_Binder_Message_Text("wrong ALI format, can't find dependency line for $ in {",
                                     false);
  Output::Flush_Buffer();
  Osint::Terminate_With_Code(Osint::E_Fatal);
}

void Column_Listing() {
  Compute_Widths();
  for (ALI::ALI_Index a = 1; a <= ALI::ALIs_Last_Used(); ++a) {
    if (!Listed(a)) continue;
    const ALI::ALI_Entry& entry = ALIs[a];
    Put_Object_Name(entry.No_Object_File ? No_Name : entry.Object_File_Path);
    // Plain output shows the first unit only. The minimum also covers a file without units: first
    // 5 and last 4 give 4, so the loop does not run.
    ALI::U_Id last = Opts->Verbose ? entry.Last_Unit_Index
                                   : std::min(entry.Last_Unit_Index, entry.First_Unit_Index);
    for (ALI::U_Id k = entry.First_Unit_Index; k <= last; ++k) {
      const ALI::Unit_Entry& u = Unit[k];
      if (Opts->Verbose && k != entry.First_Unit_Index && Opts->Column_Selection_Made &&
          Opts->Show_Units)
        Put_Line_End();
      if (Opts->Show_Units) {
        if (Opts->Verbose) {
          Put_Verbose_Unit_Block(entry, u);
        } else {
          std::string name = Without_Suffix_Letters(u.Full_Unit_Name);
          Put_String(name);
          if (Opts->Show_Sources) {
            if (Wrap_Columns) {
              Put_Line_End();
              Put_String("   ");
            } else {
              Output::Put_Spaces(std::max(0, Unit_Column_End - Unit_Column_Start - Length(name)));
            }
          }
        }
      }
      // The search runs even when sources are not shown, so a unit whose source is not among the
      // file's dependencies ends the run then too. It is skipped only when the full dependency
      // list follows.
      if (!(Opts->List_Dependencies && Opts->Show_Sources)) {
        ALI::Sdep_Index found = 0;
        for (ALI::Sdep_Index s = entry.First_Sdep_Index; s <= entry.Last_Sdep_Index; ++s)
          if (Sdep[s].Sfile == u.Sfile) {
            found = s;
            break;
          }
        if (found == 0) Fail_Missing_Dependency(entry, u);
        Put_Source_Info(found);
      }
    }
    if (Opts->List_Dependencies && Opts->Show_Sources) {
      if (Opts->Verbose) {
        Put_String("depends upon");
        Put_Line_End();
        Put_String("   ");
      } else {
        Put_Line_End();
      }
      for (ALI::Sdep_Index s = entry.First_Sdep_Index; s <= entry.Last_Sdep_Index; ++s) {
        if (!Opts->Include_Internal_Units && Sdep[s].Sfile != No_Name &&
            File_Name_Kinds::Names_Internal_File(Sdep[s].Sfile, true))
          continue;
        if (Opts->Verbose) {
          Put_String("   ");
          Put_Source_Info(s);
        } else {
          if (Wrap_Columns) {
            Put_String("   ");
          } else {
            // Puts a dependency below the source on the file's first line: with three columns of
            // 11, that line has 12 + 11 = 23 characters before its source, and Source_Column_Start
            // - 2 is 25 - 2 = 23.
            Output::Put_Spaces(std::max(0, Source_Column_Start - 2));
          }
          Put_Source_Info(s);
          Put_Line_End();
        }
      }
    }
    Put_Line_End();
  }
}

}  // namespace

// Gives mixed case whatever the table holds: the first letter and those after '_' are raised, the
// rest lowered, so NO_TASKS becomes No_Tasks. Only ASCII letters change.
std::string Put_Restriction_Name(int32_t id) {
  std::string name(ALI::Restriction_Names[id]);
  bool upper = true;
  for (char& c : name) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    upper = c == '_';
  }
  return name;
}

// Reads the files, then prints one listing. The keyed listing returns 0; the column listing ends
// the process with pending, which a missing library file sets to E_Fatal.
int List_Files(const Options& options, Osint::Exit_Kind pending) {
  Opts = &options;
  // Both listings walk the tables from 1 to the last entry, so entries left from an earlier run
  // would be printed again.
  ALI::Reset_ALI_Tables();
  ALI::Util::Reset_Source_Records();
  if (!options.Keyed_Listing) {
    // Messages about missing files go to standard error, out of the listing; the keyed form
    // instead keeps them in it as No_ALI entries.
    Output::Flush_Buffer();
    Output::Select_Error_Output();
  }
  while (Osint::Files_Remain()) {
    Name_Id file = Osint::Take_Next_File();
    Name_Id lib_file = Osint::Library_File_Of(file, 0);
    Name_Id path = Osint::Library_Path_Of(lib_file);
    if (path == No_Name) {
      if (options.Keyed_Listing) {
        Level = 0;
        Put_Keyed_Line(K_No_ALI);
        if (lib_file != No_Name) {
          Level = 1;
          Put_Keyed_Value(K_Afile, Namet::Name_View(lib_file));
          Level = 0;
        }
      } else {
        Put_String("Can't find library info for \"");
        Put_String(Namet::Name_View(file));
        Put_String("\"");
        Put_Line_End();
        pending = Osint::E_Fatal;
      }
      continue;
    }
    // A library file whose name already carries a value is skipped; no other test here stops a
    // repeated name from being scanned twice.
    if (Namet::Name_Int_Info(lib_file) != 0) continue;
    Osint::Source_Text_Buffer text = Osint::Load_Library_File(lib_file, true);
    ALI::Scan_ALI(lib_file, *text, {.Skip_Keys = "X", .Skip_Unknown_Keys = true});
    Osint::Free_Text_Buffer(text);
  }
  // Flushes first, or messages still in the buffer would come out on standard output.
  Output::Flush_Buffer();
  Output::Select_Standard_Output();

  if (options.Keyed_Listing) {
    Keyed_Listing();
    Output::Flush_Buffer();
    return 0;
  }
  Column_Listing();
  Namet::Report_Name_Table_Statistics();
  Output::Flush_Buffer();
  Osint::Terminate_With_Code(pending);
}

}  // namespace Vornls
