/*
 * Keeps in memory which file a unit is in and which path a file has, and exchanges both with a
 * mapping file on disk. Loading turns each group of three lines (unit, file, path) into table
 * entries through Add_Mapping, and the look-ups reach those entries by way of hash maps holding
 * table indexes. Entries added after a successful load lie past Entries_From_File, and that is how
 * Append_Mapping_Entries knows what to write. Without a successful load, appending does nothing.
 * Files marked absent are held apart from the mappings and survive a load.
 */
#include "core/fmap.h"

#include <unistd.h>

#include <string>

#include "core/atomic_file.h"
#include "core/file_services.h"
#include "core/flat_map.h"
#include "core/namet.h"
#include "core/opt.h"
#include "core/os_services.h"
#include "core/osint.h"
#include "core/output.h"
#include "core/table.h"

namespace Fmap {

namespace {

struct File_Mapping_Entry {
  Unit_Name_Id Unit;
  File_Name_Id File;
};
struct Path_Mapping_Entry {
  Unit_Name_Id Unit;
  Path_Name_Id Path;
};

// The two tables grow independently, since Add_Mapping may extend just one of them, so an index
// into one must not be used for the other.
constinit Tables::Table<File_Mapping_Entry, 0, 1000, 1000> File_Mapping{"Fmap.File_Mapping"};
constinit Tables::Table<Path_Mapping_Entry, 0, 1000, 1000> Path_Mapping{"Fmap.Path_Mapping"};

// The entry of a unit in File_Mapping, of a file in Path_Mapping, and the
// files known to be absent.
constinit Flat_Maps::Flat_Map<Unit_Name_Id, int32_t> Unit_Entry_Hash;
constinit Flat_Maps::Flat_Map<File_Name_Id, int32_t> File_Entry_Hash;
constinit Flat_Maps::Flat_Map<File_Name_Id, bool> Absent_File_Set;

// What the last load found, with its defaults.
struct Load_State {
  bool Unreadable = false;
  bool Load_Succeeded = false;
  int32_t Entries_From_File = 0;  // entries of File_Mapping read from the file
};
constinit Load_State State;
// These names are references into State, so assigning a whole Load_State to State resets them too.
constinit bool& Unreadable = State.Unreadable;
constinit bool& Load_Succeeded = State.Load_Succeeded;
constinit int32_t& Entries_From_File = State.Entries_From_File;

constexpr char LF = '\n';
constexpr char CR = '\r';

// Absent_File_Set is left alone here. With the last index at 0 the next entry gets index 1, so
// after a load Last_Index is also the number of entries read.
void Clear_Mappings() {
  Unit_Entry_Hash.Clear();
  File_Entry_Hash.Clear();
  File_Mapping.Set_Last_Index(0);
  Path_Mapping.Set_Last_Index(0);
  Entries_From_File = 0;
}

void Put_Quoted_Line(std::string_view before, std::string_view name, std::string_view after) {
  Output::Put_String(before);
  Output::Put_Char('"');
  Output::Put_String(name);
  Output::Put_Char('"');
  Output::Put_String(after);
  Output::Put_Line_End();
}

// EOF_Char counts as a line end so that a last line with no line feed still ends before it.
bool Is_Line_End(char c) { return c == LF || c == CR || c == Osint::EOF_Char; }

}  // namespace

void Initialize() {
  File_Mapping.Reset_Table();
  Path_Mapping.Reset_Table();
  Unit_Entry_Hash.Clear();
  File_Entry_Hash.Clear();
  Absent_File_Set.Clear();
  State = Load_State{};
}

void Reset_Mappings() {
  File_Mapping.Reset_Table();
  Path_Mapping.Reset_Table();
  Unit_Entry_Hash.Clear();
  File_Entry_Hash.Clear();
  Absent_File_Set.Clear();
  State = Load_State{.Unreadable = State.Unreadable};  // an unreadable file stays reported
}

bool Mapping_File_Unreadable() { return Unreadable; }

// Adding the same triple again changes nothing. A unit given another file gets a new entry and its
// hash is pointed there; the older entry stays in the table but Mapped_File_Of_Unit no longer
// finds it.
void Add_Mapping(Unit_Name_Id unit, File_Name_Id file, Path_Name_Id path) {
  // Index 0 is accepted as a valid entry, so absence has to be -1.
  int32_t i = Unit_Entry_Hash.Get(unit, -1);
  int32_t j = File_Entry_Hash.Get(file, -1);
  if (!(i >= 0 && File_Mapping[i].File == file)) {
    File_Mapping.Add_Item({unit, file});
    Unit_Entry_Hash.Set(unit, File_Mapping.Last_Index());
  }
  if (!(j >= 0 && Path_Mapping[j].Path == path)) {
    Path_Mapping.Add_Item({unit, path});
    File_Entry_Hash.Set(file, Path_Mapping.Last_Index());
  }
}

File_Name_Id Mapped_File_Of_Unit(Unit_Name_Id unit) {
  int32_t i = Unit_Entry_Hash.Get(unit, -1);
  return i >= 0 ? File_Mapping[i].File : Types::No_Name;
}

// An absent mark wins over a mapped path: Error_Name means known to be absent, No_Name means
// nothing is known.
Path_Name_Id Mapped_Path_Of_File(File_Name_Id file) {
  if (Absent_File_Set.Contains(file)) return Types::Error_Name;
  int32_t j = File_Entry_Hash.Get(file, -1);
  return j >= 0 ? Path_Mapping[j].Path : Types::No_Name;
}

void Mark_File_Absent(File_Name_Id file) { Absent_File_Set.Set(file, true); }

void Load_Mapping_File(std::string_view file_name) {
  Clear_Mappings();
  Load_Succeeded = false;
  Types::File_Name_Id name = Namet::Find_Name_For_Text(file_name);
  Osint::Text_File_Result r = Osint::Load_Text_File(name, 1, Osint::Config);
  // Either failure leaves the mappings empty and sets Unreadable, which also keeps
  // Append_Mapping_Entries from writing.
  if (r.Buffer == nullptr) {
    Put_Quoted_Line(r.Status == -2 ? "warning: could not locate mapping file "
                                   : "warning: no read access for mapping file ",
                    file_name, "");
    Unreadable = true;
    Entries_From_File = File_Mapping.Last_Index();
    return;
  }
  Unreadable = false;
  const Osint::Text_Buffer& text = *r.Buffer;
  const int32_t last_index = text.High;
  int32_t first = 0;
  int32_t last = 0;
  // The next line Text(First .. Last); Last < First at the end.
  auto next_line = [&]() -> std::string_view {
    // Runs of line ends are skipped, so blank lines and CR LF pairs yield no empty lines. For
    // "a%s", LF, EOF_Char at positions 1 to 5, the first call gives 1 to 3; the next moves first
    // to 5 and leaves last at 3, which at_end reports. Further calls give the same answer.
    first = last + 1;
    while (first < last_index && Is_Line_End(text.At(first))) ++first;
    if (first < last_index && text.At(first) != Osint::EOF_Char) {
      last = first;
      while (last < last_index && !Is_Line_End(text.At(last + 1))) ++last;
    }
    if (last < first) return {};
    // Positions count from text.Low while Chars counts from 0. The view points into the buffer and
    // is valid only until that is freed.
    return {&text.Chars[first - text.Low], static_cast<size_t>(last - first + 1)};
  };
  auto at_end = [&] { return last < first; };
  // The line may be a view into the buffer, so it is printed before the buffer is freed. Entries
  // from earlier, well-formed groups are dropped as well: a load counts whole or not at all.
  auto bad_format = [&](std::string_view line) {
    Put_Quoted_Line("warning: mapping file ", file_name, " is incorrectly formatted");
    Put_Quoted_Line("Line = ", line, "");
    Clear_Mappings();
    Osint::Free_Text_Buffer(r.Buffer);
  };
  auto truncated = [&] {
    Put_Quoted_Line("warning: mapping file ", file_name, " is truncated");
    Clear_Mappings();
    Osint::Free_Text_Buffer(r.Buffer);
  };
  constexpr size_t Longest_Line = Namet::Shared_Name_Buffer_Length;

  for (;;) {
    std::string_view unit_line = next_line();
    // The text may end only where a unit line is due. An empty file therefore loads successfully
    // with no entries, and a later append can fill it.
    if (at_end()) {
      Entries_From_File = File_Mapping.Last_Index();
      Load_Succeeded = true;
      Osint::Free_Text_Buffer(r.Buffer);
      return;
    }
    size_t n = unit_line.size();
    // The length test comes first because it keeps n - 2 within the line. The shortest name
    // accepted has three characters, such as "a%s"; "%s" alone is refused.
    if (n < 3 || n > Longest_Line || unit_line[n - 2] != '%' ||
        (unit_line[n - 1] != 's' && unit_line[n - 1] != 'b')) {
      bad_format(unit_line);
      return;
    }
    Unit_Name_Id unit = Namet::Find_Name_For_Text(unit_line);

    // A copy is taken because the case folding changes the text in place.
    std::string file_line(next_line());
    if (at_end()) return truncated();
    if (file_line.size() > Longest_Line) return bad_format(file_line);
    Osint::Fold_File_Name_Case(file_line);
    // A line of just "/" stands for Error_Name; put_line in Append_Mapping_Entries writes it back
    // the same way.
    File_Name_Id file = file_line == "/" ? Types::Error_Name : Namet::Find_Name_For_Text(file_line);

    std::string_view path_line = next_line();
    if (at_end()) return truncated();
    if (path_line.size() > Longest_Line) return bad_format(path_line);
    Path_Name_Id path = path_line == "/" ? Types::Error_Name : Namet::Find_Name_For_Text(path_line);
    Add_Mapping(unit, file, path);
  }
}

void Append_Mapping_Entries(std::string_view file_name) {
  if (!Load_Succeeded || Unreadable || Entries_From_File >= File_Mapping.Last_Index()) return;
  std::string name(file_name);
  // The file is replaced whole: its text so far (none after a load that
  // brought no entry) and the new entries go into a new file beside it,
  // which is then renamed over it, so that a failure leaves it as it was.
  // A link is followed, so that the file it names is the one replaced.
  File_Services::File_Status status;
  if (File_Services::Link_Status_Of(name, status) && status.Symbolic_Link)
    name = OS_Services::Normalize_Pathname(name);
  std::string text;
  // Status_Of fills status anew for the resolved name, so the permissions handed to the write
  // below are those of the file being replaced, not of a link to it.
  bool can_update = File_Services::Status_Of(name, status) && status.Regular &&
                    File_Services::Accessible(name, R_OK | W_OK);
  if (can_update && Entries_From_File > 0) can_update = File_Services::Read_Whole_File(name, text);
  if (!can_update) {
    // Terse output silences only the warning; the update is given up either way.
    if (!Opt::Terse_Output)
      Put_Quoted_Line("warning: could not open mapping file ", file_name, " for update");
    return;
  }
  auto put_line = [&](Types::Name_Id n) {
    if (n == Types::Error_Name)
      text += '/';
    else
      text += Namet::Name_View(n);
    text += LF;
  };
  for (int32_t k = Entries_From_File + 1; k <= File_Mapping.Last_Index(); ++k) {
    File_Mapping_Entry e = File_Mapping[k];
    put_line(e.Unit);
    put_line(e.File);
    // The path is sought by file, not by k, because the tables' indexes need not match. A file
    // with no path entry is written as "/", which keeps the group at three lines.
    int32_t j = File_Entry_Hash.Get(e.File, -1);
    put_line(j >= 0 ? Path_Mapping[j].Path : Types::Error_Name);
  }
  Atomic_File::Write_Outcome w = Atomic_File::Write_Whole_File(name, text, status.Permissions);
  if (w.Stage == Atomic_File::Write_Outcome::Create_Failed) {
    // No file can be made beside it: the mapping file cannot be updated.
    if (!Opt::Terse_Output)
      Put_Quoted_Line("warning: could not open mapping file ", file_name, " for update");
    return;
  }
  if (!w.Ok()) Osint::Fail_Tool("disk full");
}

}  // namespace Fmap
