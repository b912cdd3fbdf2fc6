/*
 * Checks the column walk, both position conversions, the property lookups and the UTF-8 checks
 * against literal expectations, largely as tables of cases whose failure message prints the input.
 * Lines are held as std::string so that lengths come from size(), and bytes() gives the unsigned
 * view that the functions take. StepsAndSkips drives one walker through a fixed text, so each of
 * its expectations depends on the steps before it.
 */
#include "compiler/cpp/charset.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace charset {
namespace {

// The pointer is good only while TEXT lives. A literal passed here makes a temporary string that
// lasts to the end of the full expression, so the result may be used inside a call but not stored.
const unsigned char* bytes(const std::string& text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

TEST(DisplayWidths, ByteToDisplayColumn) {
  // With these settings two tabs give 16, as the second starts on a stop and takes a full 8. The
  // empty line at byte 3 walks nothing and gets 3 columns for the bytes past its end.
  const column_policy policy = default_column_policy(8, 1);
  struct Case {
    std::string line;
    int byte_column;
    int display_column;
  } cases[] = {
      {"a\tb", 3, 9},                         // a, the tab to 8, b
      {"a\tb", 2, 8},         {"abc", 5, 5},  // past the end, one column a byte
      {"\xE4\xB8\x80", 3, 2},                 // U+4E00, wide
      {"e\xCC\x81x", 4, 2},                   // e, U+0301 combining (none), x
      {"\xFFz", 2, 2},                        // an undecodable byte, then z
      {"\t\t", 2, 16},        {"", 3, 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(byte_to_display_column(bytes(c.line), static_cast<ptrdiff_t>(c.line.size()),
                                     c.byte_column, policy),
              c.display_column)
        << c.line << " at " << c.byte_column;
  // The same two bytes now measure 4 + 1, since only the undecodable one follows the policy's
  // width.
  const column_policy escaped = default_column_policy(8, 4);
  EXPECT_EQ(byte_to_display_column(bytes("\xFFz"), 2, 2, escaped), 5);
}

TEST(DisplayWidths, DisplayToByteColumn) {
  // For the wide character at column 4, the walk ends with 2 columns and 3 bytes, and the 2
  // columns still wanted add 2 bytes, giving 5. Zero and negative columns return before any walk.
  const column_policy policy = default_column_policy(8, 1);
  struct Case {
    std::string line;
    int display_column;
    int byte_column;
  } cases[] = {
      {"\xE4\xB8\x80", 1, 3},  // inside the wide character: the byte after it
      {"\xE4\xB8\x80", 2, 3}, {"\xE4\xB8\x80", 4, 5},  // past the end: one byte a column
      {"a\tb", 4, 2},                                  // inside the tab
      {"a\tb", 9, 3},         {"abc", 0, 0},          {"abc", -2, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(display_to_byte_column(bytes(c.line), static_cast<ptrdiff_t>(c.line.size()),
                                     c.display_column, policy),
              c.byte_column)
        << c.line << " at " << c.display_column;
}

TEST(DisplayWidths, StepsAndSkips) {
  // The bad byte's width of 3 puts the tab off a stop, so the tab takes 5 columns rather than 8.
  const column_policy policy = default_column_policy(8, 3);
  const std::string text = "\xFF\t\xF0\x9F\x98\x80x";
  cpp_display_width_computation walker(bytes(text), static_cast<ptrdiff_t>(text.size()), policy);
  decoded_char c;
  EXPECT_EQ(walker.advance_one_codepoint(&c), 3);
  EXPECT_FALSE(c.decoded);
  // The policy's width affects columns only; one byte is consumed whatever it is.
  EXPECT_EQ(c.next - c.start, 1);
  EXPECT_EQ(walker.advance_one_codepoint(&c), 5);  // to the stop at 8
  EXPECT_TRUE(c.decoded);
  EXPECT_EQ(c.code_point, 9u);
  // The emoji (width 2) straddles a limit of one column.
  EXPECT_EQ(walker.skip_display_columns(1), 2);
  EXPECT_EQ(walker.display_cols_processed(), 10);
  // Only x is left, so the end of the text stops the call after 1 of the 5 columns.
  EXPECT_EQ(walker.skip_display_columns(5), 1);
  EXPECT_TRUE(walker.done());
  // Only the tab stop is spoiled, so the failed check can have no other cause.
  column_policy bad = policy;
  bad.tab_stop = 0;
  EXPECT_DEATH(cpp_display_width_computation(bytes(text), 1, bad),
               "in cpp_display_width_computation, at .*charset.cc");
}

TEST(DisplayWidths, PropertyTables) {
  // The three properties do not follow from one another: 0x034F takes no column yet is not
  // combining, and 0x0600 takes one column yet is not printable.
  struct Case {
    uint32_t code_point;
    int width;
    bool combining, printable;
  } cases[] = {
      {0x0020, 1, false, true},
      {0x007F, 1, false, false},
      {0x00AD, 1, false, false},
      {0x0300, 0, true, true},
      {0x034F, 0, false, true},
      {0x0600, 1, false, false},
      {0x200B, 0, false, false},
      {0x1160, 0, false, true},
      {0x3248, 2, false, true},
      {0x4E00, 2, false, true},
      {0xE000, 1, false, false},
      {0x1F600, 2, false, true},
      {0x2EBF0, 2, false, true},
      {0x31EF, 2, false, true},
      {0xE01EF, 0, false, true},
      {0xE01F0, 1, false, false},
      {0x10FFFF, 1, false, false},
      {0x0041, 1, false, true},
      {0x0010, 1, false, false},
      // Edges of the first runs.
      {0x02FF, 1, false, true},
      {0x034E, 0, true, true},
      {0x036F, 0, true, true},
      {0x0370, 1, false, true},
      {0x0482, 1, false, true},
      {0x0483, 0, true, true},
      {0x0489, 0, false, true},
      {0x0590, 1, false, false},
      {0x05BD, 0, true, true},
      // Every prepended concatenation mark is shown, the astral ones too;
      // marks of East_Asian_Width W still take no column.
      {0x08E2, 1, false, false},
      {0x110BD, 1, false, false},
      {0x110CD, 1, false, false},
      {0x110BE, 1, false, true},
      {0x302A, 0, true, true},
      {0x3099, 0, true, true},
      {0x16FE4, 0, false, true},
      {0x110000, 1, false, false},
  };
  // Neighbouring rows catch a run end that is off by one. For width and combining, 0x02FF is
  // answered by the early return below 0x300 and 0x0300 by the tables.
  for (const Case& c : cases) {
    EXPECT_EQ(codepoint_display_width(c.code_point), c.width) << std::hex << c.code_point;
    EXPECT_EQ(codepoint_is_combining(c.code_point), c.combining) << std::hex << c.code_point;
    EXPECT_EQ(codepoint_is_printable(c.code_point), c.printable) << std::hex << c.code_point;
  }
  EXPECT_STREQ(unicode_tables_version(), "15.1.0");
}

TEST(DisplayWidths, Utf8Validity) {
  struct Case {
    std::string text;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain", true},
      {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xF5\x80\x80\x80", false},
      {"\xED\xA0\x80", false},  // U+D800
      {"\xC0\x80", false},      // overlong NUL
      {"\xE0\x9F\xBF", false},  // overlong U+07FF
      {"\xE4\xB8", false},      // cut short
      {"\xE4\xB8\x80z", true},
      {"\x80", false},
  };
  // The cut E4 B8 announces three bytes with two present, and a lone 80 is a continuation byte
  // without a lead, so both fail before a value is built.
  for (const Case& c : cases)
    EXPECT_EQ(utf8_buffer_is_valid(bytes(c.text), c.text.size()), c.valid) << c.text;
  EXPECT_EQ(utf8_bom_length(bytes("\xEF\xBB"), 2), 0);
  EXPECT_EQ(utf8_bom_length(bytes("\xEF\xBB\xBF"), 3), 3);
  EXPECT_EQ(utf8_bom_length(bytes("\xEF\xBB\xBEx"), 4), 0);
  // The step decoder takes values above U+10FFFF.
  uint32_t value = 0;
  size_t n = 0;
  // The value grows from 0x4 to 0x110, 0x4400 and 0x110000; utf8_buffer_is_valid refuses the same
  // bytes in the table above.
  EXPECT_TRUE(decode_utf8_char(bytes("\xF4\x90\x80\x80"), 4, value, n));
  EXPECT_EQ(value, 0x110000u);
  EXPECT_FALSE(decode_utf8_char(bytes("\xED\xA0\x80"), 3, value, n));
}

}  // namespace
}  // namespace charset
