/*
 * Fills two tables by running a function over the 256 byte values in make_table. The functions use
 * plain comparisons, because the C library's character tests depend on the locale and could not
 * fill a table at compile time.
 */
#include "core/util_ctype.h"

#include <array>

namespace Util {

namespace {

constexpr uint16_t classify(unsigned c) {
  uint16_t bits = 0;
  const bool digit = c >= '0' && c <= '9';
  const bool lower = c >= 'a' && c <= 'z';
  const bool upper = c >= 'A' && c <= 'Z';
  const bool printable = c >= 0x20 && c < 0x7F;
  if (c == ' ' || c == '\t') bits |= class_blank;
  if (c < 0x20 || c == 0x7F) bits |= class_control;
  if (digit) bits |= class_digit;
  if (lower) bits |= class_lower;
  if (printable) bits |= class_printable;
  // '_' stays in this class although it also starts identifiers, so the two classes overlap.
  if (printable && !digit && !lower && !upper && c != ' ') bits |= class_punctuation;
  if (c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ')
    bits |= class_space;
  if (upper) bits |= class_upper;
  if (digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) bits |= class_hex_digit;
  if (lower || upper || c == '_') bits |= class_identifier_start;
  if (c == '\n' || c == '\r') bits |= class_vertical_space;
  // NUL counts here but not in class_space, so this is not simply class_space without the line
  // breaks.
  if (c == 0 || c == '\t' || c == '\v' || c == '\f' || c == ' ') bits |= class_horizontal_space;
  return bits;
}

constexpr uint8_t hex_value(unsigned c) {
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
  return hex_digit_none;
}

// The counter is wider than a byte, so it can reach 256 and end the loop.
template <typename T, T (*F)(unsigned)>
constexpr std::array<T, 256> make_table() {
  std::array<T, 256> table{};
  for (unsigned c = 0; c < 256; ++c) table[c] = F(c);
  return table;
}

}  // namespace

// Filled when compiling: no start-up work.
constexpr std::array<uint16_t, 256> character_class_table = make_table<uint16_t, classify>();
// The header's extern declaration gives this constexpr object external linkage; without it the
// name would be local to this file.
constexpr std::array<uint8_t, 256> hex_digit_value_table = make_table<uint8_t, hex_value>();

}  // namespace Util
