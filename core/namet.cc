#include "core/namet.h"

#include <cstring>

#include "core/output.h"
#include "core/table.h"

namespace Namet {

namespace {

struct Name_Table_Entry {
  int32_t Chars_Offset;  // index in Name_Chars of the character before the text
  int32_t Name_Length;   // held in 32 bits: names up to the buffer's capacity
  uint8_t Byte_Value;
  uint8_t Flag_Bits;     // bit 0 No_Encodings; bits 1..3 the name's flags
  Name_Id Chain_Link;
  int32_t Int_Value;
};

constexpr uint8_t No_Encodings_Bit = 1;

constinit Tables::Table<char, 0, 50'000, 100> Name_Chars{"Name_Chars"};
constinit Tables::Table<Name_Table_Entry, Types::First_Name_Id, 6'000, 100> Name_Entries{
    "Name_Entries"};

Name_Id Hash_Table[65'536];

class Shared_Builder : public Name_Builder {
 public:
  constexpr Shared_Builder() : Name_Builder(Shared_Name_Buffer_Length, Storage) {}
  char Storage[Shared_Name_Buffer_Length] = {};
};
constinit Shared_Builder Shared_Storage;

uint16_t Hash(std::string_view text) {
  uint16_t h = 0;
  for (unsigned char c : text) h = static_cast<uint16_t>(((h << 7) | (h >> 9)) ^ c);
  return h;
}

Name_Id New_Entry(std::string_view text) {
  Name_Table_Entry e{Name_Chars.Last_Index(), static_cast<int32_t>(text.size()), 0, 0,
                     Types::No_Name, 0};
  Name_Entries.Add_Item(e);
  Name_Chars.Set_Last_Index(Name_Chars.Last_Index() + static_cast<int32_t>(text.size()) + 1);
  char* dest = &Name_Chars[e.Chars_Offset + 1];
  std::memcpy(dest, text.data(), text.size());
  dest[text.size()] = '\0';
  return Name_Entries.Last_Index();
}

Name_Table_Entry& Entry(Name_Id id) {
  Types::Internal_Check(Is_Valid_Name_Id(id), "namet.cc: invalid Name_Id");
  return Name_Entries[id];
}

[[noreturn]] void Overflow(const Name_Builder& b) {
  Output::Select_Error_Output();
  Output::Put_String("Name buffer overflow; Max_Length = ");
  Output::Put_Int(b.Max_Length);
  Output::Put_Line_End();
  Types::Raise(Types::Unrecoverable_Error, "name buffer overflow");
}

}  // namespace

Name_Builder& Shared_Name_Buffer = Shared_Storage;

void Initialize() { Reset_Name_Table(); }

void Reset_Name_Table() {
  Name_Chars.Reset_Table();
  Name_Entries.Reset_Table();
  for (int c = 0; c < 256; ++c) {
    char ch = static_cast<char>(c);
    New_Entry(std::string_view(&ch, 1));
    Name_Entries[Name_Entries.Last_Index()].Flag_Bits = No_Encodings_Bit;
  }
  for (Name_Id& bucket : Hash_Table) bucket = Types::No_Name;
}

Name_Id Find_Name(const Name_Builder& b) { return Find_Name_For_Text(b.Text()); }

Name_Id Find_Name_For_Text(std::string_view text) {
  if (text.size() == 1) return Types::First_Name_Id + static_cast<unsigned char>(text[0]);
  uint16_t h = Hash(text);
  Name_Id last = Types::No_Name;
  for (Name_Id id = Hash_Table[h]; id != Types::No_Name; id = Name_Entries[id].Chain_Link) {
    const Name_Table_Entry& e = Name_Entries[id];
    if (e.Name_Length == static_cast<int32_t>(text.size()) &&
        std::memcmp(&Name_Chars[e.Chars_Offset + 1], text.data(), text.size()) == 0)
      return id;
    last = id;
  }
  Name_Id id = New_Entry(text);
  if (last == Types::No_Name)
    Hash_Table[h] = id;
  else
    Name_Entries[last].Chain_Link = id;
  return id;
}

Name_Id Enter_Name(const Name_Builder& b) { return New_Entry(b.Text()); }
Name_Id Enter_Name_For_Text(std::string_view text) { return New_Entry(text); }

bool Is_Valid_Name_Id(Name_Id id) {
  return id >= Types::First_Name_Id && id <= Name_Entries.Last_Index();
}

int32_t Name_Length_Of(Name_Id id) { return Entry(id).Name_Length; }
Name_Id Last_Name_Id() { return Name_Entries.Last_Index(); }
int32_t Name_Count() { return Name_Entries.Last_Index() - Types::First_Name_Id + 1; }

std::string_view Name_View(Name_Id id) {
  const Name_Table_Entry& e = Entry(id);
  return {&Name_Chars[e.Chars_Offset + 1], static_cast<size_t>(e.Name_Length)};
}

bool Name_Flag_1(Name_Id id) { return Entry(id).Flag_Bits & 2; }
bool Name_Flag_2(Name_Id id) { return Entry(id).Flag_Bits & 4; }
bool Name_Flag_3(Name_Id id) { return Entry(id).Flag_Bits & 8; }
static void Set_Bit(Name_Id id, uint8_t bit, bool value) {
  Name_Table_Entry& e = Entry(id);
  e.Flag_Bits = static_cast<uint8_t>(value ? (e.Flag_Bits | bit) : (e.Flag_Bits & ~bit));
}
void Set_Name_Flag_1(Name_Id id, bool value) { Set_Bit(id, 2, value); }
void Set_Name_Flag_2(Name_Id id, bool value) { Set_Bit(id, 4, value); }
void Set_Name_Flag_3(Name_Id id, bool value) { Set_Bit(id, 8, value); }
uint8_t Name_Byte_Info(Name_Id id) { return Entry(id).Byte_Value; }
void Set_Name_Byte_Info(Name_Id id, uint8_t value) { Entry(id).Byte_Value = value; }
int32_t Name_Int_Info(Name_Id id) { return Entry(id).Int_Value; }
void Set_Name_Int_Info(Name_Id id, int32_t value) { Entry(id).Int_Value = value; }

void Append_Char_To(Name_Builder& b, char c) {
  if (b.Current_Length >= b.Max_Length) Overflow(b);
  b.Characters[b.Current_Length++] = c;
}
void Append_Char(char c) { Append_Char_To(Shared_Name_Buffer, c); }

void Append_Text_To(Name_Builder& b, std::string_view text) {
  if (static_cast<int64_t>(b.Current_Length) + static_cast<int64_t>(text.size()) > b.Max_Length)
    Overflow(b);
  std::memcpy(b.Characters + b.Current_Length, text.data(), text.size());
  b.Current_Length += static_cast<int32_t>(text.size());
}
void Append_Text(std::string_view text) { Append_Text_To(Shared_Name_Buffer, text); }

void Append_Buffer_To(Name_Builder& b, const Name_Builder& other) { Append_Text_To(b, other.Text()); }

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

void Put_Name(Name_Id id) { Output::Put_String(Name_View(id)); }

}  // namespace Namet
