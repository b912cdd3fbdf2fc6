/*
 * Checks the two character tables: sample bytes against their complete class words, a count over
 * the whole byte range, and the hexadecimal value of all 256 bytes.
 */
#include "core/util_ctype.h"

#include <gtest/gtest.h>

namespace Util {
namespace {

TEST(CharacterClassTable, ClassesOfSampleBytes) {
  const struct {
    unsigned char c;
    uint16_t classes;
  } cases[] = {
      {'\0', class_control | class_horizontal_space},
      {'\t', class_blank | class_control | class_space | class_horizontal_space},
      {'\n', class_control | class_space | class_vertical_space},
      {'\v', class_control | class_space | class_horizontal_space},
      {'\f', class_control | class_space | class_horizontal_space},
      {'\r', class_control | class_space | class_vertical_space},
      {0x1F, class_control},
      {' ', class_blank | class_printable | class_space | class_horizontal_space},
      {'!', class_printable | class_punctuation},
      {'0', class_digit | class_printable | class_hex_digit},
      {'9', class_digit | class_printable | class_hex_digit},
      {'A', class_upper | class_printable | class_hex_digit | class_identifier_start},
      {'G', class_upper | class_printable | class_identifier_start},
      {'_', class_printable | class_punctuation | class_identifier_start},
      {'f', class_lower | class_printable | class_hex_digit | class_identifier_start},
      {'z', class_lower | class_printable | class_identifier_start},
      {'~', class_printable | class_punctuation},
      {0x7F, class_control},
      {0x80, 0},
      {0xFF, 0},
  };
  // The whole word is compared, so a class too many fails as well as one missing. int{c.c} prints
  // the byte as a number.
  for (const auto& c : cases) EXPECT_EQ(character_class_table[c.c], c.classes) << int{c.c};
  int punctuation = 0;
  for (int c = 0; c < 256; ++c) punctuation += has_class(c, class_punctuation);
  // Of the 95 printable characters 62 are letters or digits and one is the space, which leaves 32.
  EXPECT_EQ(punctuation, 32);
}

TEST(HexDigitValueTable, DigitsAndTheRest) {
  for (int c = 0; c < 256; ++c) {
    // Starts as the answer for a byte that is no digit; the three ranges below overwrite it.
    int expected = hex_digit_none;
    if (c >= '0' && c <= '9') expected = c - '0';
    if (c >= 'a' && c <= 'f') expected = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') expected = c - 'A' + 10;
    EXPECT_EQ(hex_digit_value_table[c], expected) << c;
  }
  // Uses the literal 99, so a changed hex_digit_none is noticed here, which the loop above would
  // let pass.
  EXPECT_EQ(hex_digit_value_table['g'], 99);
}

}  // namespace
}  // namespace Util
