#include "core/namet.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/debug.h"
#include "core/flat_map.h"
#include "core/opt.h"
#include "core/output.h"
#include "core/snames_data.h"
#include "core/table.h"
#include "core/util.h"
#include "core/widechar.h"
#include "core/word_compare.h"

namespace Namet {

constinit Tables::Table<char, 0, 50'000, 100> Storage::Name_Chars{"Name_Chars"};
constinit Tables::Table<Storage::Name_Table_Entry, Types::First_Name_Id, 6'000, 100>
    Storage::Name_Entries{"Name_Entries"};

namespace {

using Storage::Entry;
using Storage::Name_Chars;
using Storage::Name_Entries;
using Storage::Name_Table_Entry;

constexpr uint8_t No_Encodings_Bit = 1;
constexpr uint8_t Hashed_Bit = 16;  // entered by a look-up, on a chain of "-dh"

constexpr int32_t Hash_Buckets = 65'536;  // the chains "-dh" describes

constexpr uint32_t Bucket_Key(Name_Id id) {
  return static_cast<uint32_t>(id - Types::First_Name_Id) + 1;
}
constexpr Name_Id Bucket_Name(uint32_t key) {
  return key == 0 ? Types::No_Name : static_cast<Name_Id>(key - 1) + Types::First_Name_Id;
}

uint16_t Hash(std::string_view text);
std::string_view Stored_Text(const Name_Table_Entry& e);

// Lookups go through an index of the hashed names (open addressing on a
// 32-bit hash of the whole text), so that the cost of a lookup does not
// grow with the number of names.  An entry of the index is the id's offset
// from First_Name_Id plus 1.  Room for the 930 predefined names with the
// index under three quarters full: 16 KB, the fewest pages that start-up
// must touch; at that load the probes stay short, and a large index, which
// its growth touches whole, is made half as often as at half full.
constexpr uint32_t Initial_Index_Slots = 2'048;
using Index_Slot = Flat_Maps::Flat_Index::Slot;
constinit Flat_Maps::Flat_Index Index{Initial_Index_Slots, 3};
uint32_t Generation = 0;  // see Table_Generation

// The shared buffer's characters lie apart from the builder, in zero-filled
// storage, so that the program file carries no 128 KB image of them.
char Shared_Characters[Shared_Name_Buffer_Length];

class Shared_Builder : public Name_Builder {
 public:
  constexpr Shared_Builder() : Name_Builder(Shared_Name_Buffer_Length, Shared_Characters) {}
};
constinit Shared_Builder Shared_Storage;

uint16_t Hash(std::string_view text) {
  uint16_t h = 0;
  for (unsigned char c : text) h = static_cast<uint16_t>(((h << 7) | (h >> 9)) ^ c);
  return h;
}

// The hash that places a name in the look-up index.
inline uint32_t Index_Hash(std::string_view text) { return Word_Compare::Hash(text); }

bool Same_Text(const Name_Table_Entry& e, std::string_view text) {
  size_t n = text.size();
  if (e.Name_Length != static_cast<int32_t>(n)) return false;
  const char* stored = Name_Chars.Data() + e.Chars_Offset + 1 - decltype(Name_Chars)::Low;
  return Word_Compare::Same_Text(stored, text.data(), n);
}

std::string_view Stored_Text(const Name_Table_Entry& e) {
  return {&Name_Chars[e.Chars_Offset + 1], static_cast<size_t>(e.Name_Length)};
}

inline Name_Id New_Entry(std::string_view text, uint8_t flag_bits = 0);

// New_Entry for a text that lies in Name_Chars itself, which may move as it
// grows: the text is copied first.
[[gnu::noinline]] Name_Id New_Entry_From_Copy(std::string_view text, uint8_t flag_bits) {
  const std::string copy(text);
  return New_Entry(copy, flag_bits);
}

[[gnu::always_inline]] inline Name_Id New_Entry(std::string_view text, uint8_t flag_bits) {
  const char* chars = Name_Chars.Data();
  if (chars != nullptr && text.data() >= chars && text.data() < chars + Name_Chars.Allocated())
      [[unlikely]] {
    return New_Entry_From_Copy(text, flag_bits);
  }
  const int32_t length = static_cast<int32_t>(text.size());
  const int32_t offset = Name_Chars.Last_Index();
  Name_Entries.Add_Item({offset, length, 0, flag_bits, Types::No_Name, 0});
  Name_Chars.Set_Last_Index(offset + length + 1);
  char* dest = Name_Chars.Data() + (offset + 1 - decltype(Name_Chars)::Low);
  if (length != 0) std::memcpy(dest, text.data(), text.size());
  dest[length] = '\0';
  return Name_Entries.Last_Index();
}

// Appends one entry for each text of Texts, every one followed by its NUL as
// the characters are stored, in a single step: the entries New_Entry would
// make one text at a time.  The texts end at their NUL, or, when Each_Length
// is given, are all that long (so that a text may be a NUL).  The first new
// id.
Name_Id New_Entries(std::string_view texts, uint8_t flag_bits, int32_t each_length = -1) {
  Types::Internal_Check(texts.empty() || texts.back() == '\0', "namet.cc: unterminated name list");
  const int32_t offset = Name_Chars.Last_Index();
  const Name_Id first = Name_Entries.Last_Index() + 1;
  if (texts.empty()) return first;
  Name_Chars.Set_Last_Index(offset + static_cast<int32_t>(texts.size()));
  std::memcpy(&Name_Chars[offset + 1], texts.data(), texts.size());
  for (size_t start = 0; start < texts.size();) {
    size_t end = each_length < 0 ? texts.find('\0', start) : start + each_length;
    Name_Entries.Add_Item({offset + static_cast<int32_t>(start), static_cast<int32_t>(end - start),
                           0, flag_bits, Types::No_Name, 0});
    start = end + 1;
  }
  return first;
}

// The 256 one-character names as they are stored, each followed by its NUL.
struct One_Character_List {
  char Chars[512];
};
constexpr One_Character_List One_Character_Names = [] {
  One_Character_List list{};
  for (int c = 0; c < 256; ++c) list.Chars[2 * c] = static_cast<char>(c);
  return list;
}();

// The predefined names as Enter_Distinct_Names enters them into a table
// that holds only the one-character names: their characters, entries and
// index slots, computed when the program is compiled, so that start-up
// copies them instead of entering the names one by one.
struct Predefined_Image {
  static constexpr size_t Text_Length = sizeof Snames::Predefined_Name_Text - 2;
  static constexpr int32_t Count = Snames::Predefined_Name_Count;
  char Text[Text_Length];  // each name followed by its NUL
  Name_Table_Entry Entries[Count];
  Index_Slot Slots[Initial_Index_Slots];
};
static_assert(Predefined_Image::Count * 2 <= int32_t{Initial_Index_Slots},
              "the predefined names fit the initial index");

constexpr Predefined_Image Predefined = [] {
  Predefined_Image image{};
  // Characters 0 .. 511 of the table hold the one-character names.
  constexpr int32_t Offset = sizeof One_Character_Names.Chars - 1;
  for (size_t i = 0; i < Predefined_Image::Text_Length; ++i)
    image.Text[i] = Snames::Predefined_Name_Text[i] == '#' ? '\0' : Snames::Predefined_Name_Text[i];
  size_t start = 0;
  for (int32_t k = 0; k < Predefined_Image::Count; ++k) {
    size_t end = start;
    while (image.Text[end] != '\0') ++end;
    const std::string_view text(image.Text + start, end - start);
    if (text.size() < 2) throw "a predefined name of fewer than two characters";
    image.Entries[k] = {Offset + static_cast<int32_t>(start),
                        static_cast<int32_t>(text.size()),
                        0,
                        Hashed_Bit,
                        Types::No_Name,
                        0};
    const uint32_t h = Word_Compare::Hash(text);
    uint32_t i = h & (Initial_Index_Slots - 1);
    while (image.Slots[i].Entry != 0) {
      const Name_Table_Entry& other = image.Entries[image.Slots[i].Entry - 1 - 256];
      if (image.Slots[i].Hash == h &&
          std::string_view(image.Text + (other.Chars_Offset - Offset), other.Name_Length) == text)
        throw "a predefined name listed twice";
      i = (i + 1) & (Initial_Index_Slots - 1);
    }
    image.Slots[i] = {static_cast<uint32_t>(256 + k + 1), h};
    start = end + 1;
  }
  if (start != Predefined_Image::Text_Length) throw "the predefined names miscounted";
  return image;
}();

// Whether the table holds the one-character names and nothing else, with
// its index as Reset_Name_Table leaves it.
bool Holds_Only_One_Character_Names() {
  return Name_Entries.Last_Index() == Types::First_Name_Id + 255 &&
         Name_Chars.Last_Index() == static_cast<int32_t>(sizeof One_Character_Names.Chars) - 1 &&
         Index.Size() == 0;
}

[[noreturn]] void Overflow(const Name_Builder& b) {
  Output::Put_String("Name buffer overflow; Max_Length = ");
  Output::Put_Int(b.Max_Length);
  Output::Put_Line_End();
  Types::Raise(Types::Program_Error, "namet.cc: name buffer overflow");
}

bool Is_Upper(char c) { return c >= 'A' && c <= 'Z'; }
bool Is_Lower(char c) { return c >= 'a' && c <= 'z'; }
bool Is_Digit(char c) { return c >= '0' && c <= '9'; }
bool Is_Upper_Or_Underscore(char c) { return Is_Upper(c) || c == '_'; }

// A digit of the name encoding (lower case only), or -1.
int Encoding_Digit(char c) {
  if (Is_Digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The value of Count encoding digits at Text[From ..], or -1 when they are
// not all there.
int64_t Encoded_Value(std::string_view text, size_t from, size_t count) {
  if (from + count > text.size()) return -1;
  int64_t value = 0;
  for (size_t i = from; i < from + count; ++i) {
    int d = Encoding_Digit(text[i]);
    if (d < 0) return -1;
    value = value * 16 + d;
  }
  return value;
}

constexpr char Hex_Lower[] = "0123456789abcdef";

// Two code letters and up to two operator characters, padded with blanks.
constexpr char Operator_Table[] =
    "ab  ad+ an  co& di/ eq= ex**gt> ge>=le<=lt< mo  mu* ne/=no  or  re  su- xo  ";
static_assert(sizeof Operator_Table - 1 == 76);

// Decodes one character of Text at P (a U or W encoding, or the character
// itself) into Out, advancing P.  False for an invalid encoding.
bool Decode_One_Char(std::string_view text, size_t& p, std::string& out) {
  char c = text[p];
  size_t n = text.size();
  if (c == 'U' && p + 1 < n && !Is_Upper_Or_Underscore(text[p + 1])) {
    int64_t code = Encoded_Value(text, p + 1, 2);
    if (code < 0) return false;
    if (Opt::Upper_Half_Is_Encoding)
      Wide_Chars::Store_Wide_Char(static_cast<Types::Character_Code>(code), out);
    else
      out += static_cast<char>(code);
    p += 3;
    return true;
  }
  if (c == 'W' && p + 1 < n) {
    size_t start = 0, digits = 0;
    if (text[p + 1] == 'W' && p + 2 < n && !Is_Upper_Or_Underscore(text[p + 2])) {
      start = p + 2;
      digits = 8;
    } else if (!Is_Upper_Or_Underscore(text[p + 1])) {
      start = p + 1;
      digits = 4;
    }
    if (digits != 0) {
      int64_t code = Encoded_Value(text, start, digits);
      if (code < 0 || code > 0x7FFF'FFFF) return false;
      Wide_Chars::Store_Wide_Char(static_cast<Types::Character_Code>(code), out);
      p = start + digits;
      return true;
    }
  }
  out += c;
  ++p;
  return true;
}

// The decoded form of a text that holds encodings; false when one of its
// sequences is not a valid encoding.
bool Decode_Text(std::string_view t, std::string& out) {
  size_t n = t.size();
  size_t p = 0;
  while (p < n) {
    char c = t[p];
    if (c == 'Q' && p + 1 < n) {
      out += '\'';
      ++p;
      if (!Decode_One_Char(t, p, out)) return false;
      out += '\'';
    } else if (c == 'O' && p + 1 < n && !Is_Upper_Or_Underscore(t[p + 1])) {
      if (p + 2 >= n) return false;
      const char* entry = nullptr;
      for (const char* e = Operator_Table; *e != '\0'; e += 4)
        if (e[0] == t[p + 1] && e[1] == t[p + 2]) entry = e;
      if (entry == nullptr) return false;
      out += '"';
      size_t q = p + 1;
      if (entry[2] == ' ') {
        while (q < n && Is_Lower(t[q])) out += t[q++];
      } else {
        out += entry[2];
        if (entry[3] != ' ') out += entry[3];
        while (q < n && Is_Lower(t[q])) ++q;
      }
      out += '"';
      p = q;
    } else {
      if (!Decode_One_Char(t, p, out)) return false;
    }
  }
  return true;
}

bool Holds_Encoding_Letter(std::string_view t) {
  for (char c : t)
    if (c == 'O' || c == 'Q' || c == 'U' || c == 'W') return true;
  return false;
}

std::string Decoded_Name(Name_Id id) {
  Name_Table_Entry& e = Entry(id);
  std::string_view stored = Name_View(id);
  if (e.Flag_Bits & No_Encodings_Bit) return std::string(stored);
  if (!Holds_Encoding_Letter(stored)) {
    e.Flag_Bits |= No_Encodings_Bit;
    return std::string(stored);
  }
  return Decoded_Text(stored);
}

std::string Bracketed_Name(Name_Id id) {
  std::string t(Name_View(id));
  size_t p = 0;
  while (p + 1 < t.size()) {
    if (Is_Upper(t[p + 1])) {
      p += 1;
    } else if (t[p] == 'U' && p + 2 < t.size()) {
      t.replace(p, 3, std::string{'[', '"', t[p + 1], t[p + 2], '"', ']'});
      p += 6;
    } else if (t[p] == 'W' && t[p + 1] != '_' && p + 4 < t.size()) {
      t.replace(p, 5, std::string{'[', '"', t[p + 1], t[p + 2], t[p + 3], t[p + 4], '"', ']'});
      p += 8;
    } else {
      p += 1;
    }
  }
  return t;
}

void Set_Bit(Name_Id id, uint8_t bit, bool value) {
  Name_Table_Entry& e = Entry(id);
  e.Flag_Bits = static_cast<uint8_t>(value ? (e.Flag_Bits | bit) : (e.Flag_Bits & ~bit));
}

void Set_Shared_Buffer(std::string_view text) {
  Shared_Name_Buffer.Current_Length = 0;
  Append_Text(text);
}

// Enters Text, which the index does not hold, with its index hash H
// already known and Free the place at which the probe for it ended.
[[gnu::noinline]] Name_Id Enter_Missing_Name(std::string_view text, uint32_t h,
                                             Flat_Maps::Flat_Index::Place free) {
  Name_Id id = New_Entry(text, Hashed_Bit);
  Index.Insert_At(free, Bucket_Key(id), h);
  return id;
}

// Find_Name_For_Text for a text that is not of one character, whose index
// hash is H.
[[gnu::always_inline]] inline Name_Id Find_Hashed_Name(std::string_view text, uint32_t h) {
  const Name_Table_Entry* const entries = Name_Entries.Data();
  const Flat_Maps::Flat_Index::Place p =
      Index.Probe(h, [&](uint32_t key) { return Same_Text(entries[key - 1], text); });
  if (p.Entry != 0) return static_cast<Name_Id>(p.Entry - 1) + Types::First_Name_Id;
  return Enter_Missing_Name(text, h, p);
}

}  // namespace

Name_Builder& Shared_Name_Buffer = Shared_Storage;

void Initialize() {
  Shared_Name_Buffer.Current_Length = 0;
  Reset_Name_Table();
}

void Reset_Name_Table() {
  ++Generation;
  Name_Chars.Reset_Table();
  Name_Entries.Reset_Table();
  New_Entries({One_Character_Names.Chars, sizeof One_Character_Names.Chars}, No_Encodings_Bit, 1);
  Index.Clear();
}

Name_Id Find_Name(const Name_Builder& b) { return Find_Name_For_Text(b.Text()); }

Name_Id Find_Name_For_Text(std::string_view text) {
  if (text.size() == 1) return Types::First_Name_Id + static_cast<unsigned char>(text[0]);
  return Find_Hashed_Name(text, Index_Hash(text));
}

void Enter_Distinct_Names(std::string_view texts) {
  if constexpr (Word_Compare::Little_Endian) {
    // The predefined names into a fresh table: the image computed for them
    // (constant evaluation hashes as a little-endian machine does).
    if (texts == std::string_view(Predefined.Text, Predefined_Image::Text_Length) &&
        Holds_Only_One_Character_Names()) {
      const int32_t chars = Name_Chars.Last_Index();
      Name_Chars.Set_Last_Index(chars + static_cast<int32_t>(texts.size()));
      std::memcpy(&Name_Chars[chars + 1], Predefined.Text, texts.size());
      const Name_Id first = Name_Entries.Last_Index() + 1;
      Name_Entries.Set_Last_Index(first + Predefined_Image::Count - 1);
      std::memcpy(&Name_Entries[first], Predefined.Entries, sizeof Predefined.Entries);
      Index.Load(Predefined.Slots, Initial_Index_Slots, Predefined_Image::Count);
      return;
    }
  }
  const Name_Id first = New_Entries(texts, Hashed_Bit);
  const uint32_t count = static_cast<uint32_t>(Name_Entries.Last_Index() - first + 1);
  Index.Reserve(Index.Size() + count);
  for (Name_Id id = first; id <= Name_Entries.Last_Index(); ++id) {
    std::string_view text = Stored_Text(Name_Entries[id]);
    Types::Internal_Check(text.size() != 1, "namet.cc: one-character name in a name list");
    uint32_t h = Index_Hash(text);
    const Flat_Maps::Flat_Index::Place p = Index.Probe(
        h, [&](uint32_t key) { return Same_Text(Name_Entries[Bucket_Name(key)], text); });
    Types::Internal_Check(p.Entry == 0, "namet.cc: name entered twice");
    Index.Insert_At(p, Bucket_Key(id), h);
  }
}

uint16_t Name_Hash(std::string_view text) { return Hash(text); }

Name_Id Enter_Name(const Name_Builder& b) { return New_Entry(b.Text()); }
Name_Id Enter_Name_For_Text(std::string_view text) { return New_Entry(text); }

uint32_t Table_Generation() { return Generation; }
Name_Id Last_Name_Id() { return Name_Entries.Last_Index(); }
int32_t Name_Count() { return Name_Entries.Last_Index() - Types::First_Name_Id + 1; }

void Lock_Name_Table() {
  Name_Chars.Set_Last_Index(Name_Chars.Last_Index() + 5'000);
  Name_Chars.Trim_Storage();
  Name_Id first_spare = Name_Entries.Last_Index() + 1;
  Name_Entries.Set_Last_Index(Name_Entries.Last_Index() + 100);
  Name_Entries.Trim_Storage();
  for (Name_Id id = first_spare; id <= Name_Entries.Last_Index(); ++id)
    Name_Entries[id] = {0, 0, 0, 0, Types::No_Name, 0};
  Name_Chars.Growth_Locked = true;
  Name_Entries.Growth_Locked = true;
}

void Unlock_Name_Table() {
  ++Generation;
  Name_Chars.Growth_Locked = false;
  Name_Entries.Growth_Locked = false;
  Name_Chars.Set_Last_Index(Name_Chars.Last_Index() - 5'000);
  Name_Chars.Trim_Storage();
  Name_Entries.Set_Last_Index(Name_Entries.Last_Index() - 100);
  Name_Entries.Trim_Storage();
}

bool Name_Flag_1(Name_Id id) { return Entry(id).Flag_Bits & 2; }
bool Name_Flag_2(Name_Id id) { return Entry(id).Flag_Bits & 4; }
bool Name_Flag_3(Name_Id id) { return Entry(id).Flag_Bits & 8; }
void Set_Name_Flag_1(Name_Id id, bool value) { Set_Bit(id, 2, value); }
void Set_Name_Flag_2(Name_Id id, bool value) { Set_Bit(id, 4, value); }
void Set_Name_Flag_3(Name_Id id, bool value) { Set_Bit(id, 8, value); }
uint8_t Name_Byte_Info(Name_Id id) { return Entry(id).Byte_Value; }
void Set_Name_Byte_Info(Name_Id id, uint8_t value) { Entry(id).Byte_Value = value; }

void Clear_Name_Infos() {
  for (Name_Id id = Types::First_Name_Id; id <= Name_Entries.Last_Index(); ++id) {
    Name_Entries[id].Byte_Value = 0;
    Name_Entries[id].Int_Value = 0;
  }
}

void Append_Char_To(Name_Builder& b, char c) {
  if (b.Current_Length >= b.Max_Length) Overflow(b);
  b.Characters[b.Current_Length++] = c;
}
void Append_Char(char c) { Append_Char_To(Shared_Name_Buffer, c); }

void Append_Text_To(Name_Builder& b, std::string_view text) {
  if (static_cast<int64_t>(b.Current_Length) + static_cast<int64_t>(text.size()) > b.Max_Length)
    Overflow(b);
  if (text.empty()) return;  // an empty view may have no storage
  std::memmove(b.Characters + b.Current_Length, text.data(), text.size());
  b.Current_Length += static_cast<int32_t>(text.size());
}
void Append_Text(std::string_view text) { Append_Text_To(Shared_Name_Buffer, text); }

void Append_Buffer_To(Name_Builder& b, const Name_Builder& other) {
  Append_Text_To(b, other.Text());
}

void Append_Nat_To(Name_Builder& b, int32_t value) {
  if (value >= 10) Append_Nat_To(b, value / 10);
  Append_Char_To(b, static_cast<char>('0' + value % 10));
}
void Append_Nat(int32_t value) { Append_Nat_To(Shared_Name_Buffer, value); }

void Append_Name(Name_Builder& b, Name_Id id) { Append_Text_To(b, Name_View(id)); }
void Append_Name_To_Shared_Buffer(Name_Id id) { Append_Name(Shared_Name_Buffer, id); }

void Load_Name(Name_Id id) {
  Shared_Name_Buffer.Current_Length = 0;
  Append_Name(Shared_Name_Buffer, id);
}

std::string Name_Text(Name_Id id) { return std::string(Name_View(id)); }
std::string Buffer_Text(const Name_Builder& b) { return std::string(b.Text()); }

void Insert_Text(Name_Builder& b, std::string_view text, int32_t position) {
  Types::Internal_Check(position >= 1 && position <= b.Current_Length + 1,
                        "namet.cc: Insert_Text position");
  if (text.empty()) return;
  if (static_cast<int64_t>(b.Current_Length) + static_cast<int64_t>(text.size()) > b.Max_Length)
    Overflow(b);
  std::string copy(text);  // the text may lie in the builder itself
  char* at = b.Characters + position - 1;
  std::memmove(at + copy.size(), at, static_cast<size_t>(b.Current_Length - position + 1));
  std::memcpy(at, copy.data(), copy.size());
  b.Current_Length += static_cast<int32_t>(copy.size());
}

void Insert_Text_In_Shared_Buffer(std::string_view text, int32_t position) {
  Insert_Text(Shared_Name_Buffer, text, position);
}

void Poison_Name_Buffer() {
  std::memset(Shared_Name_Buffer.Characters, '!', Shared_Name_Buffer_Length);
  Shared_Name_Buffer.Current_Length = Shared_Name_Buffer_Length;
}

void Append_Encoded_Char_To(Name_Builder& b, Types::Character_Code code) {
  if (code < 256) {
    char c = static_cast<char>(code);
    if (Is_Lower(c) || Is_Digit(c)) {
      Append_Char_To(b, c);
      return;
    }
    Append_Char_To(b, 'U');
    Append_Char_To(b, Hex_Lower[code >> 4]);
    Append_Char_To(b, Hex_Lower[code & 15]);
    return;
  }
  int digits = 4;
  Append_Char_To(b, 'W');
  if (code >= 0x1'0000) {
    Append_Char_To(b, 'W');
    digits = 8;
  }
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
    Append_Char_To(b, Hex_Lower[(code >> shift) & 15]);
}
void Append_Encoded_Char(Types::Character_Code code) {
  Append_Encoded_Char_To(Shared_Name_Buffer, code);
}

void Load_Char_Literal_Name_To(Name_Builder& b, Types::Character_Code code) {
  b.Current_Length = 0;
  Append_Char_To(b, 'Q');
  Append_Encoded_Char_To(b, code);
}
void Load_Char_Literal_Name(Types::Character_Code code) {
  Load_Char_Literal_Name_To(Shared_Name_Buffer, code);
}

std::string Decoded_Text(std::string_view stored) {
  std::string out;
  if (!Decode_Text(stored, out)) return std::string(stored);
  return out;
}

void Append_Name_Decoded(Name_Builder& b, Name_Id id) { Append_Text_To(b, Decoded_Name(id)); }
void Load_Name_Decoded(Name_Id id) { Set_Shared_Buffer(Decoded_Name(id)); }

void Append_Name_Bracketed(Name_Builder& b, Name_Id id) { Append_Text_To(b, Bracketed_Name(id)); }

void Append_Name_Decoded_Bracketed(Name_Builder& b, Name_Id id) {
  std::string_view stored = Name_View(id);
  if (!stored.empty() && (stored[0] == 'O' || stored[0] == 'Q'))
    Append_Name_Decoded(b, id);
  else
    Append_Name_Bracketed(b, id);
}
void Load_Name_Decoded_Bracketed(Name_Id id) {
  Shared_Name_Buffer.Current_Length = 0;
  Append_Name_Decoded_Bracketed(Shared_Name_Buffer, id);
}

void Strip_Qualifiers(std::string& s) {
  // Positions below are 1-based: character J is s[J - 1].
  int32_t len = static_cast<int32_t>(s.size());
  if (len < 2) return;
  for (int32_t j = len; j >= 2; --j) {
    char c = s[j - 1];
    if (c == 'X') {
      len = j - 1;
      break;
    }
    if (c != 'b' && c != 'n' && c != 'p') break;
  }
  int32_t j;
  if (s[len - 1] == '\'') {
    j = len - 2;
    while (j > 0 && s[j - 1] != '\'') --j;
    if (j == 0) {
      s.resize(len);
      return;
    }
  } else {
    j = len - 1;
  }
  // A suffix found at J is cut off and the scan goes on at J - 1.
  int32_t cut = len;
  while (j >= 2) {
    char c = s[j - 1];
    if (c == '$') {
      cut = j - 1;
      j = cut;
    } else if (c == '_' && j + 1 <= cut && s[j] == '_') {
      if (j + 2 <= cut && Is_Digit(s[j + 1])) {
        cut = j - 1;
        j = cut;
      } else {
        s = s.substr(j + 1, cut - (j + 1));
        return;
      }
    } else {
      --j;
    }
  }
  s.resize(cut);
}

void Strip_Qualifiers(Name_Builder& b) {
  std::string text(b.Text());
  Strip_Qualifiers(text);
  b.Current_Length = 0;
  Append_Text_To(b, text);
}

void Append_Name_Unqualified(Name_Builder& b, Name_Id id) {
  std::string text(Name_View(id));
  Strip_Qualifiers(text);
  Append_Text_To(b, text);
}

void Append_Name_Unqualified_Decoded(Name_Builder& b, Name_Id id) {
  std::string text = Decoded_Name(id);
  Strip_Qualifiers(text);
  Append_Text_To(b, text);
}

void Load_Unqualified_Name(Name_Id id) {
  Shared_Name_Buffer.Current_Length = 0;
  Append_Name_Unqualified(Shared_Name_Buffer, id);
}

void Load_Unqualified_Decoded_Name(Name_Id id) {
  Shared_Name_Buffer.Current_Length = 0;
  Append_Name_Unqualified_Decoded(Shared_Name_Buffer, id);
}

bool Marks_Generated_Name(char c) {
  return Is_Upper(c) && c != 'O' && c != 'Q' && c != 'U' && c != 'W' && c != 'X';
}

bool Is_Generated_Text(std::string_view t) {
  if (t.empty()) return false;
  if (t.front() == '_' || t.back() == '_') return true;
  if (t.front() == '\'') return false;
  for (size_t j = t.size(); j-- > 0;) {
    char c = t[j];
    if (c == ']') {
      while (j > 0 && t[j] != '[') --j;
    } else if (Marks_Generated_Name(c)) {
      return true;
    } else if (c == '_' && j >= 2 && t[j - 1] == '_' && t[j - 2] != '_') {
      return false;
    }
  }
  return false;
}

bool Is_Generated_Name(Name_Id id) { return Is_Generated_Text(Name_View(id)); }
bool Is_Generated_Name_In_Buffer() { return Is_Generated_Text(Shared_Name_Buffer.Text()); }

bool Names_Operator_Symbol(Name_Id id) {
  std::string_view t = Name_View(id);
  return !t.empty() && t[0] == 'O';
}

bool Names_Equal(Name_Id a, Name_Id b) { return a == b || Name_View(a) == Name_View(b); }

Two_Chars Last_Two_Chars(Name_Id id) {
  std::string_view t = Name_View(id);
  if (t.size() < 2) return {'\0', '\0'};
  return {t[t.size() - 2], t[t.size() - 1]};
}

void Put_Name(Name_Id id) { Output::Put_String(Name_View(id)); }

void Put_Name_Decoded(Name_Id id) { Output::Put_String(Decoded_Name(id)); }

void Put_Name_Debug_Image(Name_Id id, std::string_view quote) {
  if (id == Types::No_Name) {
    Output::Put_String("<No_Name>");
  } else if (id == Types::Error_Name) {
    Output::Put_String("<Error_Name>");
  } else if (Is_Valid_Name_Id(id)) {
    Output::Put_String(quote);
    Output::Put_String(Name_View(id));
    Output::Put_String(quote);
  } else {
    Output::Put_String("<invalid name ");
    Output::Put_Int(id);
    Output::Put_String(">");
  }
}

void Put_Name_Debug_Image(Name_Id id) {
  Put_Name_Debug_Image(id, "");
  Output::Put_Line_End();
}

void Report_Name_Table_Statistics() {
  if (!Debug::Plain_Flag('h')) return;
  constexpr int32_t Max_Counted = 50;
  int32_t counts[Max_Counted + 1] = {};
  int64_t probes = 0;
  int32_t non_empty = 0;
  int32_t longest = 0;
  // The chains of the names the look-ups entered, each name on the chain
  // of its 16-bit hash: their lengths are counted from the entries.
  std::vector<int32_t> chain_length(Hash_Buckets);
  for (Name_Id id = Types::First_Name_Id; id <= Name_Entries.Last_Index(); ++id) {
    const Name_Table_Entry& e = Name_Entries[id];
    if (e.Flag_Bits & Hashed_Bit) ++chain_length[Hash(Stored_Text(e))];
  }
  for (int32_t bucket = 0; bucket < Hash_Buckets; ++bucket) {
    const int32_t n = chain_length[static_cast<size_t>(bucket)];
    ++counts[n < Max_Counted ? n : Max_Counted];
    if (n == 0) continue;
    probes += (1 + int64_t{n}) * 100;
    ++non_empty;
    if (n > longest) longest = n;
  }
  Output::Put_Line_End();
  for (int32_t n = 0; n <= Max_Counted; ++n) {
    if (counts[n] == 0) continue;
    Output::Put_String("Number of hash chains of length ");
    if (n < 10) Output::Put_Char(' ');
    Output::Put_Int(n);
    if (n == Max_Counted) Output::Put_String(" or greater");
    Output::Put_String(" = ");
    Output::Put_Int(counts[n]);
    Output::Put_Line_End();
  }
  Output::Put_Line_End();
  Types::Internal_Check(non_empty > 0, "namet.cc: no hash chain");
  int64_t average = probes / non_empty;
  int64_t hundredths = (average % 200) / 2;
  Output::Put_String("Average number of probes for lookup = ");
  Output::Put_Long_Int(average / 200);
  Output::Put_Char('.');
  Output::Put_Char(static_cast<char>('0' + hundredths / 10));
  Output::Put_Char(static_cast<char>('0' + hundredths % 10));
  Output::Put_Line_End();
  Output::Put_String("Max_Chain_Length = ");
  Output::Put_Int(longest);
  Output::Put_Line_End();
  Output::Put_String("Name_Chars'Length = ");
  Output::Put_Int(Name_Chars.Last_Index() + 1);
  Output::Put_Line_End();
  Output::Put_String("Name_Entries'Length = ");
  Output::Put_Int(Name_Count());
  Output::Put_Line_End();
  Output::Put_String("Nsyms = ");
  Output::Put_Int(non_empty);
  Output::Put_Line_End();
}

}  // namespace Namet
