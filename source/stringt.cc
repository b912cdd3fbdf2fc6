/*
 * Keeps strings as entries of first index and length over one shared character table; a String_Id
 * is the entry's index in Strings. Begin_String opens an empty entry, the additions append
 * characters and lengthen the last entry, and Finish_String returns its id, so only the newest
 * string can grow. Most readers check the id through Entry_Of before they touch the characters.
 * Mark and release cut both tables back together, which keeps entries and characters in step.
 */
#include "source/stringt.h"

#include "core/output.h"
#include "core/table.h"

namespace Stringt {

namespace {

constinit Tables::Table<Character_Code, 0, 2'500, 150> String_Chars{"String_Chars"};
constinit Tables::Table<String_Entry, First_String, 500, 150> Strings{"Strings"};

struct String_Mark {
  int32_t Strings_Last;
  int32_t Chars_Last;
};
// These are the last indexes of two empty tables, so a release before any mark empties both.
constinit String_Mark Mark{First_String - 1, -1};

String_Entry& Entry_Of(String_Id s, const char* site) {
  Types::Internal_Check(Is_Valid_String(s), site);
  return Strings[s];
}

// A code above 255 fails the check instead of being cut to its low byte, so a string holding one
// cannot be turned into a name or text.
char Character_Of(Character_Code code) {
  Types::Internal_Check(code < 256, "stringt.cc: character code out of the 8-bit range");
  return static_cast<char>(code);
}

}  // namespace

String_Id Empty_String_Id = First_String;

void Initialize() {
  String_Chars.Reset_Table();
  Strings.Reset_Table();
  Mark = {First_String - 1, -1};
}

void Reset_String_Tables() {
  String_Chars.Reset_Table();
  Strings.Reset_Table();
  Begin_String();
  Empty_String_Id = Strings.Last_Index();
}

void Begin_String() { Strings.Add_Item({String_Chars.Last_Index() + 1, 0}); }

void Begin_String_From(String_Id s) {
  String_Entry old = Entry_Of(s, "stringt.cc: Begin_String_From of an invalid string");
  // If the old characters end the table, the new entry shares them and additions extend it in
  // place. With "ab" at 0 and 1, 0 + 2 - 1 equals the last index 1. The old entry keeps its own
  // length and does not see what is added.
  if (old.String_Index + old.Length - 1 == String_Chars.Last_Index()) {
    Strings.Add_Item(old);
    return;
  }
  Begin_String();
  for (int32_t i = 0; i < old.Length; ++i) Add_String_Char(String_Chars[old.String_Index + i]);
}

void Add_String_Char(Character_Code code) {
  String_Chars.Add_Item(code);
  ++Strings[Strings.Last_Index()].Length;
}

// The cast keeps bytes 0x80 to 0xFF as codes 128 to 255 where char is signed.
void Add_String_Character(char c) { Add_String_Char(static_cast<unsigned char>(c)); }

void Add_String_Text(std::string_view text) {
  for (char c : text) Add_String_Character(c);
}

void Add_String_Chars_Of(String_Id s) {
  // The entry is copied, so its length stays fixed while characters are added. Appending the
  // string under construction to itself therefore ends: "ab" becomes "abab".
  String_Entry e = Entry_Of(s, "stringt.cc: Add_String_Chars_Of of an invalid string");
  for (int32_t i = 0; i < e.Length; ++i) Add_String_Char(String_Chars[e.String_Index + i]);
}

void Add_String_Int(int32_t n) {
  // In 64 bits, -2,147,483,648 can be negated without overflow.
  int64_t value = n;
  if (value < 0) {
    Add_String_Character('-');
    value = -value;
  }
  char digits[12];
  int count = 0;
  // Digits come out lowest first, 1234 as 4, 3, 2, 1, and are added in reverse. The body runs once
  // even for zero, which gives "0".
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) Add_String_Character(digits[--count]);
}

// The string under construction must have at least one character, since the table and the length
// shrink together.
void Drop_Last_String_Char() {
  String_Chars.Drop_Last_Slot();
  --Strings[Strings.Last_Index()].Length;
}

String_Id Finish_String() { return Strings.Last_Index(); }

String_Id String_From_Builder(const Namet::Name_Builder& b) {
  Begin_String();
  Add_String_Text(b.Text());
  return Finish_String();
}

