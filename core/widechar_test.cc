/*
 * Checks the wide character routines against tables of byte sequences, with expected codes, end
 * positions and counter values. Each table test sets Opt::Wide_Char_Method per row before calling,
 * because the routines take the method from there and not as a parameter. The store test also
 * feeds its bytes back through Read_Wide_Char, tying the two directions together. Rows are chosen
 * at the edges: cut-short texts, the largest codes, and bytes just outside a range.
 */
#include "core/widechar.h"

#include <gtest/gtest.h>

#include <string>

#include "core/opt.h"

namespace {

using namespace Wide_Chars;

// The tests change the global method and counter, so both are set up again before each one to keep
// them independent of their order.
class WideCharTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Opt::Initialize();
    Initialize();
  }
};

// The names are indexed by the enumeration value, so they must keep its order; a method above 6
// would read past the array.
const char* Method_Name(uint8_t method) {
  static const char* names[] = {"?", "hex", "upper", "shift-JIS", "EUC", "UTF-8", "brackets"};
  return names[method];
}

TEST_F(WideCharTest, SequenceStarts) {
  // Positions: a 0, [ 1, quote 2, 0 3, [ 4, quote 5, G 6, ESC 7, 16#C3# 8, [ 9, quote 10. The
  // expectations below depend on this layout.
  std::string text = "a[\"0[\"G\x1b\xC3[\"";
  Text t = Text_Of(text);
  Opt::Wide_Char_Method = Wide_Char_Brackets;
  EXPECT_TRUE(Wide_Char_Starts_At(t, 1));
  EXPECT_FALSE(Wide_Char_Starts_At(t, 0));
  EXPECT_FALSE(Wide_Char_Starts_At(t, 4));   // [ Q G
  EXPECT_FALSE(Wide_Char_Starts_At(t, 9));   // [ Q at the last two positions
  EXPECT_FALSE(Wide_Char_Starts_At(t, 8));   // upper half is no start here
  EXPECT_FALSE(Wide_Char_Starts_At(t, 99));  // past the end
  Opt::Wide_Char_Method = Wide_Char_Hex;
  EXPECT_TRUE(Wide_Char_Starts_At(t, 7));
  EXPECT_FALSE(Wide_Char_Starts_At(t, 8));
  // Relies on the methods from upper to UTF-8 having consecutive values; these four share the rule
  // that a byte of 16#80# or above starts a sequence.
  for (uint8_t m = Wide_Char_Upper; m <= Wide_Char_UTF_8; ++m) {
    Opt::Wide_Char_Method = m;
    EXPECT_TRUE(Wide_Char_Starts_At(t, 8)) << Method_Name(m);
    EXPECT_FALSE(Wide_Char_Starts_At(t, 7)) << Method_Name(m);
    EXPECT_FALSE(Wide_Char_Starts_At(t, 1)) << Method_Name(m);
  }
}

// For a bad row, Code is 0 and End is the position of the breaking character, which may be one
// past the text.
struct Read_Case {
  uint8_t Method;
  const char* Bytes;
  bool Bad;
  Character_Code Code;
  int32_t End;  // P afterwards (0-based)
};

