/*
 * Builds the identifier tables for one character set code at a time and probes chosen characters
 * through the inline lookups. The fixture resets the options and then the tables, after which a
 * test picks a code through Build. Three helpers state the common shapes of a table entry: a case
 * pair, a letter without a partner, and a character outside identifiers. The tables are global, so
 * expectations hold only for the latest Build.
 */
#include "core/csets.h"

#include <gtest/gtest.h>

#include "core/opt.h"
#include "core/types.h"

namespace {

class CsetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Opt::Initialize();
    Csets::Initialize();
  }
  // Changes the code alone, so a language version or wide character method set earlier in the test
  // still applies to the rebuild.
  static void Build(char code) {
    Opt::Identifier_Char_Set_Code = code;
    Csets::Build_Character_Tables();
  }
};

// Gives upper-half codes the same type as the table entries. Where char is signed, 0xE0 becomes
// -32, which would not compare equal to the int 0xE0.
char C(int code) { return static_cast<char>(code); }

// The upper-case letter U pairs with the lower-case letter L.
void Expect_Pair(int u, int l) {
  EXPECT_EQ(Csets::Fold_Upper(C(l)), C(u)) << std::hex << l;
  EXPECT_EQ(Csets::Fold_Upper(C(u)), C(u)) << std::hex << u;
  EXPECT_EQ(Csets::Fold_Lower(C(u)), C(l)) << std::hex << u;
  EXPECT_EQ(Csets::Fold_Lower(C(l)), C(l)) << std::hex << l;
  EXPECT_TRUE(Csets::Is_Identifier_Char(C(u)));
  EXPECT_TRUE(Csets::Is_Identifier_Char(C(l)));
}

// Such a character equals both of its folds, so it counts neither as a small nor as a capital
// letter.
void Expect_Caseless(int c) {
  EXPECT_TRUE(Csets::Is_Identifier_Char(C(c))) << std::hex << c;
  EXPECT_EQ(Csets::Fold_Upper(C(c)), C(c)) << std::hex << c;
  EXPECT_EQ(Csets::Fold_Lower(C(c)), C(c)) << std::hex << c;
}

// Does not fit '[' before Ada 2022 or the escape under hex encoding: those are identifier
// characters whose upper fold is still a blank.
void Expect_Not_Identifier(int c) {
  EXPECT_FALSE(Csets::Is_Identifier_Char(C(c))) << std::hex << c;
  EXPECT_EQ(Csets::Fold_Upper(C(c)), ' ') << std::hex << c;
  EXPECT_EQ(Csets::Fold_Lower(C(c)), C(c)) << std::hex << c;
}

TEST_F(CsetsTest, TablesAreZeroUntilBuilt) {
  EXPECT_FALSE(Csets::Is_Identifier_Char('a'));
  EXPECT_EQ(Csets::Fold_Upper('a'), '\0');
}

TEST_F(CsetsTest, Latin1) {
  Build('1');
  Expect_Pair('A', 'a');
  Expect_Pair('Z', 'z');
  Expect_Pair(0xC0, 0xE0);
  Expect_Pair(0xDE, 0xFE);
  Expect_Caseless(0xFF);
  Expect_Caseless(0xDF);
  Expect_Caseless('0');
  Expect_Caseless('_');
  Expect_Not_Identifier(0xD7);
  Expect_Not_Identifier(0xF7);
  Expect_Not_Identifier('!');
  Expect_Not_Identifier(0x1B);
  EXPECT_FALSE(Csets::Is_Identifier_Char('\0'));
  EXPECT_EQ(Csets::Fold_Upper(' '), ' ');
  EXPECT_EQ(Csets::Fold_Lower(' '), ' ');
  // The blank is no small letter, but every other character outside
  // identifiers is one (it differs from its upper fold, the blank).
  EXPECT_TRUE(Csets::Is_Small_Letter('!'));
  EXPECT_TRUE(Csets::Is_Small_Letter('a'));
  EXPECT_FALSE(Csets::Is_Small_Letter(' '));
  EXPECT_FALSE(Csets::Is_Small_Letter('7'));
  EXPECT_FALSE(Csets::Is_Small_Letter(C(0xDF)));
  // Counts over the whole range to catch stray pairs that the samples miss. The codes 0xC0 to 0xDE
  // are 31, less the multiplication sign 0xD7, which leaves 30 beside the 26 ASCII capitals.
  int capitals = 0;
  for (int c = 0; c < 256; ++c) capitals += Csets::Is_Capital_Letter(C(c));
  EXPECT_EQ(capitals, 26 + 30);
}

