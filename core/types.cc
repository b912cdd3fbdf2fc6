/*
 * Raises named exceptions, converts character codes, and builds, takes apart and compares time
 * stamps held as fourteen digits, from year down to second. The comparisons first ask whether two
 * stamps match, within two seconds on the same day, and use text order only when they do not.
 */
#include "core/types.h"

#include <cstring>

namespace Types {

void Raise(const Exception_Id& id, std::string message) {
  throw Ada_Exception{id.Image, std::move(message), id.Kind};
}

void Initialize() {}

char Code_To_Char(Character_Code code) {
  // Checked before the cast, which would drop the high bits of a larger code.
  Internal_Check(Code_In_Char_Range(code), "types.cc: Code_To_Char");
  return static_cast<char>(code);
}

char16_t Code_To_Wide_Char(Character_Code code) {
  Internal_Check(Code_In_Wide_Char_Range(code), "types.cc: Code_To_Wide_Char");
  return static_cast<char16_t>(code);
}

std::array<char, 8> Hex_Image_Of_Word(uint32_t word) {
  static constexpr char digits[] = "0123456789abcdef";
  std::array<char, 8> image;
  // Fills from the right, lowest four bits first, so 255 gives 000000ff, with no terminating null.
  for (int i = 7; i >= 0; --i) {
    image[i] = digits[word & 15];
    word >>= 4;
  }
  return image;
}

namespace {

// Digits beyond the width are lost: 123 in width 2 leaves 23.
void Put_Digits(char* at, int32_t value, int width) {
  for (int i = width - 1; i >= 0; --i) {
    at[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

// Expects digits and does not check them; a blank would count as -16.
int32_t Digits_At(const Time_Stamp_Text& t, int at, int width) {
  int32_t value = 0;
  for (int i = at; i < at + width; ++i) value = value * 10 + (t.Chars[i] - '0');
  return value;
}

int32_t Second_Of_Day(const Time_Stamp_Text& t) {
  return Digits_At(t, 8, 2) * 3600 + Digits_At(t, 10, 2) * 60 + Digits_At(t, 12, 2);
}

// Two digits of a field from 0 to 99 (every field but the year's high part).
void Put_Two_Digits(char* at, int32_t value) {
  if (value < 0 || value > 99) {
    Put_Digits(at, value, 2);
    return;
  }
  at[0] = static_cast<char>('0' + value / 10);
  at[1] = static_cast<char>('0' + value % 10);
}

}  // namespace

Time_Stamp_Text Compose_Time_Stamp(int32_t year, int32_t month, int32_t day, int32_t hour,
                                   int32_t minute, int32_t second) {
  Time_Stamp_Text t;
  if (year >= 0 && year <= 9999) {
    Put_Two_Digits(t.Chars, year / 100);
    Put_Two_Digits(t.Chars + 2, year % 100);
  } else {
    Put_Digits(t.Chars, year, 4);
  }
  Put_Two_Digits(t.Chars + 4, month);
  Put_Two_Digits(t.Chars + 6, day);
  Put_Two_Digits(t.Chars + 8, hour);
  Put_Two_Digits(t.Chars + 10, minute);
  Put_Two_Digits(t.Chars + 12, second);
  return t;
}

Time_Stamp_Fields Decompose_Time_Stamp(const Time_Stamp_Text& t) {
  return {Digits_At(t, 0, 4), Digits_At(t, 4, 2),  Digits_At(t, 6, 2),
          Digits_At(t, 8, 2), Digits_At(t, 10, 2), Digits_At(t, 12, 2)};
}

// Stamps_Match past its compare of the whole texts, which it repeats.
bool Stamps_Match_Unequal(const Time_Stamp_Text& left, const Time_Stamp_Text& right) {
  if (std::memcmp(left.Chars, right.Chars, sizeof left.Chars) == 0) return true;
  // Blank stamps must leave before the digit arithmetic; they match only an identical text.
  if (left.Chars[0] == ' ' || right.Chars[0] == ' ') return false;
  // 10:00:59 and 10:01:01 give 36059 - 36061 = -2 and match, but 23:59:59 and 00:00:01 give 86398,
  // so the tolerance does not cross midnight.
  int32_t d = Second_Of_Day(left) - Second_Of_Day(right);
  if (d > 2 || d < -2) return false;
  return left.View().substr(0, 8) == right.View().substr(0, 8);
}

// Fixed-width fields make text order time order. Matching does not chain: seconds 0 and 2 match,
// as do 2 and 4, yet 0 is before 4.
bool Stamp_Before(const Time_Stamp_Text& left, const Time_Stamp_Text& right) {
  return !Stamps_Match(left, right) && left.View() < right.View();
}

// The exact negation of Stamp_After.
bool Stamp_Not_After(const Time_Stamp_Text& left, const Time_Stamp_Text& right) {
  return Stamps_Match(left, right) || left.View() <= right.View();
}

bool Stamp_After(const Time_Stamp_Text& left, const Time_Stamp_Text& right) {
  return !Stamps_Match(left, right) && left.View() > right.View();
}

bool Stamp_Not_Before(const Time_Stamp_Text& left, const Time_Stamp_Text& right) {
  return Stamps_Match(left, right) || left.View() >= right.View();
}

}  // namespace Types
