// The utility library's character tables, indexed by a byte value: class
// bits that do not depend on the locale, and hexadecimal digit values.
#pragma once

#include <array>
#include <cstdint>

namespace Util {

enum character_class : uint16_t {
  class_blank = 0x0001,             // space, tab
  class_control = 0x0002,           // 0x00-0x1F, 0x7F
  class_digit = 0x0004,             // '0'-'9'
  class_lower = 0x0008,             // 'a'-'z'
  class_printable = 0x0010,         // 0x20-0x7E
  class_punctuation = 0x0020,       // printable, not a letter, digit or space ('_' included)
  class_space = 0x0040,             // tab, newline, vertical tab, form feed, return, space
  class_upper = 0x0080,             // 'A'-'Z'
  class_hex_digit = 0x0100,         // '0'-'9', 'a'-'f', 'A'-'F'
  class_identifier_start = 0x0200,  // letters and '_'
  class_vertical_space = 0x0400,    // newline, return
  class_horizontal_space = 0x0800,  // NUL, tab, vertical tab, form feed, space
};

// Bytes 0x80-0xFF have no class.
extern const std::array<uint16_t, 256> character_class_table;
// 0-15 for the hexadecimal digits, 99 for every other byte.
inline constexpr uint8_t hex_digit_none = 99;
extern const std::array<uint8_t, 256> hex_digit_value_table;

inline bool has_class(unsigned char c, uint16_t classes) {
  return (character_class_table[c] & classes) != 0;
}

}  // namespace Util
