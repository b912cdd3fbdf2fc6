#include "libinfo/fname_uf.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/debug.h"
#include "core/flat_map.h"
#include "core/fmap.h"
#include "core/krunch.h"
#include "core/namet.h"
#include "core/opt.h"
#include "core/osint_search.h"
#include "core/table.h"
#include "core/util.h"
#include "core/widechar.h"
#include "libinfo/uname.h"

namespace Fname::UF {

using Letter_Case::Letter_Casing;
using Types::No_Name;

namespace {

struct Explicit_File_Name_Entry {
  Unit_Name_Id Unit;  // lower case, with "%s" or "%b"
  File_Name_Id File;  // as written
  int32_t Index;      // 0: the file holds one unit; else 1 .. 999
};

// A text on the heap with its length: the texts come from "vorn.adc" and
// may hold any character, a NUL included.
struct Heap_Text {
  char* Chars;
  int32_t Length;
  std::string_view View() const { return {Chars, static_cast<size_t>(Length)}; }
};

Heap_Text Heap_Copy(std::string_view text) {
  char* chars = static_cast<char*>(Util::checked_malloc(text.size() + 1));
  std::memcpy(chars, text.data(), text.size());
  chars[text.size()] = '\0';
  return {chars, static_cast<int32_t>(text.size())};
}

struct Naming_Pattern_Entry {
  Heap_Text Pattern;  // holding exactly one '*'
  char Kind;          // 's', 'b' or 'u'
  Heap_Text Dot;      // replaces each '.'; "." for none
  Letter_Casing Casing;
};

constinit Tables::Table<Explicit_File_Name_Entry, 0, 10, 200> SFN_Table{"SFN_Table"};
constinit Tables::Table<Naming_Pattern_Entry, 1, 10, 100> SFN_Patterns{"SFN_Patterns"};

// The explicit entry (index in SFN_Table) of each unit that has one.
constinit Flat_Maps::Flat_Map<Unit_Name_Id, int32_t> Explicit_Entries;

// The explicit entry of the unit, -1 when none.
int32_t Explicit_Entry_Of(Unit_Name_Id unit) { return Explicit_Entries.Get(unit, -1); }

void Free_Patterns() {
  for (int32_t i = 1; i <= SFN_Patterns.Last_Index(); ++i) {
    std::free(SFN_Patterns[i].Pattern.Chars);
    std::free(SFN_Patterns[i].Dot.Chars);
  }
}

Naming_Pattern_Entry Make_Pattern(std::string_view pattern, char kind, std::string_view dot,
                                  Letter_Casing casing) {
  return {Heap_Copy(pattern), kind, Heap_Copy(dot), casing};
}

bool Ends_With(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Every '.' of the text replaced by Dot; wide-character sequences stepped
// over whole, so that dots inside them stay.
std::string Replace_Dots(std::string_view text, std::string_view dot) {
  std::string result;
  Wide_Chars::Text t = Wide_Chars::Text_Of(text);
  int32_t p = 0;
  while (p <= t.Last) {
    unsigned char c = static_cast<unsigned char>(text[p]);
    if (c == 0x1B || (c > 127 && Opt::Upper_Half_Is_Encoding)) {
      int32_t start = p;
      Wide_Chars::Skip_Wide_Char_In_String(t, p);
      result.append(text.substr(start, p - start));
    } else {
      if (c == '.') {
        result.append(dot);
      } else {
        result.push_back(static_cast<char>(c));
      }
      ++p;
    }
  }
  return result;
}

// The file name that a pattern gives the base text of a unit.
File_Name_Id Candidate_Of(const Naming_Pattern_Entry& entry, const std::string& base) {
  Namet::Name_Builder& b = Namet::Shared_Name_Buffer;
  b.Clear();
  Namet::Append_Text(base);
  if (!Uname::Is_Language_Defined_Unit_Name(base, true)) {
    Letter_Case::Set_Name_Casing(entry.Casing);
  }
  std::string name(b.Text());
  if (entry.Dot.View() != ".") name = Replace_Dots(name, entry.Dot.View());

  std::string_view pattern = entry.Pattern.View();
  size_t star = pattern.find('*');
  Types::Internal_Check(star != std::string_view::npos, "fname_uf.cc: pattern without '*'");
  name = std::string(pattern.substr(0, star)) + name + std::string(pattern.substr(star + 1));

  name = Krunch::Crunch_File_Name(name, Opt::File_Name_Length_Limit, Debug::Plain_Flag('4'));
  return Namet::Find_Name_For_Text(name);
}

}  // namespace

void Init_Naming_Schemes() {
  SFN_Table.Reset_Table();
  Free_Patterns();
  SFN_Patterns.Reset_Table();
  SFN_Patterns.Add_Item(Make_Pattern("*.ads", 's', "-", Letter_Case::All_Lower_Case));
  SFN_Patterns.Add_Item(Make_Pattern("*.adb", 'b', "-", Letter_Case::All_Lower_Case));
  // The explicit names are gone, so are the keys that pointed at them.
  Explicit_Entries.Clear();
}

void Initialize() { Init_Naming_Schemes(); }

void Lock_Naming_Tables() {
  SFN_Table.Trim_Storage();
  SFN_Table.Growth_Locked = true;
}

void Add_Explicit_File_Name(Unit_Name_Id unit, File_Name_Id file, int32_t index) {
  SFN_Table.Add_Item({unit, file, index});
  Explicit_Entries.Set(unit, SFN_Table.Last_Index());
}

void Add_Naming_Pattern(std::string_view pattern, char kind, std::string_view dot,
                        Letter_Casing casing) {
  // Just before the two defaults, which move up by one.
  SFN_Patterns.Add_Slot();
  int32_t last = SFN_Patterns.Last_Index();
  SFN_Patterns[last] = SFN_Patterns[last - 1];
  SFN_Patterns[last - 1] = SFN_Patterns[last - 2];
  SFN_Patterns[last - 2] = Make_Pattern(pattern, kind, dot, casing);
}

int32_t Explicit_Unit_Index(Unit_Name_Id unit) {
  int32_t entry = Explicit_Entry_Of(unit);
  return entry < 0 ? 0 : SFN_Table[entry].Index;
}

File_Part_Kind Part_Of_File_Name(File_Name_Id file) {
  if (Opt::Front_End_Mode == Opt::Check_Syntax || Opt::Main_Unit_Index != 0) {
    return Unknown_File;
  }
  for (int32_t i = 0; i <= SFN_Table.Last_Index(); ++i) {
    if (SFN_Table[i].File == file) {
      return Uname::Is_Body_Unit_Name(SFN_Table[i].Unit) ? Body_File : Spec_File;
    }
  }
  std::string_view text = Namet::Name_View(file);
  if (text.size() > 4) {
    if (Ends_With(text, ".ads")) return Spec_File;
    if (Ends_With(text, ".adb")) return Body_File;
  }
  return Unknown_File;
}

File_Name_Id Unit_To_File_Name(Unit_Name_Id unit, bool subunit, bool may_fail) {
  int32_t entry = Explicit_Entry_Of(unit);
  if (entry >= 0) return SFN_Table[entry].File;

  // The base text: the source form, or for an operator symbol its stored
  // form made a plain identifier (Oand%s gives _and_%s).
  Namet::Load_Name_Decoded(unit);
  std::string text(Namet::Shared_Name_Buffer.Text());
  if (!text.empty() && text[0] == '"') {
    text = Namet::Name_Text(unit);
    text[0] = '_';
    size_t percent = text.rfind('%');
    if (percent != std::string::npos) text.insert(percent, "_");
  }
  size_t n = text.size();
  Types::Internal_Check(n > 2 && text[n - 2] == '%' && (text[n - 1] == 's' || text[n - 1] == 'b'),
                        "fname_uf.cc: not a unit name");
  const char unit_kind = text[n - 1];
  const std::string base = text.substr(0, n - 2);

  for (int pass = 1; pass <= 2; ++pass) {
    char kind = subunit ? 'u' : unit_kind;
    for (;;) {
      for (int32_t i = 1; i <= SFN_Patterns.Last_Index(); ++i) {
        if (SFN_Patterns[i].Kind != kind) continue;
        File_Name_Id candidate = Candidate_Of(SFN_Patterns[i], base);
        if (pass == 2) return may_fail ? No_Name : candidate;
        Types::Path_Name_Id path = Osint::Find_Path_Direct(candidate, Osint::Source);
        if (path != No_Name) {
          Fmap::Add_Mapping(unit, candidate, path);
          return candidate;
        }
        if (SFN_Patterns.Last_Index() == 2) return may_fail ? No_Name : candidate;
      }
      if (kind != 'u') break;
      kind = 'b';  // subunits fall back to the body patterns
    }
  }
  Types::Raise(Types::Program_Error, "fname_uf.cc: no naming pattern applies");
}

File_Name_Id Unit_File_Name_With_Mapping(Unit_Name_Id unit, bool subunit, bool may_fail) {
  if (unit == No_Name || unit == Types::Error_Name) Types::Raise(Types::Unrecoverable_Error);
  File_Name_Id mapped = Fmap::Mapped_File_Of_Unit(unit);
  if (mapped != No_Name) return mapped;
  return Unit_To_File_Name(unit, subunit, may_fail);
}

namespace {

File_Name_Id File_Of_Name_With(Name_Id name, std::string_view suffix) {
  Namet::Load_Name(name);
  Namet::Append_Text(suffix);
  return Unit_File_Name_With_Mapping(Namet::Find_Name(Namet::Shared_Name_Buffer));
}

}  // namespace

File_Name_Id Unit_Body_File_Name(Name_Id name) { return File_Of_Name_With(name, "%b"); }
File_Name_Id Unit_Spec_File_Name(Name_Id name) { return File_Of_Name_With(name, "%s"); }

}  // namespace Fname::UF
