/*
 * Builds fixed-width time stamps digit by digit and compares them with a tolerance of two seconds.
 * Stamp_Before asks Stamps_Match first, so two stamps that match are in neither order; otherwise
 * text order is time order, since the fields run from year to second.
 */
#include "core/osint_stamps.h"

namespace Osint {

namespace {
void Put_Digits(char* at, int32_t value, int width) {
  for (int i = width - 1; i >= 0; --i) {
    at[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}
int32_t Second_Of_Day(const Time_Stamp_Text& t) {
  auto two = [&](int at) { return (t.Chars[at] - '0') * 10 + (t.Chars[at + 1] - '0'); };
  return two(8) * 3600 + two(10) * 60 + two(12);
}
}  // namespace

Time_Stamp_Text Compose_Time_Stamp(int32_t year, int32_t month, int32_t day, int32_t hour,
                                   int32_t minute, int32_t second) {
  Time_Stamp_Text t;
  Put_Digits(t.Chars, year, 4);
  Put_Digits(t.Chars + 4, month, 2);
  Put_Digits(t.Chars + 6, day, 2);
  Put_Digits(t.Chars + 8, hour, 2);
  Put_Digits(t.Chars + 10, minute, 2);
  Put_Digits(t.Chars + 12, second, 2);
  return t;
}

bool Stamps_Match(const Time_Stamp_Text& left, const Time_Stamp_Text& right) {
  if (left == right) return true;
  if (left.Chars[0] == ' ' || right.Chars[0] == ' ') return false;
  // The tolerance stops at midnight: 235959 and 000000 of the next day differ by 86399 here, not
  // by 1.
  int32_t d = Second_Of_Day(left) - Second_Of_Day(right);
  if (d > 2 || d < -2) return false;
  return left.View().substr(0, 8) == right.View().substr(0, 8);
}

bool Stamp_Before(const Time_Stamp_Text& left, const Time_Stamp_Text& right) {
  return !Stamps_Match(left, right) && left.View() < right.View();
}

}  // namespace Osint
