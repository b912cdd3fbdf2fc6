// Id types shared by every unit, time stamps, and the internal exceptions.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

namespace Types {

using Int = int32_t;
using Nat = int32_t;  // by convention >= 0
using Pos = int32_t;  // by convention >= 1

// Every id is a 32-bit signed integer; the kinds use disjoint ranges so that a
// single 32-bit field can hold an id of any kind.
using Name_Id = int32_t;
using File_Name_Id = Name_Id;
using Unit_Name_Id = Name_Id;
using Path_Name_Id = Name_Id;
inline constexpr Name_Id No_Name = -399'999'999;
inline constexpr Name_Id Error_Name = -399'999'998;
inline constexpr Name_Id First_Name_Id = -399'999'997;
inline constexpr File_Name_Id No_File = No_Name;
inline constexpr Unit_Name_Id No_Unit_Name = No_Name;
inline constexpr Path_Name_Id No_Path = No_Name;

using String_Id = int32_t;
inline constexpr String_Id No_String = -499'999'999;
inline constexpr String_Id First_String_Id = -499'999'998;

using Ureal = int32_t;
inline constexpr Ureal No_Ureal = -599'999'999;
inline constexpr Ureal First_Ureal = -599'999'998;

using Uint = int32_t;
inline constexpr Uint No_Uint = -2'100'000'000;
inline constexpr Uint First_Uint_Table_Value = -699'999'999;

using Elist_Id = int32_t;
using Elmt_Id = int32_t;
inline constexpr Elist_Id No_Elist = -199'999'999;
inline constexpr Elmt_Id No_Elmt = -299'999'999;
inline constexpr Elmt_Id First_Elmt_Id = -299'999'998;

using List_Id = int32_t;
inline constexpr List_Id First_List_Id = -99'999'999;

using Node_Id = int32_t;
inline constexpr Node_Id Empty = 0;
using Union_Id = int32_t;

using Source_Ptr = int32_t;
inline constexpr Source_Ptr No_Location = -1;
inline constexpr Source_Ptr Standard_Location = -2;
inline constexpr Source_Ptr Standard_ASCII_Location = -3;
inline constexpr Source_Ptr System_Location = -4;

// A stretch of source: the flagged position, then the first and the last
// position.  One location L gives the span (L, L, L).
struct Location_Span {
  Source_Ptr Ptr;
  Source_Ptr First;
  Source_Ptr Last;
};
inline constexpr Location_Span To_Span(Source_Ptr location) {
  return {location, location, location};
}
inline constexpr bool Present(Source_Ptr location) { return location != No_Location; }

using Source_Index = int32_t;
inline constexpr Source_Index No_Source_Index = 0;

// Codes up to 16#FF# are characters, up to 16#FFFF# wide characters, larger
// ones wide-wide characters.
using Character_Code = uint32_t;  // 0 .. 16#7FFF_FFFF#

inline constexpr Character_Code Char_To_Code(char c) { return static_cast<unsigned char>(c); }
inline constexpr bool Code_In_Char_Range(Character_Code code) { return code < 256; }
inline constexpr bool Code_In_Wide_Char_Range(Character_Code code) { return code < 0x10000; }
// Both fail an internal check for a code outside their range; callers test
// the range first.
char Code_To_Char(Character_Code code);
char16_t Code_To_Wide_Char(Character_Code code);

// Eight lower-case hexadecimal digits, most significant first.
std::array<char, 8> Hex_Image_Of_Word(uint32_t word);

// A file's modification time as 14 characters YYYYMMDDhhmmss (UTC); 14
// blanks when there is no file.
struct Time_Stamp_Text {
  char Chars[14];
  constexpr std::string_view View() const { return {Chars, 14}; }
  bool operator==(const Time_Stamp_Text&) const = default;
};

inline constexpr Time_Stamp_Text Empty_Time_Stamp = {
    {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}};

// Makes a stamp from its fields (4 digits of the year, 2 of each other).
Time_Stamp_Text Compose_Time_Stamp(int32_t year, int32_t month, int32_t day, int32_t hour,
                                   int32_t minute, int32_t second);
struct Time_Stamp_Fields {
  int32_t Year, Month, Day, Hour, Minute, Second;
};
// The inverse: each field read as decimal digits.
Time_Stamp_Fields Decompose_Time_Stamp(const Time_Stamp_Text& stamp);

// Two stamps match when they are identical, or when neither starts with a
// blank and they have the same date and times of day within 2 seconds (so
// stamps on either side of midnight never match).
bool Stamps_Match_Unequal(const Time_Stamp_Text& left, const Time_Stamp_Text& right);
// Identical stamps, the usual case, in two overlapping word compares
// without a call.
inline bool Stamps_Match(const Time_Stamp_Text& left, const Time_Stamp_Text& right) {
  static_assert(sizeof left.Chars >= 8 && sizeof left.Chars <= 16);
  constexpr size_t tail = sizeof left.Chars - 8;
  uint64_t l0, l1, r0, r1;
  __builtin_memcpy(&l0, left.Chars, 8);
  __builtin_memcpy(&r0, right.Chars, 8);
  __builtin_memcpy(&l1, left.Chars + tail, 8);
  __builtin_memcpy(&r1, right.Chars + tail, 8);
  return ((l0 ^ r0) | (l1 ^ r1)) == 0 || Stamps_Match_Unequal(left, right);
}
// "<", "<=", ">", ">=": matching stamps answer False, True, False, True;
// otherwise the plain comparison of the 14 characters.
bool Stamp_Before(const Time_Stamp_Text& left, const Time_Stamp_Text& right);
bool Stamp_Not_After(const Time_Stamp_Text& left, const Time_Stamp_Text& right);
bool Stamp_After(const Time_Stamp_Text& left, const Time_Stamp_Text& right);
bool Stamp_Not_Before(const Time_Stamp_Text& left, const Time_Stamp_Text& right);

// A text buffer of a file that was not read is a null reference.
template <typename Buffer>
constexpr bool Buffer_Is_Absent(const Buffer* buffer) {
  return buffer == nullptr;
}

// Internal exceptions.  A raised exception that no tool handles ends the
// program through the entry wrapper (core/program.h) with one line naming
// it and status 4.
// A handler tells them apart by their kind, never by their names.
enum class Exception_Kind : uint8_t {
  Unrecoverable_Error,
  Terminate_Program,
  Assert_Failure,
  Program_Error,
  Constraint_Error,          // source/uintp.h
  Error_Msg_Exception,       // core/err_vars.h
  Syntax_Error_In_Vorn_Adc,  // core/sfn_scan.h
  Bad_ALI_Format,            // libinfo/ali.h
  Bad_R_Line,
  Iterator_Exhausted,     // libinfo/butil.h
  Invalid_Library_Graph,  // bind/order/bindo_validators.h
  Invalid_Invocation_Graph,
  Invalid_Cycle,
  Invalid_Elaboration_Order,
  Too_Many_Pragma_Mappings,  // tree/sinfo_utils.h
};

// An internal exception: its kind, and the upper-case image that names it
// in the report of one that no tool handles.  It reads as its image where
// a text is wanted.
struct Exception_Id {
  Exception_Kind Kind;
  const char* Image;
  constexpr operator const char*() const { return Image; }
};
// The image against a text (a report, a test's record of what was raised).
template <typename Text>
requires std::same_as<Text, std::string>
bool operator==(const Text& text, const Exception_Id& id) { return text == id.Image; }

struct Ada_Exception {
  const char* Name;     // upper-case image, for example "TYPES.UNRECOVERABLE_ERROR"
  std::string Message;  // may be empty
  Exception_Kind Kind;
  bool Is(const Exception_Id& id) const { return Kind == id.Kind; }
};

inline constexpr Exception_Id Unrecoverable_Error{Exception_Kind::Unrecoverable_Error,
                                                  "TYPES.UNRECOVERABLE_ERROR"};
inline constexpr Exception_Id Terminate_Program{Exception_Kind::Terminate_Program,
                                                "TYPES.TERMINATE_PROGRAM"};
inline constexpr Exception_Id Assert_Failure{Exception_Kind::Assert_Failure,
                                             "SYSTEM.ASSERTIONS.ASSERT_FAILURE"};
// The language's program error, raised with the unit and line as message.
inline constexpr Exception_Id Program_Error{Exception_Kind::Program_Error, "PROGRAM_ERROR"};

[[noreturn]] void Raise(const Exception_Id& id, std::string message = {});

// Registers the internal exceptions (their names are constants: nothing to
// allocate).
void Initialize();

// Check of an internal invariant: raises Assert_Failure with the site text.
inline void Internal_Check(bool condition, const char* site) {
  if (!condition) Raise(Assert_Failure, site);
}

}  // namespace Types
