/*
 * Tests the style switch decoder mainly by round trip: a switch text is decoded and the resulting
 * settings are compared with what Style_Options_Text writes back. Separate tables cover accepted
 * texts and rejected ones, the latter with position and message. The remaining tests look at
 * single fields, at unknown letters that are reported and skipped, and at resetting.
 */
#include "core/stylesw.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/opt.h"
#include "core/output.h"
#include "core/switch_letters_test_support.h"
#include "core/types.h"

namespace {

using namespace Stylesw;

using Switch_Letters_Test::Pieces;
using StyleswTest = Switch_Letters_Test::Fixture;

// The letters of the settings now in force, without the padding.
std::string Letters() {
  // For all blanks, find_last_not_of returns npos, and npos + 1 wraps to 0, so the result is an
  // empty string.
  std::string text = Style_Options_Text();
  EXPECT_EQ(text.size(), 64u);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST_F(StyleswTest, DecodingTable) {
  struct Case {
    const char* Text;
    const char* Letters;  // Style_Options_Text afterwards, unpadded
    bool Checking_On;
  };
  // Expected letters stand in the writer's fixed order, and 'm' comes back as "M79".
  const Case cases[] = {
      {"", "", true},
      {"3aAbcefhiklmnprst", "3aAbcefhiklnprstM79", true},
      {"y", "3aAbcefhiklnprstM79", true},
      {"g", "3aAbcdefhiIklnprsStuxzM79", true},
      {"yN", "", false},
      {"Na", "a", true},
      {"C", "C", true},
      {"c", "c", true},
      {"ab-a+B", "bB", true},
      {"y-3bcM", "aAefhiklnprst", true},  // minus digit: indentation 0; M: limit off
      {"m-m", "", true},
      {"M0", "", true},  // a length of 0 leaves the check off
      {"M32766L999", "M32766L999", true},
      {"L5-L", "L0", true},  // minus L: level 0, its check stays on
      {"yg-g", "", true},
      {" +a -  b", "a", true},
      {"aN", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    // Each row starts from defaults; otherwise checks and limits from the row before would show up
    // in Letters.
    Stylesw::Initialize();
    // Forced off so that a true result must come from the decoder.
    Opt::Style_Checking_On = false;
    Decode_Result r = Decode_Style_Letters(c.Text);
    EXPECT_TRUE(r.Success);
    EXPECT_EQ(r.Position, static_cast<int32_t>(std::string(c.Text).size()));
    EXPECT_EQ(Letters(), c.Letters);
    EXPECT_EQ(Opt::Style_Checking_On, c.Checking_On);
  }
}

TEST_F(StyleswTest, DefaultLettersSetTheirFields) {
  ASSERT_TRUE(Decode_Style_Letters("3aAbcefhiklmnprst").Success);
  EXPECT_EQ(Style_Check_Indentation, 3);
  EXPECT_TRUE(Style_Check_Comments);
  EXPECT_EQ(Style_Check_Comments_Spacing, 2);
  EXPECT_TRUE(Style_Check_Max_Line_Length);
  EXPECT_EQ(Style_Max_Line_Length, 79);
  EXPECT_TRUE(Style_Check_Layout);
  EXPECT_TRUE(Layout_Check_Active());
  EXPECT_FALSE(Style_Check_Boolean_And_Or);
  // The layout letter stays set, but the master switch alone is enough to make the check inactive.
  Opt::Style_Checking_On = false;
  EXPECT_FALSE(Layout_Check_Active());
}

TEST_F(StyleswTest, Failures) {
  struct Case {
    const char* Text;
    int32_t Position;
    const char* Message;
  };
  const Case cases[] = {
      {"M", 0, "invalid line length in style check"},
      {"aMx", 1, "invalid line length in style check"},
      {"M32767", 0, "max line length allowed is 32766"},
      // A long digit string saturates instead of overflowing.
      {"M99999999999999999999999", 0, "max line length allowed is 32766"},
      {"L", 0, "invalid nesting level"},
      {"L1000", 0, "max nesting level (999) exceeded in style check"},
      {"bL4294967296", 1, "max nesting level (999) exceeded in style check"},
      {"ab#", 2, "invalid style switch"},
      {"a-N", 2, "invalid style switch"},  // N, y are letters of plus mode only
      {"-y", 1, "invalid style switch"},
      {"G", 0, "invalid style switch"},
  };
  // State carries over between these rows, which does no harm because only the position and
  // message are compared.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    Decode_Result r = Decode_Style_Letters(c.Text);
    EXPECT_FALSE(r.Success);
    EXPECT_EQ(r.Position, c.Position);
    EXPECT_EQ(Style_Message.View(), c.Message);
  }
  EXPECT_THROW(Decode_Style_Letters_Or_Fail("M"), Types::Ada_Exception);
  // Failures are handed back to the caller and print nothing.
  EXPECT_TRUE(Pieces.empty());
}

TEST_F(StyleswTest, UnknownLettersReportedWhenIgnored) {
  Opt::Ignore_Unknown_Switch_Letters = true;
  Decode_Result r = Decode_Style_Letters("a#-%b");
  EXPECT_TRUE(r.Success);
  // The b comes after the '-', so it is switched off and only a remains.
  EXPECT_EQ(Letters(), "a");
  EXPECT_EQ(Pieces, (std::vector<std::string>{"unrecognized switch -vorny# ignored\n",
                                              "unrecognized switch -vorny-% ignored\n"}));
}

TEST_F(StyleswTest, ResetLeavesEverythingOff) {
  Set_Tool_Set_Style_Checks();
  // Adds checks outside the tool set and a nesting limit, so the reset has more to clear than the
  // preset's own letters.
  ASSERT_TRUE(Decode_Style_Letters("BDOL12").Success);
  Reset_Style_Checks();
  EXPECT_EQ(Letters(), "");
  Set_Default_Style_Checks();
  // The 79 comes from the preset's 'm'. No "L12" appears: the reset keeps that number but turns
  // its check off.
  EXPECT_EQ(Letters(), "3aAbcefhiklnprstM79");
}

}  // namespace
