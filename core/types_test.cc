/*
 * Checks time stamps, character codes and id constants. A table of stamp pairs drives the match
 * and the four orderings, with the answers of three orderings worked out from the table's flags
 * and a plain text comparison. Further tests build stamps and take them apart, print words in
 * hexadecimal, try both sides of the character range limits, and compare the constants that start
 * the id ranges.
 */
#include "core/types.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Types::Time_Stamp_Text;

// TEXT must hold at least 14 characters; its NUL is not copied, as a stamp has no terminator.
Time_Stamp_Text S(const char* text) {
  Time_Stamp_Text t;
  for (int i = 0; i < 14; ++i) t.Chars[i] = text[i];
  return t;
}

// Exactly 14 blanks, as the comparison with Empty_Time_Stamp below requires.
const char* const Blank = "              ";

TEST(TimeStampTest, MatchAndOrdering) {
  struct Case {
    const char* Left;
    const char* Right;
    bool Match;
    bool Before;  // Stamp_Before (Left, Right)
  };
  const Case cases[] = {
      {"20240307120000", "20240307120000", true, false},
      {"20240307120000", "20240307120002", true, false},  // within 2 seconds
      {"20240307120002", "20240307120000", true, false},
      {"20240307120000", "20240307120003", false, true},  // 3 seconds apart
      {"20240307115959", "20240307120001", true, false},  // across a minute and an hour
      {"20240307235959", "20240308000000", false, true},  // either side of midnight
      {"20240308000000", "20240307235959", false, false},
      {"20240307120000", "20240308120001", false, true},  // same time, other date
      {Blank, Blank, true, false},
      {Blank, "20240307120000", false, true},  // blank sorts before digits
      {"20240307120000", Blank, false, false},
      {" 0240307120000", " 0240307120001", false, true},  // a leading blank never matches
  };
  for (const Case& c : cases) {
    Time_Stamp_Text l = S(c.Left), r = S(c.Right);
    SCOPED_TRACE(std::string(c.Left) + " / " + c.Right);
    EXPECT_EQ(Types::Stamps_Match(l, r), c.Match);
    // The match must not depend on the order of its operands, so the swapped pair expects the same
    // flag.
    EXPECT_EQ(Types::Stamps_Match(r, l), c.Match);
    EXPECT_EQ(Types::Stamp_Before(l, r), c.Before);
    // The other three follow from the match and the plain comparison.
    bool after = !c.Match && l.View() > r.View();
    // For 120000 against 120002 the stamps match, so neither is after the other, and
    // Stamp_Not_After and Stamp_Not_Before both expect True.
    EXPECT_EQ(Types::Stamp_After(l, r), after);
    EXPECT_EQ(Types::Stamp_Not_After(l, r), !after);
    EXPECT_EQ(Types::Stamp_Not_Before(l, r), !c.Before);
  }
  // Matching stamps: not after even when the text is greater.
  EXPECT_TRUE(Types::Stamp_Not_After(S("20240307120002"), S("20240307120000")));
  EXPECT_FALSE(Types::Stamp_After(S("20240307120002"), S("20240307120000")));
}

TEST(TimeStampTest, ComposeAndDecompose) {
  // One-digit fields must be padded with a zero: month 3 gives "03".
  Time_Stamp_Text t = Types::Compose_Time_Stamp(2024, 3, 7, 9, 5, 1);
  EXPECT_EQ(t.View(), "20240307090501");
  Types::Time_Stamp_Fields f = Types::Decompose_Time_Stamp(t);
  EXPECT_EQ(f.Year, 2024);
  EXPECT_EQ(f.Month, 3);
  EXPECT_EQ(f.Day, 7);
  EXPECT_EQ(f.Hour, 9);
  EXPECT_EQ(f.Minute, 5);
  EXPECT_EQ(f.Second, 1);
  EXPECT_EQ(Types::Empty_Time_Stamp.View(), Blank);
  // The ends of the four-digit years, and one-digit fields.
  EXPECT_EQ(Types::Compose_Time_Stamp(0, 1, 1, 0, 0, 0).View(), "00000101000000");
  EXPECT_EQ(Types::Compose_Time_Stamp(9999, 12, 31, 23, 59, 59).View(), "99991231235959");
  EXPECT_EQ(Types::Compose_Time_Stamp(1905, 10, 9, 8, 7, 6).View(), "19051009080706");
}

TEST(TypesTest, HexImageAndCharacterCodes) {
  auto hex = Types::Hex_Image_Of_Word(0x0000ABCD);
  EXPECT_EQ(std::string(hex.data(), 8), "0000abcd");
  hex = Types::Hex_Image_Of_Word(0xFFFFFFFF);
  EXPECT_EQ(std::string(hex.data(), 8), "ffffffff");

  // '\xE9' is negative where char is signed; going through unsigned char gives 0xE9 instead of
  // 0xFFFFFFE9.
  EXPECT_EQ(Types::Char_To_Code('\xE9'), 0xE9u);
  EXPECT_EQ(Types::Code_To_Char(0xFF), '\xFF');
  EXPECT_TRUE(Types::Code_In_Char_Range(255));
  EXPECT_FALSE(Types::Code_In_Char_Range(256));
  EXPECT_TRUE(Types::Code_In_Wide_Char_Range(0xFFFF));
  EXPECT_FALSE(Types::Code_In_Wide_Char_Range(0x10000));
  EXPECT_EQ(Types::Code_To_Wide_Char(0xFFFF), u'\xFFFF');
  // 256 and 0x10000 are the first codes beyond their ranges; the failed internal check arrives as
  // a thrown Ada_Exception.
  EXPECT_THROW(Types::Code_To_Char(256), Types::Ada_Exception);
  EXPECT_THROW(Types::Code_To_Wide_Char(0x10000), Types::Ada_Exception);
}

TEST(TypesTest, IdRangesAreDisjoint) {
  // Each kind's values lie below the next kind's "none" value.
  EXPECT_LT(Types::No_Uint, Types::First_Uint_Table_Value);
  EXPECT_LT(Types::First_Uint_Table_Value, Types::No_Ureal);
  EXPECT_LT(Types::First_Ureal, Types::No_String);
  EXPECT_LT(Types::First_String_Id, Types::No_Name);
  // Error_Name takes the value between the two, hence the distance of 2.
  EXPECT_EQ(Types::First_Name_Id, Types::No_Name + 2);
  EXPECT_LT(Types::First_Name_Id, Types::No_Elmt);
  EXPECT_LT(Types::First_Elmt_Id, Types::No_Elist);
  EXPECT_LT(Types::No_Elist, Types::First_List_Id);
  // The list range starts far below the negative source locations, of which System_Location, -4,
  // is the lowest.
  EXPECT_LT(Types::First_List_Id, Types::System_Location);
  Types::Location_Span span = Types::To_Span(42);
  EXPECT_EQ(span.Ptr, 42);
  EXPECT_EQ(span.First, 42);
  EXPECT_EQ(span.Last, 42);
  EXPECT_FALSE(Types::Present(Types::No_Location));
}

}  // namespace
