// The name table: every text that must last (identifiers, file names, unit
// names, paths) is entered once and referred to by its Name_Id.  Names are
// assembled in builders, most often the process-wide Shared_Name_Buffer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/table.h"
#include "core/types.h"

namespace Namet {

using Types::Name_Id;

// A bounded character buffer.  Positions are 0-based in Characters; the
// length is Current_Length.  Make local ones with Local_Name_Builder<N>.
class Name_Builder {
 public:
  Name_Builder(const Name_Builder&) = delete;
  Name_Builder& operator=(const Name_Builder&) = delete;

  const int32_t Max_Length;
  int32_t Current_Length = 0;
  char* const Characters;

  std::string_view Text() const { return {Characters, static_cast<size_t>(Current_Length)}; }
  void Clear() { Current_Length = 0; }

 protected:
  constexpr Name_Builder(int32_t max_length, char* storage)
      : Max_Length(max_length), Characters(storage) {}
};

template <int32_t N>
class Local_Name_Builder : public Name_Builder {
 public:
  Local_Name_Builder() : Name_Builder(N, Storage) {}

 private:
  char Storage[N];
};

inline constexpr int32_t Shared_Name_Buffer_Length = 131'064;  // 16#1FFF8#
extern Name_Builder& Shared_Name_Buffer;

void Initialize();  // Shared_Name_Buffer emptied, then Reset_Name_Table

// Lookup and entry.
Name_Id Find_Name(const Name_Builder& b);
Name_Id Find_Name_For_Text(std::string_view text);
Name_Id Enter_Name(const Name_Builder& b);  // a new entry that Find_Name never finds
Name_Id Enter_Name_For_Text(std::string_view text);
// Enters each text of Texts (every one followed by a NUL) as Find_Name would
// one after another, in a single step; the texts must be distinct, absent
// from the table and longer or shorter than one character (an internal
// check fails otherwise).  The predefined names are entered so at start-up.
void Enter_Distinct_Names(std::string_view texts);
void Reset_Name_Table();

// The table's storage, open here only for the accessors below, which are
// called often enough that a call to each would cost more than its work;
// everything else reaches it through namet.cc.
namespace Storage {
struct Name_Table_Entry {
  int32_t Chars_Offset;  // index in Name_Chars of the character before the text
  int32_t Name_Length;   // held in 32 bits: names up to the buffer's capacity
  uint8_t Byte_Value;
  uint8_t Flag_Bits;  // bit 0 No_Encodings; bits 1..3 the name's flags; bit 4 hashed
  Name_Id Chain_Link;
  int32_t Int_Value;
};
extern Tables::Table<char, 0, 50'000, 100> Name_Chars;
extern Tables::Table<Name_Table_Entry, Types::First_Name_Id, 6'000, 100> Name_Entries;

inline Name_Table_Entry& Entry(Name_Id id) {
  Types::Internal_Check(id >= Types::First_Name_Id && id <= Name_Entries.Last_Index(),
                        "namet.cc: invalid Name_Id");
  return Name_Entries.Data()[id - Types::First_Name_Id];
}
}  // namespace Storage

inline bool Is_Valid_Name_Id(Name_Id id) {
  return id >= Types::First_Name_Id && id <= Storage::Name_Entries.Last_Index();
}
inline bool Name_Present(Name_Id id) { return id != Types::No_Name; }
inline bool File_Name_Present(Types::File_Name_Id id) { return id != Types::No_File; }
inline bool Unit_Name_Present(Types::Unit_Name_Id id) { return id != Types::No_Unit_Name; }
inline int32_t Name_Length_Of(Name_Id id) { return Storage::Entry(id).Name_Length; }
Name_Id Last_Name_Id();
int32_t Name_Count();  // entries, the one-character names included
void Lock_Name_Table();
void Unlock_Name_Table();
// A count that changes whenever names already given out may have gone
// (Reset_Name_Table, Unlock_Name_Table): what is kept by name id is good
// while it stays the same.
uint32_t Table_Generation();

// The 16-bit hash that places a name on one of the 65,536 chains whose
// lengths "-dh" reports (h := (h rotated left by 7) xor character, from 0).
uint16_t Name_Hash(std::string_view text);

// The stored text of a valid name (a view into the table: valid until the
// next entry is made).
inline std::string_view Name_View(Name_Id id) {
  const Storage::Name_Table_Entry& e = Storage::Entry(id);
  return {Storage::Name_Chars.Data() + e.Chars_Offset + 1, static_cast<size_t>(e.Name_Length)};
}

// Per-name information.
bool Name_Flag_1(Name_Id id);
bool Name_Flag_2(Name_Id id);
bool Name_Flag_3(Name_Id id);
void Set_Name_Flag_1(Name_Id id, bool value);
void Set_Name_Flag_2(Name_Id id, bool value);
void Set_Name_Flag_3(Name_Id id, bool value);
uint8_t Name_Byte_Info(Name_Id id);
void Set_Name_Byte_Info(Name_Id id, uint8_t value);
inline int32_t Name_Int_Info(Name_Id id) { return Storage::Entry(id).Int_Value; }
inline void Set_Name_Int_Info(Name_Id id, int32_t value) { Storage::Entry(id).Int_Value = value; }
void Clear_Name_Infos();  // byte and integer infos of every entry := 0

// Building texts: the *_To forms take a builder, the others the shared one.
// Appending beyond a builder's Max_Length writes "Name buffer overflow;
// Max_Length = " and the maximum on the current output and raises
// PROGRAM_ERROR.
void Append_Char_To(Name_Builder& b, char c);
void Append_Char(char c);
void Append_Text_To(Name_Builder& b, std::string_view text);
void Append_Text(std::string_view text);
void Append_Buffer_To(Name_Builder& b, const Name_Builder& other);
void Append_Nat_To(Name_Builder& b, int32_t value);
void Append_Nat(int32_t value);
void Append_Name(Name_Builder& b, Name_Id id);
void Append_Name_To_Shared_Buffer(Name_Id id);
void Load_Name(Name_Id id);  // Shared_Name_Buffer := the stored text
std::string Name_Text(Name_Id id);
std::string Buffer_Text(const Name_Builder& b);
// Moves the characters from Position (1 .. length + 1) on up and copies Text
// in before them.
void Insert_Text(Name_Builder& b, std::string_view text, int32_t position);
void Insert_Text_In_Shared_Buffer(std::string_view text, int32_t position);
// Fills the whole shared buffer with '!' and sets its length to the maximum.
void Poison_Name_Buffer();

// Name encoding: "O" operator codes, "Q" character literals, "U" + 2, "W" + 4
// and "WW" + 8 lower-case hexadecimal digits for other characters.
void Append_Encoded_Char_To(Name_Builder& b, Types::Character_Code code);
void Append_Encoded_Char(Types::Character_Code code);
void Load_Char_Literal_Name_To(Name_Builder& b, Types::Character_Code code);  // "Q" + char
void Load_Char_Literal_Name(Types::Character_Code code);

// Decoding to the source form.  A stored text with an O, Q, U or W sequence
// that is not a valid encoding is appended unchanged.
std::string Decoded_Text(std::string_view stored);
void Append_Name_Decoded(Name_Builder& b, Name_Id id);
void Load_Name_Decoded(Name_Id id);
// Upper-half and wide-character encodings written as ["hh"] and ["hhhh"].
void Append_Name_Bracketed(Name_Builder& b, Name_Id id);
void Append_Name_Decoded_Bracketed(Name_Builder& b, Name_Id id);
void Load_Name_Decoded_Bracketed(Name_Id id);

// Removal of qualification ("a__b__c" -> "c") and of the suffixes "$n",
// "__n" and "X" followed by 'b', 'n' and 'p'.
void Strip_Qualifiers(Name_Builder& b);
void Strip_Qualifiers(std::string& text);
void Append_Name_Unqualified(Name_Builder& b, Name_Id id);
void Append_Name_Unqualified_Decoded(Name_Builder& b, Name_Id id);
void Load_Unqualified_Name(Name_Id id);
void Load_Unqualified_Decoded_Name(Name_Id id);

// Questions on names.
bool Is_Generated_Name(Name_Id id);
bool Is_Generated_Name_In_Buffer();  // on Shared_Name_Buffer
bool Is_Generated_Text(std::string_view text);
bool Marks_Generated_Name(char c);  // an upper-case letter other than O, Q, U, W, X
bool Names_Operator_Symbol(Name_Id id);
bool Names_Equal(Name_Id a, Name_Id b);
struct Two_Chars {
  char First;
  char Second;
};
Two_Chars Last_Two_Chars(Name_Id id);  // two NULs when shorter than two

// Writing through Output.
void Put_Name(Name_Id id);
void Put_Name_Decoded(Name_Id id);
void Put_Name_Debug_Image(Name_Id id, std::string_view quote);
void Put_Name_Debug_Image(Name_Id id);  // empty quotes, then the line end
void Report_Name_Table_Statistics();    // only under the debug flag 'h'

}  // namespace Namet
