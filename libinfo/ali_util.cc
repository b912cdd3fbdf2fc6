#include "libinfo/ali_util.h"

#include <string>
#include <vector>

#include "core/debug.h"
#include "core/flat_map.h"
#include "core/namet.h"
#include "core/opt.h"
#include "core/output.h"
#include "libinfo/binderr.h"
#include "source/stringt.h"

namespace ALI::Util {

constinit Tables::Table<Source_Entry, 1, 1000, 200> Source{"Source"};

bool Interface_Library_Seen = false;

namespace {

constinit Flat_Maps::Flat_Set<File_Name_Id> Interface_Library_Units;

void Add_Interface_Library_Unit(File_Name_Id name) { Interface_Library_Units.Insert(name); }

// The source records of a library file's dependencies, in D-line order, as its
// registration left them (0 for a dependency without a valid name).
std::vector<int32_t> Registered_Slots;

bool Valid(File_Name_Id name) { return Namet::Is_Valid_Name_Id(name); }

void Post(std::string_view text, File_Name_Id file_1, File_Name_Id file_2 = Types::No_Name) {
  Binderr::Binder_Insert_File_1 = file_1;
  Binderr::Binder_Insert_File_2 = file_2;
  Binderr::Binder_Message(text);
}

bool Regular_File_Here(File_Name_Id name) {
  Osint::File_Attributes attr = Osint::Empty_File_Attributes;
  return Osint::Regular_File_From_Attributes(Namet::Name_View(name), attr);
}

}  // namespace

bool Is_Interface_Library_Unit(File_Name_Id name) { return Interface_Library_Units.Contains(name); }

void Initialize_Source_Records() {
  Source.Reset_Table();
  Registered_Slots.clear();
  Interface_Library_Units.Clear();
  Interface_Library_Seen = false;
}

void Reset_Source_Records() {
  for (int32_t s = 1; s <= Source.Last_Index(); ++s) {
    if (Valid(Source[s].Sfile)) Namet::Set_Name_Int_Info(Source[s].Sfile, 0);
    Source[s].Found_On_Disk = false;
  }
  Source.Reset_Table();
  Interface_Library_Units.Clear();
}

namespace {

// The stamp of a source along the source path (blanks when it is not
// found), taken from the status query that found it: one query per source.
Osint::Time_Stamp_Text Located_Source_Stamp(File_Name_Id f) {
  Osint::File_Attributes attr = Osint::Empty_File_Attributes;
  Types::Path_Name_Id path = Osint::Source_Path_With_Attributes(f, attr);
  if (path == Types::No_Name) return Osint::Empty_Time_Stamp;
  Osint::OS_Time t = Osint::Modification_Time_From_Attributes(Namet::Name_View(path), attr);
  if (t == Osint::Invalid_Time || attr.Status < 0) return Osint::Empty_Time_Stamp;
  if (Osint::Source_Date_Epoch_Limit != Osint::Invalid_Time && t > Osint::Source_Date_Epoch_Limit)
    t = Osint::Source_Date_Epoch_Limit;
  return Osint::Stamp_Of_Time(t);
}

}  // namespace

namespace {

// A new record for the source of DEP, a line of A; returns its index.
int32_t New_Source_Record(ALI_Index A, const Sdep_Entry& dep) {
  const File_Name_Id f = dep.Sfile;
  Source_Entry e{};
  e.Sfile = f;
  e.Source_Checksum = dep.Source_Checksum;
  e.Stamps_Agree = e.Checksums_Agree = true;
  e.Time_Stamp = dep.Time_Stamp;
  e.Stamp_Origin = ALIs[A].Lib_Info_File;
  if (Opt::Locate_Sources) {
    Osint::Time_Stamp_Text found = Located_Source_Stamp(f);
    if (found.Chars[0] != ' ') {
      e.Time_Stamp = found;
      e.Found_On_Disk = true;
      e.Stamp_Origin = f;
    } else if (Opt::All_Sources_Required) {
      Post("cannot locate {", f);
    }
  }
  Source.Add_Item(e);
  Namet::Set_Name_Int_Info(f, Source.Last_Index());
  return Source.Last_Index();
}

// Record E of a source whose stamp differs from that of DEP, a line of A.
void Judge_Different_Stamp(ALI_Index A, const Sdep_Entry& dep, Source_Entry& e) {
  e.Stamps_Agree = false;
  if (!Opt::Locate_Sources && Regular_File_Here(dep.Sfile)) {
    Osint::Time_Stamp_Text here = Osint::Source_Stamp_Of(dep.Sfile);
    if (here.Chars[0] != ' ') {
      e.Time_Stamp = here;
      e.Found_On_Disk = true;
      e.Stamp_Origin = dep.Sfile;
    }
  }
  if (!e.Found_On_Disk && Osint::Stamp_Before(e.Time_Stamp, dep.Time_Stamp)) {
    e.Time_Stamp = dep.Time_Stamp;
    e.Stamp_Origin = ALIs[A].Lib_Info_File;
  }
}

// While Register_Sources_Of_All_Libraries registers every file, by stored
// entry of the dependency lines (Sdep.Entry_Of): the record that a line
// naming the entry found it agreeing with, unchanged (Slot 0 for none),
// and whether that made the line current; good while Record_Changes, which
// counts the changes made to records, stays as it was then.  A line of a
// later file that shares the entry needs no lookup: its record still holds
// what that line found.  (Empty otherwise and on the plain path.)
struct Entry_Verdict {
  int32_t Slot;
  uint32_t Changes;
  bool Current;
};
std::vector<Entry_Verdict> Verdicts;
uint32_t Record_Changes = 0;

// Registers every dependency of A, keeping their records in Registered_Slots,
// and returns the first dependency from which the stale search must look:
// past A's last when every source was found on disk with the stamp its line
// records.  Such a verdict, taken as each line is registered, holds at the
// end unless a record's stamp was judged anew on the way (records change in
// no other way); then the search starts from the first line.
Sdep_Index Register_Dependencies(ALI_Index A) {
  const Sdep_Index first = ALIs[A].First_Sdep_Index, last = ALIs[A].Last_Sdep_Index;
  const int32_t count = last >= first ? last - first + 1 : 0;
  Registered_Slots.assign(static_cast<size_t>(count), 0);
  if (count == 0) return first;
  // The records move only when a new one is added.
  int32_t* const slots = Registered_Slots.data();
  Source_Entry* records = Source.Data();  // record R at R - 1
  uint32_t record_count = static_cast<uint32_t>(Source.Last_Index());
  // Names are only ever added: one up to the last when the loop starts
  // stays valid, and only one above it needs the full check.
  const uint32_t known_names =
      static_cast<uint32_t>(int64_t{Namet::Last_Name_Id()} - Types::First_Name_Id);
  int32_t search_from = count;
  bool record_changed = false;
  for (int32_t i = 0; i < count; ++i) {
    Entry_Verdict* verdict = nullptr;
    if (!Verdicts.empty()) {
      verdict = &Verdicts[static_cast<size_t>(Sdep.Entry_Of(first + i))];
      if (verdict->Slot != 0 && verdict->Changes == Record_Changes) {
        slots[i] = verdict->Slot;
        if (!verdict->Current && search_from == count) search_from = i;
        continue;
      }
    }
    const Sdep_Entry& dep = Sdep[first + i];
    const File_Name_Id f = dep.Sfile;
    const uint32_t offset = static_cast<uint32_t>(int64_t{f} - Types::First_Name_Id);
    if (offset > known_names) [[unlikely]] {
      if (f < Types::First_Name_Id || !Valid(f)) continue;
    }
    int32_t s = Namet::Name_Int_Info(f);
    bool current;
    if (static_cast<uint32_t>(s) - 1u < record_count && records[s - 1].Sfile == f) [[likely]] {
      Source_Entry& e = records[s - 1];
      const uint32_t changes = Record_Changes;
      if (!Source_Checksums_Equal(dep.Source_Checksum, e.Source_Checksum)) {
        e.Checksums_Agree = false;
        e.Source_Checksum = dep.Source_Checksum;
        ++Record_Changes;
      }
      if (Osint::Stamps_Match(dep.Time_Stamp, e.Time_Stamp)) [[likely]] {
        current = e.Found_On_Disk;
        if (verdict != nullptr && changes == Record_Changes) *verdict = {s, changes, current};
      } else {
        current = false;
        record_changed = true;
        ++Record_Changes;
        Judge_Different_Stamp(A, dep, e);
      }
    } else {
      s = New_Source_Record(A, dep);
      records = Source.Data();
      record_count = static_cast<uint32_t>(Source.Last_Index());
      const Source_Entry& e = records[s - 1];
      current = e.Found_On_Disk && Osint::Stamps_Match(dep.Time_Stamp, e.Time_Stamp);
    }
    slots[i] = s;
    if (!current) [[unlikely]] {
      if (search_from == count) search_from = i;
    }
  }
  return record_changed ? first : first + search_from;
}

// The first stale source of A, given each dependency's source record by
// SLOT_OF (0 when it has none).
template <typename Slot_Function>
File_Name_Id First_Stale_Source(ALI_Index A, Sdep_Index from, bool read_only,
                                Slot_Function slot_of) {
  const Sdep_Index last = ALIs[A].Last_Sdep_Index;
  for (Sdep_Index d = from; d <= last; ++d) {
    const int32_t s = slot_of(d);
    if (s == 0) continue;
    File_Name_Id f = Sdep[d].Sfile;
    if (Opt::Minimal_Rebuild && !Osint::Stamps_Match(Sdep[d].Time_Stamp, Source[s].Time_Stamp)) {
      Stringt::Mark_String_Tables();
      Checksum_Word computed = Compute_File_Checksum(f);
      if (Source_Checksums_Equal(computed, Source[s].Source_Checksum)) {
        if (Opt::Verbose_Reasons) {
          Output::Put_String("   ");
          Namet::Put_Name(f);
          Output::Put_String(": up to date, different timestamps but same checksum");
          Output::Put_Line_End();
        }
        Sdep.Set_Time_Stamp(d, Source[s].Time_Stamp);
      }
      Stringt::Release_String_Tables();
    }
    const Source_Entry& e = Source[s];
    if (!read_only && !e.Found_On_Disk) return e.Sfile;
    if (e.Found_On_Disk && !Osint::Stamps_Match(Sdep[d].Time_Stamp, e.Time_Stamp)) {
      if (Debug::Plain_Flag('t')) {
        Output::Put_String("Source: \"");
        Namet::Put_Name(f);
        Output::Put_Char('"');
        Output::Put_Line_End();
        Output::Put_String("   time stamp expected: ");
        Output::Put_String(Sdep[d].Time_Stamp.View());
        Output::Put_Line_End();
        Output::Put_String("      time stamp found: ");
        Output::Put_String(e.Time_Stamp.View());
        Output::Put_Line_End();
      }
      return e.Sfile;
    }
  }
  return Types::No_Name;
}

}  // namespace

void Register_Sources_Of_Library(ALI_Index A) { (void)Register_Dependencies(A); }

void Register_Sources_Of_All_Libraries() {
  // The verdicts hold for this walk only, however it ends.
  struct Verdicts_Dropped {
    ~Verdicts_Dropped() {
      Verdicts.clear();
      Verdicts.shrink_to_fit();
    }
  } dropped;
  if (!Debug::Plain_Path()) Verdicts.assign(static_cast<size_t>(Sdep.Last_Stored()) + 1, {});
  for (ALI_Index a = 1; a <= ALIs.Last_Index(); ++a) Register_Sources_Of_Library(a);
}

Checksum_Word Compute_File_Checksum(File_Name_Id source_file) {
  if (!Valid(source_file)) return No_Checksum;
  Types::Path_Name_Id path = Osint::Find_Path_Direct(source_file, Osint::Source, false);
  if (!Valid(path)) return No_Checksum;
  const std::string text(Namet::Name_View(path));  // the view would not outlive the load
  return Compute_Source_Checksum(std::string_view(text));
}

File_Name_Id Find_Stale_Source(ALI_Index A, bool read_only) {
  return First_Stale_Source(A, ALIs[A].First_Sdep_Index, read_only, [](Sdep_Index d) -> int32_t {
    File_Name_Id f = Sdep[d].Sfile;
    if (!Valid(f)) return 0;
    int32_t s = Namet::Name_Int_Info(f);
    return s <= 0 || s > Source.Last_Index() ? 0 : s;  // 0: not registered
  });
}

File_Name_Id Register_Sources_And_Find_Stale(ALI_Index A, bool read_only) {
  const Sdep_Index from = Register_Dependencies(A);
  // Nothing between the two walks changes which record a name has, so each
  // dependency keeps the record its registration found.
  const Sdep_Index first = ALIs[A].First_Sdep_Index;
  return First_Stale_Source(A, from, read_only, [first](Sdep_Index d) {
    return Registered_Slots[static_cast<size_t>(d - first)];
  });
}

void Load_Imported_Libraries(ALI_Index A) {
  for (U_Id u = ALIs[A].First_Unit_Index; u <= ALIs[A].Last_Unit_Index; ++u) {
    for (With_Index w = Unit[u].First_With_Index; w <= Unit[u].Last_With_Index; ++w) {
      File_Name_Id lib = Withs[w].Lib_Info_File;
      if (!Valid(lib)) continue;
      if (Namet::Name_Int_Info(lib) != 0) {
        if (Interface_Library_Seen && Is_Interface_Library_Unit(lib)) Withs[w].With_Mark = true;
        continue;
      }
      Osint::Source_Text_Buffer text = Osint::Load_Library_File(lib, false);
      if (text == nullptr) {
        Post("{ not found, { must be compiled", lib, Withs[w].Sfile);
        Namet::Set_Name_Int_Info(lib, 0);
        return;
      }
      ALI_Index a = Scan_ALI(lib, *text, {.Skip_Keys = "X"});
      Osint::Free_Text_Buffer(text);
      if (ALIs[a].Had_Compile_Errors) {
        Post("{ had errors, must be fixed, and recompiled", Withs[w].Sfile);
        Namet::Set_Name_Int_Info(lib, 0);
      } else if (ALIs[a].No_Object_File) {
        Post("{ must be recompiled", Withs[w].Sfile);
        Namet::Set_Name_Int_Info(lib, 0);
      }
      if (ALIs[a].SAL_Interface) {
        Interface_Library_Seen = true;
        Withs[w].With_Mark = true;
        Add_Interface_Library_Unit(lib);
      } else {
        Load_Imported_Libraries(a);
      }
    }
  }
}

}  // namespace ALI::Util