TEST_F(WideCharTest, ReadWideChar) {
  // The ESC literals are split in two because a hexadecimal escape takes every hex digit that
  // follows: "\x1b" and "00e9" written as one literal would be a single oversized escape.
  const Read_Case cases[] = {
      {Wide_Char_Brackets, "[\"0041\"]x", false, 0x41, 8},
      {Wide_Char_Brackets, "[\"e9\"]", false, 0xE9, 6},
      {Wide_Char_Brackets, "[\"01f600\"]", false, 0x1F600, 10},
      {Wide_Char_Brackets, "[\"7FFFFFFF\"]", false, 0x7FFF'FFFF, 12},
      {Wide_Char_Brackets, "[\"12345\"]", true, 0, 7},
      {Wide_Char_Brackets, "[\"80000000\"]", true, 0, 10},
      {Wide_Char_Brackets, "[\"123456789\"]", true, 0, 10},
      {Wide_Char_Brackets, "[\"0041\"x", true, 0, 7},
      {Wide_Char_Brackets, "[x", true, 0, 1},
      {Wide_Char_Brackets, "[\"0G", true, 0, 3},
      {Wide_Char_Brackets, "[\"00", true, 0, 4},
      {Wide_Char_Brackets, "a", false, 'a', 1},
      {Wide_Char_UTF_8, "[\"0041\"]", false, 0x41, 8},
      {Wide_Char_UTF_8, "\xC3\xA9", false, 0xE9, 2},
      {Wide_Char_UTF_8, "\xC3\x41", true, 0, 1},
      {Wide_Char_UTF_8, "\xE2\x82\xAC", false, 0x20AC, 3},
      {Wide_Char_UTF_8, "\xF0\x9F\x98\x80", false, 0x1F600, 4},
      {Wide_Char_UTF_8, "\xF8\x88\x80\x80\x80", false, 0x20'0000, 5},
      {Wide_Char_UTF_8, "\xFD\xBF\xBF\xBF\xBF\xBF", false, 0x7FFF'FFFF, 6},
      {Wide_Char_UTF_8, "\xE2\x82", true, 0, 2},
      {Wide_Char_UTF_8, "\x80", true, 0, 0},
      {Wide_Char_UTF_8, "\xFE", true, 0, 0},
      {Wide_Char_UTF_8, "A", false, 'A', 1},
      {Wide_Char_Hex,
       "\x1b"
       "00e9",
       false, 0xE9, 5},
      {Wide_Char_Hex,
       "\x1b"
       "ABCD",
       false, 0xABCD, 5},
      {Wide_Char_Hex,
       "\x1b"
       "00G",
       true, 0, 3},
      {Wide_Char_Hex, "\xC3", false, 0xC3, 1},
      {Wide_Char_Upper, "\x81\x40", false, 0x8140, 2},
      {Wide_Char_Upper, "\x81", true, 0, 1},
      {Wide_Char_Upper, "q", false, 'q', 1},
      {Wide_Char_Shift_JIS, "\x88\x9F", false, 0x3021, 2},
      {Wide_Char_Shift_JIS, "\x82\xA0", false, 0x2422, 2},
      {Wide_Char_Shift_JIS, "\xEF\xFC", false, 0x7E7E, 2},
      {Wide_Char_Shift_JIS, "\xA0\x40", true, 0, 0},
      {Wide_Char_Shift_JIS, "\x81\x7F", true, 0, 1},
      {Wide_Char_EUC, "\xB0\xA1", false, 0x3021, 2},
      {Wide_Char_EUC, "\x8E\xB1", false, 0xB1, 2},
      {Wide_Char_EUC, "\x8E\x41", true, 0, 1},
      {Wide_Char_EUC, "\xA4\x20", true, 0, 1},
      {Wide_Char_EUC, "\x85\xA1", true, 0, 0},
  };
  for (const Read_Case& c : cases) {
    Opt::Wide_Char_Method = c.Method;
    // Starting from 10 and not 0 shows that a successful read adds to the counter and a failed one
    // leaves it alone.
    Wide_Char_Extra_Bytes = 10;
    std::string text = c.Bytes;
    int32_t p = 0;
    // Code and Bad start with values no row expects, so a read that failed to set them would be
    // noticed.
    Character_Code code = 99;
    bool bad = !c.Bad;
    Read_Wide_Char(Text_Of(text), p, code, bad);
    SCOPED_TRACE(std::string(Method_Name(c.Method)) + " " + text);
    EXPECT_EQ(bad, c.Bad);
    EXPECT_EQ(code, c.Code);
    EXPECT_EQ(p, c.End);
    // A sequence of End characters adds End - 1: the eight characters of ["0041"] take the counter
    // from 10 to 17.
    EXPECT_EQ(Wide_Char_Extra_Bytes, c.Bad ? 10 : 10 + c.End - 1);
  }
}

TEST_F(WideCharTest, ReadInsideABoundedText) {
  // Positions are those of the text; nothing past Last is read.
  std::string source = "xx[\"0041\"]";
  Opt::Wide_Char_Method = Wide_Char_Brackets;
  // The ten characters occupy positions 101 .. 110, so the sequence starts at 103 and a full read
  // ends at 111.
  Text whole{source.data(), 101, 101 + static_cast<int32_t>(source.size()) - 1};
  int32_t p = 103;
  Character_Code code;
  bool bad;
  Read_Wide_Char(whole, p, code, bad);
  EXPECT_FALSE(bad);
  EXPECT_EQ(code, 0x41u);
  EXPECT_EQ(p, 111);
  // The bracket at 110 is still in memory but outside the bounds, so the read must fail there and
  // not find it.
  Text cut{source.data(), 101, 109};  // the closing bracket lies beyond
  p = 103;
  Read_Wide_Char(cut, p, code, bad);
  EXPECT_TRUE(bad);
  EXPECT_EQ(p, 110);
}

// There is no Bad field, since a skip does not report whether the sequence was well formed.
struct Skip_Case {
  uint8_t Method;
  const char* Bytes;
  int32_t End;
};

TEST_F(WideCharTest, SkipConsumesTheBreakingCharacter) {
  // Where a sequence is broken inside the text, End is one more than a read would give: ["12345"]
  // breaks at 7 and the skip ends at 8, before the final bracket.
  const Skip_Case cases[] = {
      {Wide_Char_Brackets, "[\"0041\"]x", 8},
      {Wide_Char_Brackets, "[\"12345\"]", 8},  // broken at the closing Q
      {Wide_Char_Brackets, "[x", 2},
      {Wide_Char_Brackets, "[\"00", 4},  // cut short by the end
      {Wide_Char_Brackets, "\xC3\xA9", 1},
      {Wide_Char_UTF_8, "[\"0041\"]", 1},  // no brackets special case
      {Wide_Char_UTF_8, "\xC3\xA9", 2},
      {Wide_Char_UTF_8, "\xC3\x41", 2},
      {Wide_Char_UTF_8, "\x80", 1},
      {Wide_Char_Hex,
       "\x1b"
       "00G1",
       4},
      {Wide_Char_Hex,
       "\x1b"
       "00e9",
       5},
      {Wide_Char_Shift_JIS, "\xA0\x40", 2},  // the second byte is taken unseen
      {Wide_Char_EUC, "\x85\x20", 2},
      {Wide_Char_Upper, "\x81", 1},
  };
  for (const Skip_Case& c : cases) {
    Opt::Wide_Char_Method = c.Method;
    Wide_Char_Extra_Bytes = 0;
    std::string text = c.Bytes;
    int32_t p = 0;
    Skip_Wide_Char_In_String(Text_Of(text), p);
    SCOPED_TRACE(std::string(Method_Name(c.Method)) + " " + text);
    EXPECT_EQ(p, c.End);
    // Unlike a read, a skip counts malformed sequences too.
    EXPECT_EQ(Wide_Char_Extra_Bytes, c.End - 1);
    p = 0;
    // The source variant must move P alike; the counter is not compared again, as it still
    // includes the first skip.
    Skip_Wide_Char_In_Source(Text_Of(text), p);
    EXPECT_EQ(p, c.End);
  }
}

struct Store_Case {
  uint8_t Method;
  Character_Code Code;
  const char* Bytes;
};

TEST_F(WideCharTest, StoreAndReadBack) {
  // The codes lie on both sides of the points where the form changes, such as 16#E9# and 16#100#
  // for brackets, where a plain byte gives way to four digits.
  const Store_Case cases[] = {
      {Wide_Char_Brackets, 0xE9, "\xE9"},
      {Wide_Char_Brackets, 0x100, "[\"0100\"]"},
      {Wide_Char_Brackets, 0x1F600, "[\"01F600\"]"},
      {Wide_Char_Brackets, 0x7FFF'FFFF, "[\"7FFFFFFF\"]"},
      {Wide_Char_Hex, 0xE9, "\xE9"},
      {Wide_Char_Hex, 0x3B1,
       "\x1b"
       "03B1"},
      {Wide_Char_Upper, 0x41, "A"},
      {Wide_Char_Upper, 0x8140, "\x81\x40"},
      {Wide_Char_Shift_JIS, 0x3021, "\x88\x9F"},
      {Wide_Char_Shift_JIS, 0x7E7E, "\xEF\xFC"},
      {Wide_Char_EUC, 0x3021, "\xB0\xA1"},
      {Wide_Char_EUC, 0xB1, "\x8E\xB1"},
      {Wide_Char_UTF_8, 0x41, "A"},
      {Wide_Char_UTF_8, 0xE9, "\xC3\xA9"},
      {Wide_Char_UTF_8, 0x20AC, "\xE2\x82\xAC"},
      {Wide_Char_UTF_8, 0x10'FFFF, "\xF4\x8F\xBF\xBF"},
      {Wide_Char_UTF_8, 0x20'0000, "\xF8\x88\x80\x80\x80"},
      {Wide_Char_UTF_8, 0x7FFF'FFFF, "\xFD\xBF\xBF\xBF\xBF\xBF"},
  };
  for (const Store_Case& c : cases) {
    Opt::Wide_Char_Method = c.Method;
    SCOPED_TRACE(std::string(Method_Name(c.Method)) + " " + std::to_string(c.Code));
    // The leading character shows that the string version appends and does not overwrite.
    std::string out = "<";
    Store_Wide_Char(c.Code, out);
    EXPECT_EQ(out, std::string("<") + c.Bytes);
    // Two characters of prefix plus the longest sequence of 12 fit in 16.
    char buffer[16] = "ab";
    int32_t p = 2;
    Store_Wide_Char(c.Code, buffer, p);
    // The length is taken from P, so the comparison checks the new position as well as the bytes.
    EXPECT_EQ(std::string(buffer, p), std::string("ab") + c.Bytes);
    std::string text = c.Bytes;
    int32_t q = 0;
    Character_Code code = 0;
    bool bad = true;
    Read_Wide_Char(Text_Of(text), q, code, bad);
    EXPECT_FALSE(bad);
    EXPECT_EQ(code, c.Code);
    EXPECT_EQ(q, static_cast<int32_t>(text.size()));
  }
}

TEST_F(WideCharTest, CodesTheMethodCannotHoldFailAnInternalCheck) {
  // Bytes is unused here. Each code just misses a form: 16#1_0000# needs a fifth hex digit,
  // 16#3080# has a low byte already at 16#80#, and 16#8000_0000# exceeds 31 bits.
  const Store_Case cases[] = {
      {Wide_Char_Hex, 0x1'0000, ""},         {Wide_Char_Upper, 0x80, ""},
      {Wide_Char_Upper, 0x1'0000, ""},       {Wide_Char_Shift_JIS, 0x80, ""},
      {Wide_Char_Shift_JIS, 0x2020, ""},     {Wide_Char_EUC, 0x3080, ""},
      {Wide_Char_EUC, 0x1'0000, ""},         {Wide_Char_UTF_8, 0x8000'0000, ""},
      {Wide_Char_Brackets, 0x8000'0000, ""},
  };
  for (const Store_Case& c : cases) {
    Opt::Wide_Char_Method = c.Method;
    std::string out;
    try {
      Store_Wide_Char(c.Code, out);
      // Reached only when the store returns normally, which would otherwise let the row pass
      // unnoticed.
      ADD_FAILURE() << Method_Name(c.Method) << " stored " << c.Code;
    } catch (const Types::Ada_Exception& e) {
      EXPECT_STREQ(e.Name, Types::Assert_Failure);
    }
  }
}

// Walks all 94 * 94 codes with both bytes in 16#21# .. 16#7E#, which covers odd and even rows and
// both sides of each offset change.
TEST_F(WideCharTest, JisConversionsRoundTrip) {
  for (int j1 = 0x21; j1 <= 0x7E; ++j1) {
    for (int j2 = 0x21; j2 <= 0x7E; ++j2) {
      Character_Code code = static_cast<Character_Code>(j1 * 256 + j2);
      int32_t pair = JIS_To_Shift_JIS(code);
      // A -1 must stop the test here, before the casts below split it into two bytes that look
      // like a pair.
      ASSERT_GE(pair, 0);
      ASSERT_EQ(Shift_JIS_To_JIS(static_cast<uint8_t>(pair >> 8), static_cast<uint8_t>(pair)),
                static_cast<int32_t>(code));
      ASSERT_EQ(EUC_To_JIS(static_cast<uint8_t>(j1 + 0x80), static_cast<uint8_t>(j2 + 0x80)),
                static_cast<int32_t>(code));
    }
  }
  // Both bytes are one below the valid range, so the code has no pair.
  EXPECT_EQ(JIS_To_Shift_JIS(0x2020), -1);
  EXPECT_EQ(Encoding_Letter(Wide_Char_UTF_8), '8');
  EXPECT_EQ(Encoding_Of_Letter('b'), Wide_Char_Brackets);
  EXPECT_EQ(Encoding_Of_Letter('x'), 0);
  EXPECT_EQ(Longest_Wide_Char_Sequence(), 12);
}

}  // namespace
