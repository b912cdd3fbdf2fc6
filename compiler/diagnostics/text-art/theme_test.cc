/*
 * Checks the themes against full tables of expected characters, then paints arrows on a small
 * canvas and compares them as strings. The tables are written out again here, so a changed entry
 * in the themes shows up as a mismatch. The emoji theme is held to the Unicode tables because it
 * inherits its characters and differs only in its emoji answer.
 */
#include "compiler/diagnostics/text-art/theme.h"

#include <gtest/gtest.h>

#include <string>

namespace text_art {
namespace {

TEST(ThemeTest, JointsOfEveryDirectionSet) {
  // By up, down, left and right flags, index 8 up + 4 down + 2 left + right.
  const char ascii[] = " ++-++++++++|+++";
  const cppchar_t unicode[16] = {' ',    0x2576, 0x2574, 0x2500, 0x2577, 0x250C, 0x2510, 0x252C,
                                 0x2575, 0x2514, 0x2518, 0x2534, 0x2502, 0x251C, 0x2524, 0x253C};
  ascii_art_theme ascii_theme;
  unicode_art_theme unicode_theme;
  emoji_art_theme emoji_theme;
  for (unsigned index = 0; index < 16; ++index) {
    // The flags are rebuilt from the table index because their bit values differ: index 5 (down
    // and right) becomes flags 2 | 8 = 10.
    unsigned flags = 0;
    if ((index & 8) != 0) flags |= joint_up;
    if ((index & 4) != 0) flags |= joint_down;
    if ((index & 2) != 0) flags |= joint_left;
    if ((index & 1) != 0) flags |= joint_right;
    EXPECT_EQ(ascii_theme.joint_character(flags).get_code(), static_cast<cppchar_t>(ascii[index]))
        << index;
    EXPECT_EQ(unicode_theme.joint_character(flags).get_code(), unicode[index]) << index;
    EXPECT_EQ(emoji_theme.joint_character(flags).get_code(), unicode[index]) << index;
    EXPECT_EQ(unicode_theme.joint_character(flags).get_style_id(), 0);
  }
}

TEST(ThemeTest, CellCharactersAndFlags) {
  const char ascii[] = "|~|++||-|++++^|v|";
  const cppchar_t unicode[17] = {0x251C, 0x2500, 0x253C, 0x252C, 0x2534, 0x2502,
                                 0x2524, 0x2500, 0x2502, 0x256D, 0x256E, 0x2570,
                                 0x256F, '^',    0x2502, 'v',    0x2502};
  ascii_art_theme ascii_theme;
  unicode_art_theme unicode_theme;
  emoji_art_theme emoji_theme;
  for (uint32_t kind = 0; kind <= 16; ++kind) {
    EXPECT_EQ(ascii_theme.get_cppchar(kind), static_cast<cppchar_t>(ascii[kind])) << kind;
    EXPECT_EQ(unicode_theme.get_cppchar(kind), unicode[kind]) << kind;
    EXPECT_EQ(emoji_theme.get_cppchar(kind), unicode[kind]) << kind;
  }
  const art_theme* themes[] = {&ascii_theme, &unicode_theme, &emoji_theme};
  EXPECT_FALSE(themes[0]->uses_unicode());
  EXPECT_FALSE(themes[0]->uses_emoji());
  EXPECT_TRUE(themes[1]->uses_unicode());
  EXPECT_FALSE(themes[1]->uses_emoji());
  EXPECT_TRUE(themes[2]->uses_unicode());
  EXPECT_TRUE(themes[2]->uses_emoji());
  // Kind 17 is one past the last table entry, so both lookups must stop rather than read beyond
  // their tables.
  EXPECT_DEATH(ascii_theme.get_cppchar(17), "in get_cppchar, at text-art/theme.cc:");
  EXPECT_DEATH(unicode_theme.get_cppchar(17), "in get_cppchar");
}

// Paints one arrow in style 5 on a canvas one column wide and four rows high, and returns the
// column from top to bottom, one char per row.
std::string arrow_column(const art_theme& theme, int32_t first, int32_t end, bool down) {
  art_style_registry registry;
  art_canvas canvas;
  init_art_canvas(canvas, {1, 4}, registry);
  paint_vertical_arrow(theme, canvas, 0, first, end, down, 5);
  std::string out;
  for (int32_t y = 0; y < 4; ++y) {
    const styled_unichar& cell = canvas.get({0, y});
    // The Unicode shaft does not fit in a char, so it is shown as '!'. A '?' after a character
    // marks a painted cell whose style is not 5, which makes the string comparison fail.
    out += cell.get_code() == 0x2502 ? '!' : static_cast<char>(cell.get_code());
    if (cell.get_code() != ' ' && cell.get_style_id() != 5) out += '?';
  }
  return out;
}

TEST(ThemeTest, VerticalArrows) {
  ascii_art_theme ascii_theme;
  unicode_art_theme unicode_theme;
  EXPECT_EQ(arrow_column(ascii_theme, 0, 3, true), "||v ");
  // Rows 1 to 3 pointing up: the head lands in row 1, and row 0 stays blank.
  EXPECT_EQ(arrow_column(ascii_theme, 1, 4, false), " ^||");
  EXPECT_EQ(arrow_column(unicode_theme, 1, 3, true), " !v ");
  EXPECT_EQ(arrow_column(unicode_theme, 0, 2, false), "^!  ");
  // With a single row the head replaces the shaft.
  EXPECT_EQ(arrow_column(ascii_theme, 2, 3, false), "  ^ ");
  // Equal first and end rows make an empty range, so nothing is painted.
  EXPECT_EQ(arrow_column(ascii_theme, 2, 2, true), "    ");
  art_style_registry registry;
  art_canvas canvas;
  init_art_canvas(canvas, {1, 1}, registry);
  // 128 is the first style id that does not fit. The painter's own check reports it under the name
  // styled_unichar.
  EXPECT_DEATH(paint_vertical_arrow(ascii_theme, canvas, 0, 0, 1, true, 128), "in styled_unichar");
}

}  // namespace
}  // namespace text_art
