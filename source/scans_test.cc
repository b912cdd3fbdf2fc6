/*
 * Checks the token kinds, the reserved words and the scan state against fixed values. Each test
 * starts from freshly initialised units, and those that need the reserved words call
 * Enter_Keywords themselves, because Scans::Initialize leaves the table from kinds to names blank.
 */
#include "source/scans.h"

#include <gtest/gtest.h>

#include "core/debug.h"
#include "core/namet.h"
#include "core/opt.h"
#include "core/snames.h"
#include "tests/support/support.h"

namespace {

using namespace Scans;

class ScansTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Test_Support::Start_Basic_Units();
    Snames::Initialize();
    Scans::Initialize();
  }
  // The language version test changes Opt, so its defaults are put back for whatever runs next.
  void TearDown() override { Opt::Initialize(); }
};

TEST_F(ScansTest, ImagesAndCodes) {
  struct Case {
    Token_Kind Kind;
    int Code;
    const char* Image;
  };
  // The cases include the last kind of each group that scans.h marks with a number, such as 18 for
  // TOK_NULL before group 19. A kind added or removed shifts the codes after it and shows up here.
  for (Case c : {Case{TOK_INTEGER_LITERAL, 0, "TOK_INTEGER_LITERAL"},
                 Case{TOK_IDENTIFIER, 5, "TOK_IDENTIFIER"}, Case{TOK_AT_SIGN, 6, "TOK_AT_SIGN"},
                 Case{TOK_NULL, 18, "TOK_NULL"}, Case{TOK_COMMA, 32, "TOK_COMMA"},
                 Case{TOK_GREATER_GREATER, 47, "TOK_GREATER_GREATER"},
                 Case{TOK_LESS_LESS, 68, "TOK_LESS_LESS"}, Case{TOK_WHEN, 86, "TOK_WHEN"},
                 Case{TOK_WHILE, 91, "TOK_WHILE"}, Case{TOK_SEPARATE, 106, "TOK_SEPARATE"},
                 Case{TOK_EOF, 107, "TOK_EOF"}, Case{TOK_SPECIAL, 118, "TOK_SPECIAL"},
                 Case{NO_TOKEN, 119, "NO_TOKEN"}}) {
    EXPECT_EQ(static_cast<int>(c.Kind), c.Code) << c.Image;
    EXPECT_EQ(Token_Image(c.Kind), c.Image);
  }
}

TEST_F(ScansTest, ReservedWordsCarryTheirCodes) {
  Enter_Keywords();
  int count = 0;
  for (const Reserved_Word& w : Reserved_Words) {
    Name_Id n = Namet::Find_Name_For_Text(w.Text);
    EXPECT_EQ(Namet::Name_Byte_Info(n), w.Kind) << w.Text;
    std::string image = "TOK_";
    // Rebuilds the image from the word, so "abort" must give "TOK_ABORT"; Token_Name_Of is then
    // checked as the way back to the same name.
    for (const char* p = w.Text; *p; ++p) image += static_cast<char>(*p - 'a' + 'A');
    EXPECT_EQ(Token_Image(w.Kind), image);
    EXPECT_EQ(Token_Name_Of(w.Kind), n);
    ++count;
  }
  EXPECT_EQ(count, 73);
  // TOK_PROJECT is a token kind, but "project" is not in Reserved_Words, so its name carries no
  // token code.
  EXPECT_EQ(Namet::Name_Byte_Info(Namet::Find_Name_For_Text("project")), 0);
  // The underscore in INTEGER_LITERAL fails the letters-only check, which raises the exception.
  EXPECT_THROW(Token_Name_Of(TOK_INTEGER_LITERAL), Types::Ada_Exception);
}

TEST_F(ScansTest, ReservedWordNamesForThePreprocessor) {
  Enter_Keywords();
  EXPECT_EQ(Reserved_Word_Name_Of(TOK_BEGIN), Namet::Find_Name_For_Text("begin"));
  EXPECT_EQ(Reserved_Word_Name_Of(TOK_IF), Namet::Find_Name_For_Text("if"));
  // The first eight are reserved words that Enter_Keywords blanks on purpose; the other four never
  // get a name.
  for (Token_Kind t : {TOK_IN, TOK_NOT, TOK_ACCESS, TOK_DO, TOK_INTERFACE, TOK_SOME, TOK_OVERRIDING,
                       TOK_SYNCHRONIZED, TOK_IDENTIFIER, TOK_SEMICOLON, TOK_PROJECT, NO_TOKEN})
    EXPECT_EQ(Reserved_Word_Name_Of(t), Types::No_Name) << Token_Image(t);
}

TEST_F(ScansTest, ReservedWordsByLanguageVersion) {
  Enter_Keywords();
  auto reserved = [](const char* word) {
    return Snames::Is_Reserved_Word_Name(Namet::Find_Name_For_Text(word));
  };
  EXPECT_FALSE(reserved("abc"));
  Opt::Language_Version_In_Force = Opt::Ada_83;
  EXPECT_TRUE(reserved("abort"));
  EXPECT_FALSE(reserved("tagged"));
  EXPECT_FALSE(reserved("interface"));
  Opt::Language_Version_In_Force = Opt::Ada_95;
  EXPECT_TRUE(reserved("tagged"));
  EXPECT_FALSE(reserved("synchronized"));
  EXPECT_FALSE(reserved("overriding"));
  // With the version still Ada 95, this flag alone turns "overriding" into a reserved word.
  Debug::Store_Dotted_Debug_Flag('D', true);
  EXPECT_TRUE(reserved("overriding"));
  Opt::Language_Version_In_Force = Opt::Ada_2005;
  EXPECT_TRUE(reserved("interface"));
  EXPECT_FALSE(reserved("some"));
  Opt::Language_Version_In_Force = Opt::Ada_2012;
  EXPECT_TRUE(reserved("some"));
}

TEST_F(ScansTest, ScanStateRoundTrip) {
  EXPECT_EQ(Scan_Position, -1);
  EXPECT_EQ(Current_Token, NO_TOKEN);
  EXPECT_EQ(Previous_Token_Position, 0);
  Scan_State saved = Capture_Scan_State();
  // These names are references into State.Token, so the assignments change the very state that
  // Reinstate_Scan_State overwrites.
  Scan_Position = 10;
  Current_Token = TOK_DOT;
  Running_Checksum = 7;
  Reinstate_Scan_State(saved);
  EXPECT_EQ(Scan_Position, -1);
  EXPECT_EQ(Current_Token, NO_TOKEN);
  EXPECT_EQ(Running_Checksum, 0u);
  EXPECT_TRUE(Is_Special_Character('#'));
  EXPECT_FALSE(Is_Special_Character('@'));
}

}  // namespace