// The first Build uses the language version that Opt::Initialize left. The version is read while
// the tables are filled, so a second Build is needed before the change shows.
TEST_F(CsetsTest, BracketIsAnIdentifierCharacterUpToAda2012) {
  Build('1');
  EXPECT_TRUE(Csets::Is_Identifier_Char('['));
  EXPECT_EQ(Csets::Fold_Upper('['), ' ');
  Opt::Language_Version_In_Force = Opt::Ada_2022;
  Build('1');
  EXPECT_FALSE(Csets::Is_Identifier_Char('['));
}

// The distance within a pair depends on the set: 0xA1 pairs with 0xB1 under '2' but with 0xF1
// under '5'. Under 'p' the capital 0xA5 even lies above its small letter 0xA4.
TEST_F(CsetsTest, OtherCharacterSets) {
  Build('2');
  Expect_Pair(0xA1, 0xB1);
  Expect_Pair(0xAF, 0xBF);
  Expect_Pair(0xDF, 0xFF);
  Expect_Not_Identifier(0xA2);
  Build('3');
  Expect_Pair(0xAF, 0xBF);
  Expect_Pair(0xC4, 0xE4);
  Expect_Not_Identifier(0xC3);
  Expect_Not_Identifier(0xD0);
  Expect_Not_Identifier(0xA3);
  Build('4');
  Expect_Pair(0xAE, 0xBE);
  Expect_Not_Identifier(0xAF);
  Build('5');
  Expect_Pair(0xA1, 0xF1);
  Expect_Pair(0xAF, 0xFF);
  Expect_Pair(0xB0, 0xD0);
  Expect_Pair(0xCF, 0xEF);
  Expect_Not_Identifier(0xAD);
  Build('9');
  Expect_Pair(0xBE, 0xFF);
  Expect_Pair(0xA6, 0xA8);
  Expect_Caseless(0xDF);
  Expect_Not_Identifier(0xA4);
  Build('p');
  Expect_Pair(0x80, 0x87);
  Expect_Pair(0xA5, 0xA4);
  Expect_Caseless(0x83);
  Expect_Caseless(0xFC);
  Expect_Not_Identifier(0xEC);
  Build('8');
  Expect_Pair(0xED, 0xEC);
  Expect_Pair(0xB6, 0x83);
  Expect_Caseless(0xD5);
  Expect_Not_Identifier(0xFC);
  Build('f');
  for (int c = 0x80; c <= 0xFF; ++c) Expect_Caseless(c);
  Build('n');
  for (int c = 0x80; c <= 0xFF; ++c) Expect_Not_Identifier(c);
  Expect_Pair('A', 'a');
}

TEST_F(CsetsTest, WideCharacterSetAllowsEscapeUnderHexEncoding) {
  Build('w');
  Expect_Pair(0xC0, 0xE0);
  EXPECT_FALSE(Csets::Is_Identifier_Char('\x1b'));
  Opt::Wide_Char_Method = 1;
  Build('w');
  EXPECT_TRUE(Csets::Is_Identifier_Char('\x1b'));
  EXPECT_EQ(Csets::Fold_Upper('\x1b'), ' ');
  // Wide_Char_Method is still 1 here, which shows that the method alone does not admit the escape;
  // the code must be 'w' as well.
  Build('1');
  EXPECT_FALSE(Csets::Is_Identifier_Char('\x1b'));
}

TEST_F(CsetsTest, UnknownCodeIsAProgramError) {
  Opt::Identifier_Char_Set_Code = 'z';
  try {
    Csets::Build_Character_Tables();
    FAIL();
  } catch (const Types::Ada_Exception& e) {
    EXPECT_STREQ(e.Name, Types::Program_Error);
    // A search by rfind from position 0 can match only at the start, so the message must begin
    // with the file name and the rest is left open.
    EXPECT_EQ(e.Message.rfind("csets.cc:", 0), 0u);
  }
}

}  // namespace
