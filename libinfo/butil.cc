/*
 * Classifies, writes and compares unit names that end in a two-character suffix, and scans the
 * forced-order text for such names. The predefined test reads Shared_Name_Buffer, which
 * Put_Unit_Name overwrites, so a caller must finish testing a name before writing one. For the
 * scan, the file is loaded whole, a cursor is set on the first unit, and each take returns the
 * current unit and moves one ahead. A file that cannot be loaded gives the same empty scan as no
 * file at all.
 */
#include "libinfo/butil.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <string_view>

#include "core/file_services.h"
#include "core/namet.h"
#include "core/os_services.h"
#include "core/output.h"

namespace Butil {

const char* Forced_Order_File_Name = nullptr;

namespace {

// LF is not a blank here, because the scan must count it as a line; CR is one, so lines ending in
// CR LF give the same names as lines ending in LF.
bool Is_Blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }
constexpr char LF = '\n';

bool Starts_With(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

}  // namespace

void Initialize() { Forced_Order_File_Name = nullptr; }

// Every predefined unit name starts with one of these.
namespace {

// Each entry ends in '.' or '%', so that only whole first words match: "ada%s" and "ada.text_io%s"
// do, "adax.y%s" does not.
constexpr std::string_view Predefined_Prefixes[] = {"ada.",
                                                    "system.",
                                                    "interfaces.",
                                                    "ada%",
                                                    "calendar%",
                                                    "direct_io%",
                                                    "interfaces%",
                                                    "io_exceptions%",
                                                    "machine_code%",
                                                    "sequential_io%",
                                                    "system%",
                                                    "text_io%",
                                                    "unchecked_conversion%",
                                                    "unchecked_deallocation%",
                                                    "vorn%",
                                                    "vorn."};

// The table is computed from the prefix list at compile time, so a prefix added there is covered
// without a second edit. Entries must not be empty, as their first character is read.
constexpr std::array<bool, 256> Make_First_Letters() {
  std::array<bool, 256> first{};
  for (std::string_view prefix : Predefined_Prefixes)
    first[static_cast<unsigned char>(prefix[0])] = true;
  return first;
}
constexpr std::array<bool, 256> First_Letters = Make_First_Letters();

// False when no predefined unit name starts with the character FIRST.
bool May_Name_Predefined_Unit(char first) {
  // The cast keeps characters above 127 from becoming negative indexes where char is signed.
  return First_Letters[static_cast<unsigned char>(first)];
}

}  // namespace

bool Names_Predefined_Unit() {
  std::string_view text = Namet::Shared_Name_Buffer.Text();
  // The shortest prefixes have four characters, so a shorter text cannot match; an empty one also
  // stops here, before text[0] is read. A prefix shorter than four would need this bound lowered.
  if (text.size() < 4 || !May_Name_Predefined_Unit(text[0])) return false;
  for (std::string_view prefix : Predefined_Prefixes) {
    if (text[0] == prefix[0] && Starts_With(text, prefix)) return true;
  }
  return false;
}

// The tool set's own units are already among the predefined ones.
bool Names_Internal_Unit() { return Names_Predefined_Unit(); }

void Put_Unit_Name(Unit_Name_Id name) {
  Namet::Name_Builder& b = Namet::Shared_Name_Buffer;
  Namet::Load_Name(name);
  // Checked before the length is reduced by 2, which would make it negative for a shorter name.
  Types::Internal_Check(b.Current_Length >= 2, "butil.cc: unit name without suffix");
  char kind = b.Characters[b.Current_Length - 1];
  b.Current_Length -= 2;
  // Only the last character decides the kind. "a.b%s" has 5 characters, less 2 for the suffix,
  // plus 7 for " (spec)", leaving a length of 10.
  Namet::Append_Text_To(b, kind == 's' ? " (spec)" : " (body)");
  Output::Put_String(b.Text());
}

bool Unit_Name_Less(Unit_Name_Id left, Unit_Name_Id right) {
  std::string_view l = Namet::Name_View(left);
  std::string_view r = Namet::Name_View(right);
  // std::string_view compares chars as unsigned through char_traits<char>.
  return l.compare(r) < 0;
}

std::optional<std::string> Load_Forced_Order_Text() {
  if (Forced_Order_File_Name == nullptr) return std::nullopt;
  int fd = File_Services::Open_For_Reading(Forced_Order_File_Name);
  if (fd < 0) return std::nullopt;
  std::string text;
  bool failed = !File_Services::Read_Rest(fd, text);
  // The file is closed even after a failed read, and a failed close discards the text as well.
  if (!File_Services::Close(fd)) failed = true;
  if (failed || text.empty()) return std::nullopt;
  return text;
}

void Next_Forced_Order_Name(Forced_Order_Cursor& cursor) {
  // Cleared first, so that running off the end of the text leaves a cursor without a unit.
  cursor.Unit = Types::No_Name;
  cursor.Unit_Line = 0;
  const std::string& t = cursor.Text;
  const int32_t last = static_cast<int32_t>(t.size());
  auto at = [&t](int32_t position) { return t[static_cast<size_t>(position - 1)]; };
  int32_t& p = cursor.Position;

  // Skips blanks, comments and line ends in whatever order they come. A comment stops at its LF
  // without passing it, so lines are counted in one place only.
  for (;;) {
    if (p > last) return;  // no further unit
    char c = at(p);
    if (Is_Blank(c)) {
      ++p;
    } else if (c == '-' && p < last && at(p + 1) == '-') {
      while (p <= last && at(p) != LF) ++p;
    } else if (c == LF) {
      ++p;
      ++cursor.Line;
    } else {
      break;
    }
  }

  int32_t start = p;
  int32_t stop = p;  // one past the name
  // A name runs to the line end, a "--" or the end of the text, so it may hold blanks inside;
  // those at its end are trimmed next. It has at least one character, since the loop above stopped
  // on one that belongs to it.
  while (stop <= last && at(stop) != LF &&
         !(at(stop) == '-' && stop < last && at(stop + 1) == '-')) {
    ++stop;
  }
  while (stop > start && Is_Blank(at(stop - 1))) --stop;

  std::string_view name(t.data() + (start - 1), static_cast<size_t>(stop - start));
  std::string unit;
  // The kind needs its leading blank, 7 characters in all: "c (spec)" becomes "c%s", while
  // "e(body)" and a bare "(spec)" are kept as they stand.
  if (name.size() >= 7 && name.substr(name.size() - 7) == " (spec)") {
    unit.assign(name.substr(0, name.size() - 7)).append("%s");
  } else if (name.size() >= 7 && name.substr(name.size() - 7) == " (body)") {
    unit.assign(name.substr(0, name.size() - 7)).append("%b");
  } else {
    unit.assign(name);
  }
  cursor.Unit = Namet::Find_Name_For_Text(unit);
  cursor.Unit_Line = cursor.Line;
  // The position is left before the comment or LF that follows, so the next call counts that line
  // end.
  cursor.Position = stop;
}

Forced_Order_Cursor Start_Forced_Order_Scan_Of(std::string text) {
  Forced_Order_Cursor cursor;
  cursor.Text = std::move(text);
  Next_Forced_Order_Name(cursor);
  return cursor;
}

Forced_Order_Cursor Start_Forced_Order_Scan() {
  std::optional<std::string> text = Load_Forced_Order_Text();
  return Start_Forced_Order_Scan_Of(text ? std::move(*text) : std::string());
}

bool Has_Forced_Order_Unit(const Forced_Order_Cursor& cursor) {
  return cursor.Unit != Types::No_Name;
}

Forced_Order_Unit Take_Forced_Order_Unit(Forced_Order_Cursor& cursor) {
  if (!Has_Forced_Order_Unit(cursor)) Types::Raise(Iterator_Exhausted);
  // Copied before the advance, which overwrites both fields in the cursor.
  Forced_Order_Unit result{cursor.Unit, cursor.Unit_Line};
  Next_Forced_Order_Name(cursor);
  return result;
}

}  // namespace Butil
