/*
 * Tests the style checks by placing the scanner's state by hand instead of running a scanner. A
 * test turns on the style switches it needs, loads a short text, sets the positions in Scans,
 * calls the check and compares the stored messages with the expected text and column. The source
 * text, the switches and the messages are all global, so the table-driven tests clear sources and
 * messages before each load; otherwise an earlier case would show up in the next one's result.
 */
#include "source/tool_style_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "source/message_test_fixture.h"

namespace {

using namespace Tool_Style_Checks;
using Types::Source_Ptr;

class StyleChecksTest : public Message_Testing::Message_Test {
 protected:
  // Switches style checking on as a whole, after the base set-up; a test still has to turn on the
  // separate switch of the check it calls.
  void SetUp() override {
    Message_Test::SetUp();
    Opt::Style_Checking_On = true;
  }
  // The stored messages as (text, column).
  static std::vector<std::pair<std::string, int>> Posted() {
    std::vector<std::pair<std::string, int>> r;
    // Follows the chain of posted messages, which 0 ends, so a message that is stored in Error but
    // not linked does not appear in the result.
    for (Erroutc::Message_Id m = Erroutc::First_Posted; m != 0; m = Erroutc::Error[m].Next)
      r.emplace_back(std::string(Erroutc::Message_Text(m)), Erroutc::Error[m].Col);
    return r;
  }
  // Runs the comment check on the comment that starts at the first "--" of
  // the line that holds Needle.
  static void Comment_At(std::string_view needle) {
    // Needle has to begin at the comment's first '-', because the place where it is found becomes
    // Scan_Position unchanged.
    Source_Ptr p = At(needle);
    Scans::Scan_Position = p;
    Source_Ptr start = Sinput::Line_Start_Of(p);
    Source_Ptr first = start;
    while (Sinput::Char_At(Sinput::Scanned_Text, first) == ' ') ++first;
    // Shows whether code stands before the comment: in "a := 1; --x" this is the 'a', while in "
    // -- c" it is the comment itself and Token_Column is 2.
    Scans::First_Nonblank_Position = first;
    Scans::Token_Column = static_cast<int16_t>(first - start);
    Style_Comment_Layout();
  }
  using Posts = std::vector<std::pair<std::string, int>>;
};

TEST_F(StyleChecksTest, CommentSpacing) {
  Stylesw::Style_Check_Comments = true;
  Stylesw::Style_Check_Comments_Spacing = 2;
  struct Case {
    const char* Text;
    Posts Expected;
  };
  // With a spacing of 2, a comment alone on its line is reported at the first place that lacks a
  // blank, column 3 or 4. After code the message asks for one space, and a comment that touches
  // the code is reported at its own first column, 5. Comments that end in dashes pass.
  const Case cases[] = {
      {"--x\n", {{"(style) two spaces required", 3}}},
      {"-- x\n", {{"(style) space required", 4}}},
      {"-- x --\n", {}},
      {"--  x\n", {}},
      {"---\n", {}},
      {"--\n", {}},
      {"a := 1; --x\n", {{"(style) space required", 11}}},
      {"abcd--  x\n", {{"(style) space required", 5}}},
  };
  for (const Case& c : cases) {
    Sinput::Clear_Source_Files();
    Errutil::Reset_Tool_Messages();
    Load(c.Text);
    Comment_At("--");
    EXPECT_EQ(Posted(), c.Expected) << c.Text;
  }
  Sinput::Clear_Source_Files();
  Errutil::Reset_Tool_Messages();
  // With a spacing of 1, the text that was refused above passes.
  Stylesw::Style_Check_Comments_Spacing = 1;
  Load("-- x\n");
  Comment_At("--");
  EXPECT_EQ(Posted(), Posts{});
}

TEST_F(StyleChecksTest, CommentColumnUnderIndentation) {
  Stylesw::Style_Check_Indentation = 3;
  struct Case {
    const char* Text;
    const char* Comment;
    Posts Expected;
  };
  // The comment stands at offset 2, which is no multiple of 3, so it passes only where a
  // neighbouring line starts at the same offset.
  const Case cases[] = {
      {"begin\n  -- c\nend;\n", "-- c", {{"(style) bad column", 3}}},
      {"begin\n  -- c\n  X;\n", "-- c", {}},                    // lines up with the next line
      {"  X;\n  -- c\nend;\n", "-- c", {}},                     // with the previous line
      {"  -- c\nend;\n", "-- c", {{"(style) bad column", 3}}},  // no previous line
      {"  -- c\n\n  X;\n", "-- c", {}},                         // blank lines passed over
  };
  for (const Case& c : cases) {
    Sinput::Clear_Source_Files();
    Errutil::Reset_Tool_Messages();
    Load(c.Text);
    Comment_At(c.Comment);
    EXPECT_EQ(Posted(), c.Expected) << c.Text;
  }
}

// Runs the line-end checks over every line of the scanned text, then the
// check at the end of the text.
void Check_Line_Ends() {
  const Sinput::Source_Buffer& t = Sinput::Scanned_Text;
  Source_Ptr line_start = t.First;
  // The checks run only at a terminator, so characters after the last one would go unchecked; the
  // texts below therefore end in one.
  for (Source_Ptr p = t.First; p <= t.Last; ++p) {
    unsigned char c = Sinput::Char_At(t, p);
    if (c == '\n' || c == '\r' || c == 0x0B || c == 0x0C) {
      Scans::Scan_Position = p;
      Scans::Line_Position = line_start;
      Style_Line_Length(p - line_start);
      Style_Line_End_Checks(p - line_start);
      // A "\r\n" pair ends one line. Without this step the '\n' would end a second, empty line and
      // upset the blank line count.
      if (c == '\r' && p < t.Last && Sinput::Char_At(t, p + 1) == '\n') ++p;
      line_start = p + 1;
    }
  }
  Style_Blank_Lines_At_End();
}

TEST_F(StyleChecksTest, LineEnds) {
  struct Case {
    const char* Text;
    char Letter;
    Posts Expected;
  };
  // The column is that of the first offending character: with a limit of 4, the fifth character of
  // "abcdef" is reported.
  const Case cases[] = {
      {"ab  \ncd\n", 'b', {{"(style) trailing spaces not permitted", 3}}},
      {"ab\r\ncd\n", 'd', {{"(style) incorrect line terminator", 3}}},
      {"a\n\n\nb\n", 'u', {{"(style) multiple blank lines", 1}}},
      {"a\n\nb\n", 'u', {}},
      {"a\n\n\n", 'u', {{"(style) blank line not allowed at end of file", 1}}},
      {"a\n\n\n\n", 'u', {{"(style) blank lines not allowed at end of file", 1}}},
      {"a\fb\n", 'f', {{"(style) form feed not allowed", 2}}},
      {"abcdef\nab\n", 'M', {{"(style) this line is too long", 5}}},
  };
  for (const Case& c : cases) {
    Sinput::Clear_Source_Files();
    Errutil::Reset_Tool_Messages();
    Stylesw::Reset_Style_Checks();
    // The count is carried from line to line, so blank lines at the end of one case would
    // otherwise be added to those of the next.
    Errutil::Blank_Line_Count = 0;
    switch (c.Letter) {
      case 'b':
        Stylesw::Style_Check_Blanks_At_End = true;
        break;
      case 'd':
        Stylesw::Style_Check_Line_Terminator = true;
        break;
      case 'u':
        Stylesw::Style_Check_Blank_Lines = true;
        break;
      case 'f':
        Stylesw::Style_Check_Form_Feeds = true;
        break;
      case 'M':
        Stylesw::Style_Check_Max_Line_Length = true;
        Stylesw::Style_Max_Line_Length = 4;
        break;
    }
    Load(c.Text);
    Check_Line_Ends();
    EXPECT_EQ(Posted(), c.Expected) << c.Text;
  }
}

TEST_F(StyleChecksTest, NothingAfterThenOrElse) {
  Stylesw::Style_Check_Separate_Statements = true;
  struct Case {
    const char* Text;
    Scans::Token_Kind Token;
    Posts Expected;
  };
  const Case cases[] = {
      {"if A then X;\n",
       Scans::TOK_THEN,
       {{"(style) no statements may follow \"then\" on same line", 11}}},
      {"if A then ABORT T;\n", Scans::TOK_THEN, {}},
      {"if A then abortT;\n",
       Scans::TOK_THEN,
       {{"(style) no statements may follow \"then\" on same line", 11}}},
      {"if A then -- c\n", Scans::TOK_THEN, {}},
      {"else Pragma\n", Scans::TOK_ELSE, {}},
      {"else X;\n",
       Scans::TOK_ELSE,
       {{"(style) no statements may follow \"else\" on same line", 6}}},
  };
  for (const Case& c : cases) {
    Sinput::Clear_Source_Files();
    Errutil::Reset_Tool_Messages();
    Load(c.Text);
    Scans::Current_Token = c.Token;
    // Both words have four letters, so adding 4 puts Scan_Position just behind either of them.
    Scans::Scan_Position = At(c.Token == Scans::TOK_THEN ? "then" : "else") + 4;
    Style_Nothing_After_Then_Else();
    EXPECT_EQ(Posted(), c.Expected) << c.Text;
  }
}

TEST_F(StyleChecksTest, TokenSpacing) {
  Stylesw::Style_Check_Tokens = true;
  // One check a line: a second style message on a line is dropped.
  Load("F(A ,B);\nX:=1;\nY(C);\nC );\n");
  // Places a token as if it had just been scanned. Skip passes over earlier matches: the ')' of
  // the last line is the third in the text, so it needs a skip of 2.
  auto token = [](std::string_view needle, size_t length, size_t skip = 0) {
    Scans::Token_Position = At(needle, skip);
    Scans::Scan_Position = Scans::Token_Position + static_cast<Source_Ptr>(length);
    Scans::First_Nonblank_Position = 0;
  };
  token(",", 1);
  Style_Comma_Spacing();  // blank before, none after
  token(":=", 2);
  Style_Colon_Equal_Spacing();
  // The longer needle finds the parenthesis of the third line rather than the one in "F(A"; the
  // token itself is one character long.
  token("(C", 1);
  Style_Left_Paren_Spacing();
  token(")", 1, 2);
  Style_Right_Paren_Spacing();
  EXPECT_EQ(Posted(), (Posts{{"(style) space not allowed", 4},
                             {"(style) space required", 2},
                             {"(style) space required", 2},
                             {"(style) space not allowed", 2}}));
}

TEST_F(StyleChecksTest, TabsAndKeywordCase) {
  Stylesw::Style_Check_Horizontal_Tabs = true;
  Stylesw::Style_Check_Keyword_Casing = true;
  Load("\tBEGIN\n");
  Scans::Scan_Position = 0;
  Style_No_Tabs();
  Scans::Current_Token = Scans::TOK_BEGIN;
  Scans::Token_Position = At("BEGIN");
  Style_Reserved_Word_Case();
  // Both messages belong to one line, and they are read by index from Error, not through Posted.
  ASSERT_EQ(Erroutc::Error.Last_Index(), 2);
  EXPECT_EQ(Erroutc::Message_Text(1), "(style) horizontal tab not allowed");
  EXPECT_EQ(Erroutc::Warning_Switch_Tag(1), "-vornyh");
  EXPECT_EQ(Erroutc::Message_Text(2), "(style) reserved words must be all lower case");
  // The tab fills the line up to column 8, so the word behind it starts at column 9.
  EXPECT_EQ(Erroutc::Error[2].Col, 9);
}

}  // namespace
