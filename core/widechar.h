// Wide characters: one character code written as a sequence of several
// characters under the encoding method in force (Opt::Wide_Char_Method).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/types.h"

namespace Wide_Chars {

using Types::Character_Code;

// The encoding methods, with the letters of the compiler's encoding switch.
enum Wide_Char_Encoding : uint8_t {
  Wide_Char_Hex = 1,        // 'h': ESC followed by 4 hexadecimal digits
  Wide_Char_Upper = 2,      // 'u': two bytes, the first 16#80# or above
  Wide_Char_Shift_JIS = 3,  // 's'
  Wide_Char_EUC = 4,        // 'e'
  Wide_Char_UTF_8 = 5,      // '8'
  Wide_Char_Brackets = 6,   // 'b': ["hhhh"]
};

// The switch letter of a method ('h', 'u', 's', 'e', '8', 'b'), and the
// method of a letter (0 when the letter names none).
char Encoding_Letter(uint8_t method);
uint8_t Encoding_Of_Letter(char letter);

// A text with its bounds: the characters at positions First .. Last, where
// Chars points at the character of position First.  Positions past Last are
// never read; a sequence cut short by the end of the text is malformed.
struct Text {
  const char* Chars;
  int32_t First;
  int32_t Last;
};
// A string with 0-based positions.
inline Text Text_Of(std::string_view s) {
  return {s.data(), 0, static_cast<int32_t>(s.size()) - 1};
}

// Grows by n - 1 at each read or skip of a sequence of n characters; the
// scanner resets it.
extern int32_t Wide_Char_Extra_Bytes;

void Initialize();

bool Wide_Char_Starts_At(const Text& text, int32_t p);

// Decodes the sequence at P ('[' always in the brackets form, otherwise by
// the method in force).  On success P is after it and Bad is False; on a
// malformed sequence Bad is True, Code is 0 and P is at the character that
// broke it.
void Read_Wide_Char(const Text& text, int32_t& p, Character_Code& code, bool& bad);

// Steps over the sequence at P by the method in force, malformed or not (the
// character that breaks one is consumed).
void Skip_Wide_Char_In_String(const Text& text, int32_t& p);
void Skip_Wide_Char_In_Source(const Text& text, int32_t& p);

// Writes the sequence for Code by the method in force: appended to Out; or
// at Text[P ..] (room for 12 characters needed), P then being the position
// after it.  A code the method cannot hold fails an internal check.
void Store_Wide_Char(Character_Code code, std::string& out);
void Store_Wide_Char(Character_Code code, char* text, int32_t& p);

inline constexpr int32_t Longest_Wide_Char_Sequence() { return 12; }

// The JIS X 0208 code of a Shift_JIS or EUC-JP byte pair, or -1 when the
// pair is not one; and the other way round (the pair as high * 256 + low,
// -1 when the code is not a JIS X 0208 code).
int32_t Shift_JIS_To_JIS(uint8_t first, uint8_t second);
int32_t JIS_To_Shift_JIS(Character_Code code);
int32_t EUC_To_JIS(uint8_t first, uint8_t second);

}  // namespace Wide_Chars
