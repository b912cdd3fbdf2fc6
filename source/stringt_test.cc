/*
 * Tests the string store by building strings and comparing ids, contents and printed forms with
 * expected values. Before each test the fixture restarts the units and the string tables, then
 * sends Output to a hook that collects the pieces in Written; afterwards it initializes Output
 * again. The printing tests end the line before they read Written, so their expected texts end in
 * a newline.
 */
#include "source/stringt.h"

#include <gtest/gtest.h>

#include <string>

#include "core/namet.h"
#include "core/output.h"
#include "core/types.h"
#include "tests/support/support.h"

namespace {

std::string Written;
void Capture(std::string_view piece) { Written += piece; }

class StringtTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Test_Support::Start_Basic_Units();
    Stringt::Initialize();
    Stringt::Reset_String_Tables();
    Written.clear();
    Output::Set_Output_Hook(Capture);
  }
  void TearDown() override { Output::Initialize(); }

  static std::string Write(Types::String_Id s) {
    // Clearing here lets one test call Write several times without seeing earlier output.
    Written.clear();
    Stringt::Write_String_Literal(s);
    Output::Put_Line_End();
    return Written;
  }
};

Types::String_Id Make(std::string_view text) {
  Stringt::Begin_String();
  Stringt::Add_String_Text(text);
  return Stringt::Finish_String();
}

TEST_F(StringtTest, ResetMakesTheEmptyString) {
  // No string has been begun, so Finish_String returns the last entry, which is the one the reset
  // made.
  EXPECT_EQ(Stringt::Finish_String(), -499'999'998);
  EXPECT_EQ(Stringt::Empty_String_Id, -499'999'998);
  EXPECT_EQ(Stringt::String_Length_Of(Stringt::Empty_String_Id), 0);
  EXPECT_EQ(Stringt::Absent_String, -499'999'999);
}

TEST_F(StringtTest, BuildCompareAndRead) {
  Types::String_Id a = Make("abc");
  Stringt::Begin_String();
  Stringt::Add_String_Int(-1'234);
  Stringt::Add_String_Char(0x1F600);
  // The code 0x1F600 is taken off again; left in place, it would make String_To_Text fail, as it
  // does not fit in 8 bits.
  Stringt::Drop_Last_String_Char();
  Types::String_Id b = Stringt::Finish_String();
  EXPECT_EQ(Stringt::String_To_Text(a), "abc");
  EXPECT_EQ(Stringt::String_To_Text(b), "-1234");
  EXPECT_TRUE(Stringt::String_Equal(a, Make("abc")));
  EXPECT_FALSE(Stringt::String_Equal(a, Make("abd")));
  // The two empty strings have different ids, so this shows that equality goes by content.
  EXPECT_TRUE(Stringt::String_Equal(Stringt::Empty_String_Id, Make("")));
  EXPECT_EQ(Stringt::String_Char_At(a, 2), Types::Character_Code{'b'});
  // The string has three characters, so 4 is the first position out of range.
  EXPECT_THROW(Stringt::String_Char_At(a, 4), Types::Ada_Exception);
  EXPECT_THROW(Stringt::String_Length_Of(Stringt::Absent_String), Types::Ada_Exception);
  EXPECT_EQ(Stringt::String_To_Name(a), Namet::Find_Name_For_Text("abc"));
  Stringt::Load_String(b);
  EXPECT_EQ(Namet::Shared_Name_Buffer.Text(), "-1234");
  Stringt::Begin_String();
  // 256 is the first code beyond 8 bits. Storing it succeeds; the failure comes when Load_String
  // converts it.
  Stringt::Add_String_Char(256);
  EXPECT_THROW(Stringt::Load_String(Stringt::Finish_String()), Types::Ada_Exception);
}

TEST_F(StringtTest, BeginFromSharesTheLastString) {
  Types::String_Id a = Make("ab");
  // "ab" still ends the character table, so the new entry shares its characters. Adding 'c' makes
  // the new length 3 while the first string stays at 2.
  Stringt::Begin_String_From(a);
  Stringt::Add_String_Character('c');
  Types::String_Id b = Stringt::Finish_String();
  EXPECT_EQ(Stringt::String_To_Text(a), "ab");
  EXPECT_EQ(Stringt::String_To_Text(b), "abc");
  // The extra string moves the end of the table away from "ab", which forces the copying path.
  Make("x");
  Stringt::Begin_String_From(a);  // no longer at the end: copied
  Types::String_Id c = Stringt::Finish_String();
  EXPECT_EQ(Stringt::String_To_Text(c), "ab");
}

TEST_F(StringtTest, MarkAndRelease) {
  Types::String_Id kept = Make("kept");
  Stringt::Mark_String_Tables();
  // Nothing was added since the mark, so this release must leave the last id unchanged.
  Stringt::Release_String_Tables();
  EXPECT_EQ(Stringt::Last_String_Id(), kept);
  Make("temporary");
  Make("more");
  // A second release without a new mark must return to the same point.
  Stringt::Release_String_Tables();
  EXPECT_EQ(Stringt::Last_String_Id(), kept);
  EXPECT_EQ(Stringt::String_To_Text(kept), "kept");
  Types::String_Id next = Make("z");
  EXPECT_EQ(next, kept + 1);
  EXPECT_EQ(Stringt::String_To_Text(next), "z");
}

TEST_F(StringtTest, WriteCharCode) {
  struct Case {
    Types::Character_Code Code;
    const char* Text;
  };
  // 0x7F is the first code after the printable range, 9 lies below it and shows the zero padding,
  // and 0x100, 0x10000 and 0x1000000 are the first codes to need 4, 6 and 8 digits.
  for (Case c :
       {Case{'a', "a"}, Case{0x7F, "[\"7f\"]"}, Case{0x100, "[\"0100\"]"},
        Case{0x10000, "[\"010000\"]"}, Case{0x1000000, "[\"01000000\"]"}, Case{9, "[\"09\"]"}}) {
    Written.clear();
    Stringt::Write_Char_Code(c.Code);
    Output::Put_Line_End();
    EXPECT_EQ(Written, std::string(c.Text) + "\n") << c.Code;
  }
}

TEST_F(StringtTest, WriteStringLiteral) {
  EXPECT_EQ(Write(Stringt::Absent_String), "no string\n");
  EXPECT_EQ(Write(Stringt::Empty_String_Id), "\"\"\n");
  EXPECT_EQ(Write(Make("a\"b")), "\"a\"\"b\"\n");
  // 999 characters are the longest string printed without the length tail; the next case has one
  // more.
  EXPECT_EQ(Write(Make(std::string(999, 'x'))), "\"" + std::string(999, 'x') + "\"\n");
  EXPECT_EQ(Write(Make(std::string(1'000, 'x'))),
            "\"" + std::string(1'000, 'x') + "\"...etc (length = 1000)\n");
}

}  // namespace
