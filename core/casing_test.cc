/*
 * Checks casing detection against a table of texts, then rewriting, then wide-character sequences
 * under changing options. The fixture rebuilds the character tables before each test, and Apply
 * rewrites a text in a builder of its own.
 */
#include "core/casing.h"

#include <gtest/gtest.h>

#include "core/csets.h"
#include "core/opt.h"
#include "core/widechar.h"

namespace {

using namespace Letter_Case;

class CasingTest : public ::testing::Test {
 protected:
  // The tables are built from the options, so Opt comes first; Csets::Initialize zeroes them, so
  // the build must come after it.
  void SetUp() override {
    Opt::Initialize();
    Csets::Initialize();
    Csets::Build_Character_Tables();
    Wide_Chars::Initialize();
  }
  static std::string Apply(std::string_view text, Letter_Casing casing,
                           Letter_Casing default_casing = Mixed_Case) {
    Namet::Local_Name_Builder<64> b;
    Namet::Append_Text_To(b, text);
    Set_Buffer_Casing(b, casing, default_casing);
    return std::string(b.Text());
  }
};

// In Text_IO the O is a capital inside a word beside small letters, so no casing fits; in A_B both
// letters start a word, so neither decides.
TEST_F(CasingTest, DetectCasing) {
  struct Case {
    const char* Text;
    Letter_Casing Casing;
  } cases[] = {
      {"", All_Lower_Case},
      {"KORAL_Mode", Mixed_Case},
      {"Text_IO", Unknown},
      {"X", Unknown},
      {"x", All_Lower_Case},
      {"ABC", All_Upper_Case},
      {"Abc_Def", Mixed_Case},
      {"A_B", Unknown},
      {"Ada.Text_Io", Mixed_Case},
      {"ADA.TEXT_IO", All_Upper_Case},
      {"abc_def9", All_Lower_Case},
      {"A1b", Mixed_Case},
      // A character outside identifiers counts as a small letter.
      {"ABC!", Unknown},
      {"\xC9t\xE9", Mixed_Case},
  };
  for (const Case& c : cases) EXPECT_EQ(Detect_Casing(c.Text), c.Casing) << c.Text;
}

TEST_F(CasingTest, SetBufferCasing) {
  EXPECT_EQ(Apply("ADA.TEXT_IO", Mixed_Case), "Ada.Text_Io");
  EXPECT_EQ(Apply("ada.text_io", Mixed_Case), "Ada.Text_Io");
  EXPECT_EQ(Apply("Ada.Text_Io", All_Upper_Case), "ADA.TEXT_IO");
  EXPECT_EQ(Apply("Ada.Text_Io", All_Lower_Case), "ada.text_io");
  EXPECT_EQ(Apply("a-b c9d", Mixed_Case), "A-B C9d");
  // Here the upper-half bytes are single letters, a pair 0x20 apart, and fold as ASCII letters do.
  EXPECT_EQ(Apply("\xE9t\xC9", Mixed_Case), "\xC9t\xE9");
  EXPECT_EQ(Apply("abc", Unknown, All_Upper_Case), "ABC");
  EXPECT_EQ(Apply("ABC", Unknown), "Abc");
}

TEST_F(CasingTest, WideCharacterSequencesAreSteppedOver) {
  EXPECT_EQ(Apply("a[\"00E9\"]b", Mixed_Case), "A[\"00E9\"]b");
  // The bracket sequence has 8 characters, 7 of them after the first.
  EXPECT_EQ(Wide_Chars::Wide_Char_Extra_Bytes, 7);
  Opt::Wide_Char_Method = Wide_Chars::Wide_Char_UTF_8;
  // The inside of the brackets is now walked as ordinary text: E falls, and b rises because a
  // quote and a bracket come before it.
  EXPECT_EQ(Apply("a[\"00E9\"]b", Mixed_Case), "A[\"00e9\"]B");
  Opt::Upper_Half_Is_Encoding = true;
  // C3 A9 is one sequence, so t is already inside a word and only x rises.
  EXPECT_EQ(Apply("\xC3\xA9t_x", Mixed_Case), "\xC3\xA9t_X");
  // A sequence cut short by the end of the text ends the walk.
  EXPECT_EQ(Apply("ab\xC3", Mixed_Case), "Ab\xC3");
  Namet::Shared_Name_Buffer.Clear();
  Namet::Append_Text("main_proc");
  Set_Name_Casing(All_Upper_Case);
  EXPECT_EQ(Namet::Shared_Name_Buffer.Text(), "MAIN_PROC");
}

}  // namespace
