// The string store: the values of string literals as sequences of 32-bit
// character codes, each string referred to by a String_Id.  Strings are
// built one at a time at the end of one shared character table and are freed
// only all together, by marking the tables and releasing back to the mark.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/namet.h"
#include "core/types.h"

namespace Stringt {

using Types::Character_Code;
using Types::String_Id;

inline constexpr String_Id Absent_String = Types::No_String;       // -499,999,999
inline constexpr String_Id First_String = Types::First_String_Id;  // -499,999,998

struct String_Entry {
  int32_t String_Index;  // index in String_Chars of the first character
  int32_t Length;
};

// The empty string made by Reset_String_Tables.
extern String_Id Empty_String_Id;

void Initialize();  // both tables empty, as at program start
void Reset_String_Tables();

// Building: Begin_String, any number of additions, Finish_String.
void Begin_String();
void Begin_String_From(String_Id s);
void Add_String_Char(Character_Code code);
void Add_String_Character(char c);
void Add_String_Text(std::string_view text);
void Add_String_Chars_Of(String_Id s);
void Add_String_Int(int32_t n);
void Drop_Last_String_Char();
String_Id Finish_String();
String_Id String_From_Builder(const Namet::Name_Builder& b);

// Reading.
int32_t String_Length_Of(String_Id s);
Character_Code String_Char_At(String_Id s, int32_t position);  // position from 1
bool String_Equal(String_Id left, String_Id right);
bool Is_Valid_String(String_Id s);
String_Id Last_String_Id();

void Append_String_To(Namet::Name_Builder& b, String_Id s);
void Load_String(String_Id s);  // Shared_Name_Buffer := the string
Types::Name_Id String_To_Name(String_Id s);
std::string String_To_Text(String_Id s);

// Marks (one at a time).
void Mark_String_Tables();
void Release_String_Tables();
void Lock_String_Tables();
void Unlock_String_Tables();
const Character_Code* String_Chars_Base();
const String_Entry* Strings_Base();

// Writing through Output.
void Write_Char_Code(Character_Code code);
void Write_String_Literal(String_Id s);

}  // namespace Stringt
