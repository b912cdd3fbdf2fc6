// Time stamps of files: 14 characters YYYYMMDDhhmmss in UTC, 14 blanks when
// there is no file, and their comparisons (two stamps of the same date
// within 2 seconds match).
#pragma once

#include <cstdint>
#include <string_view>

namespace Osint {

struct Time_Stamp_Text {
  char Chars[14];
  std::string_view View() const { return {Chars, 14}; }
  bool operator==(const Time_Stamp_Text&) const = default;
};

inline constexpr Time_Stamp_Text Empty_Time_Stamp = {
    {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}};

// Seconds since the epoch; -1 is the invalid time.
using OS_Time = int64_t;
inline constexpr OS_Time Invalid_Time = -1;

Time_Stamp_Text Compose_Time_Stamp(int32_t year, int32_t month, int32_t day, int32_t hour,
                                   int32_t minute, int32_t second);
bool Stamps_Match(const Time_Stamp_Text& left, const Time_Stamp_Text& right);
// "<" of two stamps: False when they match, else the character comparison.
bool Stamp_Before(const Time_Stamp_Text& left, const Time_Stamp_Text& right);

}  // namespace Osint