bool Is_Valid_String(String_Id s) { return s >= First_String && s <= Strings.Last_Index(); }
String_Id Last_String_Id() { return Strings.Last_Index(); }

int32_t String_Length_Of(String_Id s) {
  return Entry_Of(s, "stringt.cc: String_Length_Of of an invalid string").Length;
}

Character_Code String_Char_At(String_Id s, int32_t position) {
  const String_Entry& e = Entry_Of(s, "stringt.cc: String_Char_At of an invalid string");
  Types::Internal_Check(position >= 1 && position <= e.Length,
                        "stringt.cc: String_Char_At position out of range");
  return String_Chars[e.String_Index + position - 1];
}

bool String_Equal(String_Id left, String_Id right) {
  // String_Length_Of checks both ids, so the entries can then be indexed directly.
  int32_t length = String_Length_Of(left);
  if (length != String_Length_Of(right)) return false;
  const String_Entry& l = Strings[left];
  const String_Entry& r = Strings[right];
  for (int32_t i = 0; i < length; ++i)
    if (String_Chars[l.String_Index + i] != String_Chars[r.String_Index + i]) return false;
  return true;
}

void Append_String_To(Namet::Name_Builder& b, String_Id s) {
  int32_t length = String_Length_Of(s);
  const String_Entry& e = Strings[s];
  for (int32_t i = 0; i < length; ++i)
    Namet::Append_Char_To(b, Character_Of(String_Chars[e.String_Index + i]));
}

void Load_String(String_Id s) {
  Namet::Shared_Name_Buffer.Clear();
  Append_String_To(Namet::Shared_Name_Buffer, s);
}

Types::Name_Id String_To_Name(String_Id s) {
  Namet::Local_Name_Builder<4'096> b;
  Append_String_To(b, s);
  return Namet::Find_Name(b);
}

std::string String_To_Text(String_Id s) {
  Namet::Local_Name_Builder<4'096> b;
  Append_String_To(b, s);
  return std::string(b.Text());
}

void Mark_String_Tables() { Mark = {Strings.Last_Index(), String_Chars.Last_Index()}; }

// The mark stays set, so one mark serves several releases. Ids above it are given out again to
// later strings.
void Release_String_Tables() {
  Strings.Set_Last_Index(Mark.Strings_Last);
  String_Chars.Set_Last_Index(Mark.Chars_Last);
}

void Lock_String_Tables() {
  String_Chars.Trim_Storage();
  Strings.Trim_Storage();
  String_Chars.Growth_Locked = true;
  Strings.Growth_Locked = true;
}

void Unlock_String_Tables() {
  String_Chars.Growth_Locked = false;
  Strings.Growth_Locked = false;
}

const Character_Code* String_Chars_Base() { return String_Chars.Data(); }
const String_Entry* Strings_Base() { return Strings.Data(); }

void Write_Char_Code(Character_Code code) {
  if (code >= 32 && code <= 126) {
    Output::Put_Char(static_cast<char>(code));
    return;
  }
  static constexpr char Hex[] = "0123456789abcdef";
  // The width is the smallest of 2, 4, 6 or 8 hex digits that holds the code: 0x1F600 takes six
  // and is written ["01f600"].
  int digits = code <= 0xFF ? 2 : code <= 0xFFFF ? 4 : code <= 0xFF'FFFF ? 6 : 8;
  Output::Put_String("[\"");
  for (int i = digits - 1; i >= 0; --i) Output::Put_Char(Hex[(code >> (4 * i)) & 0xF]);
  Output::Put_String("\"]");
}

void Write_String_Literal(String_Id s) {
  // This test must come first, because String_Length_Of rejects Absent_String.
  if (s == Absent_String) {
    Output::Put_String("no string");
    return;
  }
  int32_t length = String_Length_Of(s);
  Output::Put_Char('"');
  for (int32_t i = 1; i <= length; ++i) {
    Character_Code code = String_Char_At(s, i);
    if (code == '"')
      Output::Put_String("\"\"");
    else
      Write_Char_Code(code);
    // The cut counts characters of the string, not of the output, and applies even when the length
    // is exactly 1000. The tail brings its own closing quote.
    if (i == 1'000) {
      Output::Put_String("\"...etc (length = ");
      Output::Put_Int(length);
      Output::Put_Char(')');
      return;
    }
  }
  Output::Put_Char('"');
}

}  // namespace Stringt
