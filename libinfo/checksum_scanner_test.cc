/*
 * Checks the checksum scanner through its public calls: the bytes that a text must add, the tokens
 * and positions it gives, literal values, line tables, optional modes and failures. Expected bytes
 * are written out by hand and run through a bitwise CRC kept here, so the scanner's table is not
 * used to check itself. The scanner works on state shared by the whole process, so the fixture
 * initializes the units before a test, holds the scanned buffer, and starts a scan that Scan_Token
 * then carries on to TOK_EOF. A derived fixture runs one text by the fast and the plain path,
 * chosen by debug flag P, and compares checksums or raised exceptions.
 */
#include "libinfo/checksum_scanner.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/core_units.h"
#include "core/csets.h"
#include "core/debug.h"
#include "core/namet.h"
#include "core/opt.h"
#include "core/snames.h"
#include "core/widechar.h"
#include "libinfo/libinfo_units.h"
#include "source/erroutc.h"
#include "source/scans.h"
#include "source/sinput.h"
#include "source/source_units.h"
#include "source/stringt.h"
#include "source/uintp.h"
#include "source/urealp.h"
#include "tests/support/support.h"
#include "tree/tree_messages.h"

namespace {

using namespace Scans;
using ALI::Util::Checksum_Word;

// The text with its end-of-file character and padding.
std::string Padded(std::string_view text) {
  std::string s(text);
  // The 1 is the end-of-file character itself, which must sit at index Last - First; the rest is
  // the padding that has to follow it.
  s.append(1 + ALI::Util::Text_Padding, '\x1A');
  return s;
}

// The CRC of a byte sequence, computed bit by bit (start all ones, no final
// inversion).
Checksum_Word Crc_Of(std::string_view bytes) {
  // Works without Checksum_Table, so a wrong table entry shows up as a difference. An empty
  // sequence gives all ones, the value a scan starts with.
  uint32_t c = 0xFFFF'FFFF;
  for (unsigned char b : bytes) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB8'8320u ^ (c >> 1) : c >> 1;
  }
  return c;
}

// The bytes of a literal, embedded NULs included.
template <size_t N>
std::string B(const char (&s)[N]) {
  // N counts the NUL that the compiler adds, so N - 1 drops that one and keeps those written out:
  // B("1000\0") has N = 6 and gives five bytes. Building the string from a plain pointer would
  // stop at the first NUL and lose the zero byte that ends an integer literal.
  return std::string(s, N - 1);
}

// A token as the tests compare it. Position is counted from the start of the text, since Tokens
// takes off the location at which the text was placed.
struct Token {
  Token_Kind Kind;
  Source_Ptr Position;
  bool operator==(const Token&) const = default;
};
// GoogleTest finds this by argument-dependent lookup and uses it in failure messages, so that a
// wrong token shows as its kind and position and not as raw bytes.
void PrintTo(const Token& t, std::ostream* os) { *os << Token_Image(t.Kind) << "@" << t.Position; }

// Puts the shared state back before a test and offers three ways in: Start for stepping by hand,
// Tokens for the whole token list, Checksum for the final CRC. They share one buffer, so starting
// another scan ends the use of the one before it.
class ChecksumScannerTest : public ::testing::Test {
 protected:
  // Libinfo_Units::Initialize also puts the scanner's modes back to their starting values, so a
  // mode that one test leaves on does not reach the next.
  void SetUp() override {
    Core_Units::Initialize();
    Source_Units::Initialize();
    Tree_Messages::Initialize();
    Libinfo_Units::Initialize();
  }
  void TearDown() override {
    Sinput::Clear_Source_Files();
    Opt::Initialize();
  }

  // Starts a scan of the text (placed at location 100).
  void Start(std::string_view text) {
    // Held in the member because the scanner is given a pointer and reads through it in later
    // Scan_Token calls; a local string would be gone by then.
    Text = Padded(text);
    // A start other than zero makes a mix-up of locations and buffer indexes visible. Last is the
    // location of the end-of-file character: for "x" it is 101.
    ALI::Util::Start_Scanning_Text(Text.data(), 100, 100 + static_cast<Source_Ptr>(text.size()));
  }

  // The tokens up to the end of the text, without TOK_EOF itself. An empty result therefore means
  // that the text holds no token at all.
  std::vector<Token> Tokens(std::string_view text) {
    Start(text);
    std::vector<Token> result;
    for (;;) {
      ALI::Util::Scan_Token();
      if (Current_Token == TOK_EOF) return result;
      result.push_back({Current_Token, Token_Position - 100});
    }
  }

  // Replaces Text, so a scan begun with Start cannot be carried on after this call. The text is
  // placed at location 0 here; the checksum does not depend on the location.
  Checksum_Word Checksum(std::string_view text) {
    Text = Padded(text);
    return ALI::Util::Compute_Text_Checksum(Text.data(), 0, static_cast<Source_Ptr>(text.size()));
  }

  // The padded buffer of the scan in progress.
  std::string Text;
};

// Each text adds exactly the bytes given.
TEST_F(ChecksumScannerTest, BytesAddedByToken) {
  struct Case {
    std::string Text;
    std::string Bytes;
  };
  // An identifier or reserved word is followed by byte 5, an integer literal by 0 and a real one
  // by 1, which keeps neighbouring tokens apart. So "1.2.3" adds 1.2 and 1, then .3 and 0, because
  // a literal that begins with a point counts as an integer. Square brackets and braces add
  // nothing, a based literal whose closing mark differs from its opening one leaves that mark out,
  // and a 16#1A# before Last is passed over without ending the text.
  const Case cases[] = {
      {"X;\n", B("x\5;")},
      {"Begin begin BEGIN", B("begin\5begin\5begin\5")},
      {"_x", B("x\5")},
      {"a__b", B("a__b\5")},
      {"a___b", B("a___b\5")},
      {"1_000", B("1000\0")},
      {"16#F_F#", B("16#f_f#\0")},
      {"16#ff#", B("16#ff#\0")},
      {"1E5 1e+5 2.5E-3", B("1e5\0"
                            "1e+5\0"
                            "2.5e-3\1")},
      // A second point ends a decimal literal; a based one takes it in.
      {"1.2.3", B("1.2\1.3\0")},
      {"1.2.3E1", B("1.2\1.3e1\0")},
      {"16#1.2.3#", B("16#1.2.3#\1")},
      {"1E2147483648 2.0E-99999999999", B("1e2147483648\0"
                                          "2.0e-99999999999\1")},
      {"2:1010:", B("2:1010:\0")},
      {"2#1010:", B("2#1010\0")},
      {".5", B(".5\0")},
      {"A(1)", B("a\5(1\0)")},
      {"A[1]", B("a\5"
                 "1\0")},
      {"{x}", B("x\5")},
      {"=> = > == ->", B("=>==")},
      {"/=,/ =,<=,<>,<<,<,>=,>>,>,:=,:-,:,..", B("/=,/,<=,<>,<<,<,>=,>>,>,:=,:,:,..")},
      {"< >", B("<")},
      {"** * & && | || ! != + , ;", B("***&&||!!+,;")},
      {":--x\n", B(":")},
      {"\"A\" ('A') A", B("\"A\"('A')a\5")},
      {"\"a\"\"b\" %a\"b%", B("\"a\"\"b\"%ab%")},
      {"('''", B("('''")},
      {"-- comment only\n  \t\n", B("")},
      {"#if X then\n#else\nY", B("y\5")},
      {"#foo ?^~\\`$", B("foo\5")},
      {"x\x01\x1A y", B("x\5y\5")},
      {"@", B("@")},
      {"1abc 12abc", B("1abc\5"
                       "12\0"
                       "abc\5")},
      {"\xC9t\xE9", B("\xC9t\xE9\5")},
      {"\xD7", B("")},
  };
  for (const Case& c : cases) {
    // Some cases post errors ("@" does), and a serious error changes how later exponents are
    // evaluated, so a case starts with no messages.
    Tree_Messages::Initialize();
    EXPECT_EQ(Checksum(c.Text), Crc_Of(c.Bytes)) << c.Text;
  }
}

TEST_F(ChecksumScannerTest, ExampleValueAndWhatKeepsIt) {
  // A fixed number, not Crc_Of, so that an error common to the scanner and the reference CRC would
  // still be noticed.
  EXPECT_EQ(Checksum("X;\n"), 0x9620'0264u);
  for (const char* same : {"x;\n", "X ;\n", "X; -- note\n", "  X\n;", "X;"})
    EXPECT_EQ(Checksum(same), 0x9620'0264u) << same;
  EXPECT_EQ(Checksum(""), 0xFFFF'FFFFu);
  // Nothing significant leaves the start value as it is, which is also the value of No_Checksum. A
  // source of comments alone therefore cannot be told from one that failed to load by its
  // checksum.
  EXPECT_EQ(Checksum("   \n-- x\n\r\n"), 0xFFFF'FFFFu);
  EXPECT_EQ(Checksum("1_000"), Checksum("1000"));
  // Underscores are dropped from decimal literals but kept in based ones, where they are folded in
  // like the digits. Letter case is folded in both.
  EXPECT_NE(Checksum("16#F_F#"), Checksum("16#FF#"));
  EXPECT_EQ(Checksum("16#ff#"), Checksum("16#FF#"));
  EXPECT_EQ(Checksum("1E5"), Checksum("1e5"));
  // Both texts give parenthesis tokens under the default language version, but the square brackets
  // add no bytes. Likewise "= >" is one arrow token that adds just "=", while "=>" adds both
  // characters.
  EXPECT_NE(Checksum("A(1)"), Checksum("A[1]"));
  EXPECT_NE(Checksum("=>"), Checksum("= >"));
}

TEST_F(ChecksumScannerTest, TokenKindsAndPositions) {
  struct Case {
    std::string Text;
    std::vector<Token> Expected;
  };
  // An apostrophe depends on the token before it: after an identifier, "range" or "all" it stands
  // alone, after a left parenthesis it opens a literal, which becomes a string literal when it
  // holds more than one character. A string is an operator symbol when its text names an operator
  // in either letter case. In "1..5" the number must stop before the first point, so the two
  // points stay together at offset 1.
  const Case cases[] = {
      {"1..5", {{TOK_INTEGER_LITERAL, 0}, {TOK_DOT_DOT, 1}, {TOK_INTEGER_LITERAL, 3}}},
      {"A'B", {{TOK_IDENTIFIER, 0}, {TOK_APOSTROPHE, 1}, {TOK_IDENTIFIER, 2}}},
      {"('x')", {{TOK_LEFT_PAREN, 0}, {TOK_CHAR_LITERAL, 1}, {TOK_RIGHT_PAREN, 4}}},
      {"('ab')", {{TOK_LEFT_PAREN, 0}, {TOK_STRING_LITERAL, 1}, {TOK_RIGHT_PAREN, 5}}},
      {"range'x", {{TOK_RANGE, 0}, {TOK_APOSTROPHE, 5}, {TOK_IDENTIFIER, 6}}},
      {"all'Access", {{TOK_ALL, 0}, {TOK_APOSTROPHE, 3}, {TOK_ACCESS, 4}}},
      {"\"+\" \"and\" \"ab\"",
       {{TOK_OPERATOR_SYMBOL, 0}, {TOK_OPERATOR_SYMBOL, 4}, {TOK_STRING_LITERAL, 10}}},
      {"\"And\"", {{TOK_OPERATOR_SYMBOL, 0}}},
      {"x := .5;",
       {{TOK_IDENTIFIER, 0}, {TOK_COLON_EQUAL, 2}, {TOK_INTEGER_LITERAL, 6}, {TOK_SEMICOLON, 7}}},
      {"a\t-- c\n  b", {{TOK_IDENTIFIER, 0}, {TOK_IDENTIFIER, 9}}},
      {"[x] {y}",
       {{TOK_LEFT_PAREN, 0},
        {TOK_IDENTIFIER, 1},
        {TOK_RIGHT_PAREN, 2},
        {TOK_LEFT_PAREN, 4},
        {TOK_IDENTIFIER, 5},
        {TOK_RIGHT_PAREN, 6}}},
      {"=>-> = >", {{TOK_ARROW, 0}, {TOK_ARROW, 2}, {TOK_ARROW, 5}}},
      {"!x", {{TOK_VERTICAL_BAR, 0}, {TOK_IDENTIFIER, 1}}},
      {"procedure P is", {{TOK_PROCEDURE, 0}, {TOK_IDENTIFIER, 10}, {TOK_IS, 12}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Tokens(c.Text), c.Expected) << c.Text;
}

TEST_F(ChecksumScannerTest, BracketsAboveAda2012) {
  // Set before the scan is started, because starting it builds the character tables from the
  // options in force. Under the default version the same text gives parenthesis tokens.
  Opt::Language_Version_In_Force = Opt::Ada_2022;
  EXPECT_EQ(
      Tokens("[x]"),
      (std::vector<Token>{{TOK_LEFT_BRACKET, 0}, {TOK_IDENTIFIER, 1}, {TOK_RIGHT_BRACKET, 2}}));
  EXPECT_EQ(Tokens("x'y"),
            (std::vector<Token>{{TOK_IDENTIFIER, 0}, {TOK_APOSTROPHE, 1}, {TOK_IDENTIFIER, 2}}));
}

TEST_F(ChecksumScannerTest, TokenNamesAndLineState) {
  Start("Abc('Z') \"<=\" begin\n   \t x");
  ALI::Util::Scan_Token();
  EXPECT_EQ(Namet::Name_Text(Token_Name_Ref), "abc");
  ALI::Util::Scan_Token();
  // Token_Name_Ref tells three cases apart: a real name for identifiers, character literals and
  // operator symbols, Error_Name for a delimiter such as this parenthesis, and No_Name for a
  // reserved word, as checked for "begin" below.
  EXPECT_EQ(Token_Name_Ref, Types::Error_Name);
  ALI::Util::Scan_Token();
  EXPECT_EQ(Current_Token, TOK_CHAR_LITERAL);
  EXPECT_EQ(Char_Literal_Code, Types::Character_Code{'Z'});
  // The name carries the code of the character in hexadecimal, 5a for 'Z'.
  EXPECT_EQ(Namet::Name_Text(Token_Name_Ref), "QU5a");
  ALI::Util::Scan_Token();
  // Passes the right parenthesis; the call after it reaches the operator symbol.
  ALI::Util::Scan_Token();
  EXPECT_EQ(Current_Token, TOK_OPERATOR_SYMBOL);
  EXPECT_EQ(Namet::Name_Text(Token_Name_Ref), "Ole");
  EXPECT_EQ(Stringt::String_To_Text(String_Literal_Value), "<=");
  ALI::Util::Scan_Token();
  EXPECT_EQ(Current_Token, TOK_BEGIN);
  EXPECT_EQ(Token_Name_Ref, Types::No_Name);
  ALI::Util::Scan_Token();
  EXPECT_EQ(Current_Token, TOK_IDENTIFIER);
  // The line feed is at offset 19, so the second line starts at 20. Token_Column counts from zero:
  // three blanks reach column 3, the tab moves on to 8 and the last blank to 9, where x stands at
  // offset 25.
  EXPECT_EQ(Line_Position, 100 + 20);
  EXPECT_EQ(Token_Column, 9);
  EXPECT_EQ(First_Nonblank_Position, 100 + 25);
  EXPECT_EQ(Previous_Token, TOK_BEGIN);
  EXPECT_EQ(Previous_Token_Position, 100 + 14);
}

TEST_F(ChecksumScannerTest, EndOfFileRepeats) {
  Start("x");
  ALI::Util::Scan_Token();
  ALI::Util::Scan_Token();
  ASSERT_EQ(Current_Token, TOK_EOF);
  // The scan stops on the end-of-file character and does not step over it, which is what lets
  // further calls return TOK_EOF without reading into the padding or adding to the checksum.
  EXPECT_EQ(Scan_Position, 101);
  Checksum_Word c = Running_Checksum;
  for (int i = 0; i < 3; ++i) {
    ALI::Util::Scan_Token();
    EXPECT_EQ(Current_Token, TOK_EOF);
    EXPECT_EQ(Running_Checksum, c);
  }
  EXPECT_EQ(c, Crc_Of("x\5"));
}

TEST_F(ChecksumScannerTest, UnclosedStringIsCutBack) {
  Start("Put (\"abc);\nX");
  std::vector<Token_Kind> kinds;
  for (ALI::Util::Scan_Token(); Current_Token != TOK_EOF; ALI::Util::Scan_Token()) {
    kinds.push_back(Current_Token);
    if (Current_Token == TOK_STRING_LITERAL) {
      EXPECT_EQ(Stringt::String_To_Text(String_Literal_Value), "abc");
    }
  }
  EXPECT_EQ(kinds, (std::vector<Token_Kind>{TOK_IDENTIFIER, TOK_LEFT_PAREN, TOK_STRING_LITERAL,
                                            TOK_RIGHT_PAREN, TOK_SEMICOLON, TOK_IDENTIFIER}));
  // The unclosed string is folded in up to and including the line feed before it is cut back to
  // "abc". The scan then resumes at the parenthesis, so ");" is added a second time, now as tokens
  // of its own. The checksum of such a text depends on this double count.
  EXPECT_EQ(Running_Checksum, Crc_Of("put\5(\"abc);\n);x\5"));

  struct Case {
    std::string Text;
    std::string Value;
  };
  // The cut drops trailing blanks and the punctuation that probably followed the string: an
  // ampersand, a stray apostrophe, or everything from the first comma on in a list ended by a
  // semicolon. A string that runs into the end of the text, or has no characters, must work too.
  for (const Case& c : {Case{"\"ab & \n", "ab"}, Case{"\"a, b, c;\n", "a"}, Case{"\"ab'\n", "ab"},
                        Case{"\"x", "x"}, Case{"\"\n", ""}, Case{"'ab\n", "ab"}}) {
    Start(c.Text);
    ALI::Util::Scan_Token();
    EXPECT_EQ(Current_Token, TOK_STRING_LITERAL) << c.Text;
    EXPECT_EQ(Stringt::String_To_Text(String_Literal_Value), c.Value) << c.Text;
  }
}

TEST_F(ChecksumScannerTest, NumericLiteralValues) {
  struct Case {
    std::string Text;
    bool Is_Real;
    std::string Mantissa;
    int32_t Base;
    int32_t Scale;
    std::string Value;  // integers: "" when not computed
  };
  // Digits after the point lower Scale and the exponent is added: 12.25e-1 has two of them, so
  // Scale is -2 - 1 = -3. In 16#F.8# the mantissa is 15 * 16 + 8 = 248. For 2#1010#E2 the value is
  // 10 * 2 ** 2 = 40. A negative exponent on an integer is taken without its sign, and base 1 is
  // replaced by 16. Exponents too large are held within limits: Scale does not go below
  // -2147483647, so negating it still fits in 32 bits.
  const Case cases[] = {
      {"123", false, "123", 10, 0, "123"},
      {"1_000", false, "1000", 10, 0, "1000"},
      {"16#FF#", false, "255", 16, -2, "255"},
      {"2#1010#E2", false, "10", 2, -4, "40"},
      {"1E3", false, "1", 10, 0, "1000"},
      {"1E-3", false, "1", 10, 0, "1000"},
      {"1#7#", false, "7", 16, -1, "7"},
      {"99999999999999999999999", false, "99999999999999999999999", 10, 0,
       "99999999999999999999999"},
      {"2E30", false, "2", 10, 0, "2000000000000000000000000000000"},
      {"1E799999", false, "1", 10, 0, ""},
      {"1.5", true, "15", 10, -1, ""},
      {"1.5E2", true, "15", 10, 1, ""},
      {"12.25e-1", true, "1225", 10, -3, ""},
      {"16#F.8#", true, "248", 16, -1, ""},
      {"3.", true, "3", 10, 0, ""},
      {"1.0E-2147483647", true, "10", 10, -2'147'483'647, ""},
      {"1.0E99999999999", true, "10", 10, 2'147'483'646, ""},
  };
  for (const Case& c : cases) {
    Start(c.Text);
    ALI::Util::Scan_Token();
    EXPECT_EQ(Current_Token, c.Is_Real ? TOK_REAL_LITERAL : TOK_INTEGER_LITERAL) << c.Text;
    ALI::Util::Numeric_Literal_Parts parts = ALI::Util::Last_Numeric_Literal();
    EXPECT_EQ(parts.Mantissa, c.Mantissa) << c.Text;
    EXPECT_EQ(parts.Base, c.Base) << c.Text;
    // Scale has a meaning for real literals alone, so it is compared just there.
    if (c.Is_Real) {
      EXPECT_EQ(parts.Scale, c.Scale) << c.Text;
      EXPECT_EQ(Uintp::Uint_Image(Urealp::Numerator_Of(Real_Literal_Value), Uintp::Decimal),
                c.Mantissa)
          << c.Text;
      // The real value is kept as a numerator over a power of the base, so the denominator is the
      // negated Scale: 1.5 is 15 with denominator 1, and 1.5E2 is 15 with denominator -1.
      EXPECT_EQ(Uintp::Uint_Image(Urealp::Denominator_Of(Real_Literal_Value), Uintp::Decimal),
                std::to_string(-c.Scale))
          << c.Text;
      EXPECT_EQ(Urealp::Base_Of(Real_Literal_Value), c.Base) << c.Text;
    } else {
      EXPECT_EQ(parts.Value_Computed, !c.Value.empty()) << c.Text;
      EXPECT_EQ(parts.Value, c.Value) << c.Text;
      if (c.Value.empty()) {
        EXPECT_EQ(Int_Literal_Value, Types::No_Uint) << c.Text;
      } else {
        EXPECT_EQ(Uintp::Uint_Image(Int_Literal_Value, Uintp::Decimal), c.Value) << c.Text;
      }
    }
  }
  // The second literal checks that the flag is cleared again and does not stay set from the first.
  Start("2:10: 16#1#");
  ALI::Util::Scan_Token();
  EXPECT_TRUE(Based_Literal_Uses_Colon);
  ALI::Util::Scan_Token();
  EXPECT_FALSE(Based_Literal_Uses_Colon);
}

TEST_F(ChecksumScannerTest, TargetNamePostsTheAda2022Error) {
  Start("X := @ + 1E2;");
  while (Current_Token != TOK_EOF) ALI::Util::Scan_Token();
  // The message and its continuation, both stored in the shared table and
  // both counted as serious errors; the operating mode stays.
  ASSERT_EQ(Erroutc::Last_Error_Entry(), 2);
  EXPECT_EQ(Erroutc::Message_Text(1), "target name is an Ada 2022 feature");
  EXPECT_EQ(Erroutc::Message_Text(2), "unit must be compiled with -vorn2022 switch");
  // The message points at the "@" itself: offset 5 in a text placed at location 100.
  EXPECT_EQ(Erroutc::Error[1].Sptr.Ptr, 105);
  EXPECT_TRUE(Erroutc::Error[2].Msg_Cont);
  EXPECT_EQ(Tree_Messages::Serious_Error_Count, 2);
  EXPECT_EQ(Opt::Front_End_Mode, Opt::Generate_Code);
  // After a serious error an exponent leaves the value uncomputed.
  EXPECT_FALSE(ALI::Util::Last_Numeric_Literal().Value_Computed);
  // Inside comments, strings and character literals nothing is posted.
  Tree_Messages::Initialize();
  Start("-- @\n\"@\" ('@')");
  while (Current_Token != TOK_EOF) ALI::Util::Scan_Token();
  EXPECT_EQ(Erroutc::Last_Error_Entry(), 0);
}

TEST_F(ChecksumScannerTest, WideCharactersInBrackets) {
  struct Case {
    std::string Text;
    std::string Bytes;
    std::string Name;  // of the first token, when an identifier
  };
  // A code up to 16#FF# adds one byte, a larger one two bytes, high byte first. 16#C9# is folded
  // in as it stands although the name takes the small letter e9, whereas 16#03B1# is turned into
  // the capital 16#0391# for both. A character such as 16#200B# adds nothing and does not split
  // the identifier, 16#3000# ends it like a blank, and a repeated 16#203F# counts twice in the
  // checksum but once in the name. An unfinished sequence adds nothing.
  const Case cases[] = {
      {"a[\"E9\"]b",
       "a\xE9"
       "b\5",
       "aUe9b"},
      {"A[\"00C9\"]", "a\xC9\5", "aUe9"},
      {"[\"03B1\"]x", B("\x03\x91x\5"), "W0391x"},
      {"a[\"00AA\"]b", "ab\5", "ab"},
      {"a[\"200B\"]b", "ab\5", "ab"},
      {"a[\"3000\"]b",
       "a\5"
       "b\5",
       "a"},
      {"a[\"0301\"]", B("a\x03\x01\5"), "aW0301"},
      {"a[\"203F\"][\"203F\"]", B("a\x20\x3F\x20\x3F\5"), "aW203f"},
      {"x[\"1F600\"", B("x\5"), "x"},
      {"\"[\"0100\"]\"", B("\"\x01\x00\""), ""},
      {"'[\"0100\"]'", B("'\x01\x00'"), ""},
      {"[\"2028\"]x", "x\5", "x"},
      {"-- [\"2028\"]x", "", ""},
      {"[\"20\"]x", "x\5", "x"},
      {"1[\"200B\"]", "1\5", "1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Checksum(c.Text), Crc_Of(c.Bytes)) << c.Text;
    // An empty Name means that the first token is not an identifier, or that there is no token to
    // look at.
    if (!c.Name.empty()) {
      Start(c.Text);
      ALI::Util::Scan_Token();
      EXPECT_EQ(Namet::Name_Text(Token_Name_Ref), c.Name) << c.Text;
    }
  }
  Start("\"[\"0100\"][\"10000\"]\"");
  ALI::Util::Scan_Token();
  EXPECT_TRUE(Wide_Character_Found);
  Start("\"[\"010000\"]\"");
  ALI::Util::Scan_Token();
  EXPECT_TRUE(Wide_Wide_Character_Found);
  // The flag was true after the string before, so this also shows that it does not carry over from
  // one scan to the next.
  EXPECT_FALSE(Wide_Character_Found);
  EXPECT_EQ(Stringt::String_Char_At(String_Literal_Value, 1), 0x10000u);
}

TEST_F(ChecksumScannerTest, LongLines) {
  std::string ok = std::string(4'095, ' ') + "x\n";
  EXPECT_EQ(Checksum(ok), Crc_Of("x\5"));
  // Beyond 4,096 columns yet within the limit of 32,766, so the line must be accepted.
  std::string measured_ok = std::string(20'000, ' ') + "x\n";
  EXPECT_EQ(Checksum(measured_ok), Crc_Of("x\5"));
  std::string too_long = std::string(40'000, ' ') + "x\n";
  try {
    Checksum(too_long);
    FAIL() << "no exception";
  } catch (const Types::Ada_Exception& e) {
    EXPECT_STREQ(e.Name, Types::Unrecoverable_Error);
  }
  // Width is measured in columns, not bytes: 4,100 tabs of 8 columns pass the limit although the
  // line has just 4,100 bytes.
  std::string tabs(4'100, '\t');  // column 32,801 at the line end
  EXPECT_THROW(Checksum(tabs + "\n"), Types::Ada_Exception);
  EXPECT_THROW(Checksum(tabs), Types::Ada_Exception);  // the last line too
  std::string wide;
  for (int i = 0; i < 3'000; ++i) wide += "\"[\"0100\"]\"";  // 30,000 characters
  EXPECT_NO_THROW(Checksum(wide + "\n"));
}

TEST_F(ChecksumScannerTest, ChecksumOfAFile) {
  Test_Support::Temp_Dir dir("vorn-checksum");
  auto write = [&](const std::string& name, const std::string& text) {
    return Test_Support::Write_File(dir / name, text);
  };
  std::string a = write("a.adb", "procedure A is\nbegin\n   null;\nend A;\n");
  std::string b = write("b.adb", "--  A comment\nprocedure A is begin null; -- nothing\nend A;");
  std::string c = write("c.adb", "procedure A is\nbegin\n   null;\nend B;\n");
  Checksum_Word ca = ALI::Util::Compute_Source_Checksum(a);
  // Rules out that the equality below holds because both files failed to load.
  EXPECT_NE(ca, ALI::Util::No_Checksum);
  EXPECT_EQ(ca, ALI::Util::Compute_Source_Checksum(b));
  EXPECT_NE(ca, ALI::Util::Compute_Source_Checksum(c));
  EXPECT_EQ(ca, Crc_Of("procedure\5a\5is\5begin\5null\5;end\5a\5;"));
  EXPECT_EQ(Sinput::Source_Count(), 3);  // the sources stay loaded
  // Source 2 is the second file loaded, b.adb. Scanning a loaded source again gives the same value
  // as the first time.
  EXPECT_EQ(ALI::Util::Compute_Source_Checksum(Types::Source_Index{2}), ca);
  // A missing file, a directory and an empty path are reported by the return value and not by an
  // exception.
  EXPECT_EQ(ALI::Util::Compute_Source_Checksum(dir / "missing.adb"), ALI::Util::No_Checksum);
  EXPECT_EQ(ALI::Util::Compute_Source_Checksum(dir.Path()), ALI::Util::No_Checksum);
  EXPECT_EQ(ALI::Util::Compute_Source_Checksum(""), ALI::Util::No_Checksum);
}

// Scanning a loaded source records its line table as the line ends pass,
// so that token positions come back as lines and columns.
TEST_F(ChecksumScannerTest, ScanningASourceRecordsItsLines) {
  Test_Support::Temp_Dir dir("vorn-checksum");
  std::string path = Test_Support::Write_File(dir / "p.adb", "package P is\r\n\tX : T;\x0C\n  Y\n");
  Types::Source_Index s = Sinput::C::Load_File(path);
  ASSERT_EQ(s, 1);
  // Before the scan just the first line is known; the others are recorded as their line ends are
  // passed.
  EXPECT_EQ(Sinput::Line_Count_Of(s), 1);
  ALI::Util::Start_Scanning_Source(s);
  EXPECT_EQ(Sinput::Scanned_Source, s);
  std::vector<std::string> places;
  for (ALI::Util::Scan_Token(); Current_Token != TOK_EOF; ALI::Util::Scan_Token())
    places.push_back(std::to_string(Sinput::Line_Of_Location(Token_Position)) + ":" +
                     std::to_string(Sinput::Column_Of_Location(Token_Position)));
  EXPECT_EQ(places,
            (std::vector<std::string>{"1:1", "1:9", "1:11", "2:9", "2:11", "2:13", "2:14", "3:3"}));
  EXPECT_EQ(Sinput::Line_Count_Of(s), 3);  // FF ends no line; the last LF adds none
  EXPECT_EQ(Running_Checksum, Crc_Of("package\5p\5is\5x\5:t\5;y\5"));
}

TEST_F(ChecksumScannerTest, OptionalModes) {
  ALI::Util::Set_Special_Character('#');
  ALI::Util::Set_End_Of_Line_As_Token(true);
  ALI::Util::Comments_As_Tokens = true;
  // With '#' set as special it is a token of its own and no longer starts a skipped line. A
  // comment token covers the two hyphens alone, so the scan goes on inside the comment and finds c
  // at offset 6. The modes stay in force across scans, so they are set before Tokens starts one.
  EXPECT_EQ(Tokens("#x\n-- c"), (std::vector<Token>{{TOK_SPECIAL, 0},
                                                    {TOK_IDENTIFIER, 1},
                                                    {TOK_END_OF_LINE, 2},
                                                    {TOK_COMMENT, 3},
                                                    {TOK_IDENTIFIER, 6}}));
  EXPECT_EQ(ALI::Util::Last_Special_Character, '#');
  // VT and FF end lines of their own; CR LF is one line end.
  EXPECT_EQ(Tokens("a\vb\fc\r\n"), (std::vector<Token>{{TOK_IDENTIFIER, 0},
                                                       {TOK_END_OF_LINE, 1},
                                                       {TOK_IDENTIFIER, 2},
                                                       {TOK_END_OF_LINE, 3},
                                                       {TOK_IDENTIFIER, 4},
                                                       {TOK_END_OF_LINE, 5}}));
  // Affects the special characters alone; line ends remain tokens until that mode is switched off
  // as well.
  ALI::Util::Reset_Special_Characters();
  EXPECT_EQ(Tokens("$"), std::vector<Token>{});
  ALI::Util::Set_End_Of_Line_As_Token(false);
  EXPECT_EQ(Tokens("a\vb"), (std::vector<Token>{{TOK_IDENTIFIER, 0}, {TOK_IDENTIFIER, 2}}));
}

TEST_F(ChecksumScannerTest, FurtherPointsCanBePassedOver) {
  const std::string text = "X := 1.2.3 + 1.2..3 + 1.2.;";
  const Checksum_Word checksum = Checksum(text);
  ALI::Util::Further_Points_Ignored = true;
  // A point is passed over just when a digit follows it. In "1.2..3" and "1.2." the literal
  // therefore still ends after 1.2, leaving ".." and "." as tokens.
  EXPECT_EQ(Tokens("1.2_5.3.4e1 1.2..3 1.2."), (std::vector<Token>{{TOK_REAL_LITERAL, 0},
                                                                   {TOK_REAL_LITERAL, 12},
                                                                   {TOK_DOT_DOT, 15},
                                                                   {TOK_INTEGER_LITERAL, 17},
                                                                   {TOK_REAL_LITERAL, 19},
                                                                   {TOK_DOT, 22}}));
  Start("1.2_5.3.4e1");
  ALI::Util::Scan_Token();
  ALI::Util::Numeric_Literal_Parts parts = ALI::Util::Last_Numeric_Literal();
  // The digits after the first point are 2, 5, 3 and 4, so Scale is -4 plus the exponent 1.
  EXPECT_EQ(parts.Mantissa, "12534");
  EXPECT_EQ(parts.Scale, -3);
  // The checksum scan itself starts with the mode off.
  Libinfo_Units::Initialize();
  EXPECT_FALSE(ALI::Util::Further_Points_Ignored);
  EXPECT_EQ(Checksum(text), checksum);
  // The tokens differ but the bytes do not: "1.2.3" gives 1.2 and the literal .3, the spaced form
  // gives 1.2, a point and 3, and both add the same characters and end marks.
  EXPECT_EQ(Checksum(text), Checksum("X := 1.2 . 3 + 1.2 .. 3 + 1.2 . ;"));
}

TEST_F(ChecksumScannerTest, LineWidthCheckCanBeLeftToTheCaller) {
  const std::string line(40'000, 'a');
  EXPECT_THROW(Checksum(line + "\n"), Types::Ada_Exception);
  ALI::Util::Line_Width_Checked = false;
  EXPECT_EQ(Tokens(line + "\n").size(), 1u);
  // A global that outlives this scan, so it is switched back on here.
  ALI::Util::Line_Width_Checked = true;
}

// The fast path of a whole text's checksum (the bytes kept and folded in
// eight at a time, identifiers met again taken from the scan's memory)
// against the general path it stands for (the plain path): the same
// checksum, or the same failure, on every text given.
class ChecksumFastPathTest : public ChecksumScannerTest {
 protected:
  // The checksum by one path, or the name of what it raised.
  std::string Outcome(std::string_view text, bool plain) {
    Debug::Store_Debug_Flag('P', plain);
    // Both paths must start alike: messages left by the first run could change how the second
    // evaluates exponents. The string tables are marked here and released after the scan, also
    // when it raised, so the strings of many texts do not pile up.
    Tree_Messages::Initialize();
    Stringt::Mark_String_Tables();
    std::string result;
    try {
      char hex[16];
      std::snprintf(hex, sizeof hex, "%08x", Checksum(text));
      result = hex;
    } catch (const Types::Ada_Exception& e) {
      result = std::string("raised ") + e.Name;
    }
    Stringt::Release_String_Tables();
    Debug::Store_Debug_Flag('P', false);
    return result;
  }

  // Also holds when both paths fail, provided that they raise the same exception.
  void Expect_Same(std::string_view text, const std::string& what) {
    EXPECT_EQ(Outcome(text, false), Outcome(text, true)) << what;
  }
};

TEST_F(ChecksumFastPathTest, SameOnTheFuzzCorpusAndTheTreesSources) {
  std::vector<std::filesystem::path> files;
  const std::filesystem::path root = VORN_SOURCE_DIR;
  for (const auto& e : std::filesystem::directory_iterator(root / "libinfo/fuzz/seeds"))
    files.push_back(e.path());
  for (const char* dir : {"tests", "standin", "samples", "tools", "bind/testdata"})
    for (const auto& e : std::filesystem::recursive_directory_iterator(root / dir)) {
      const std::string ext = e.path().extension().string();
      if (e.is_regular_file() && (ext == ".ads" || ext == ".adb" || ext == ".ada"))
        files.push_back(e.path());
    }
  // Guards against passing without having compared anything, should the folders be nearly empty.
  EXPECT_GT(files.size(), 50u);
  for (const auto& f : files) Expect_Same(Test_Support::Read_File(f.string()), f.string());
}

// A loaded source's checksum by either path, and the line table its scan
// records: every line end of every kind, blank and tabbed indentation,
// comments, and a line too long for the fast loop's line feeds.
TEST_F(ChecksumFastPathTest, SourcesRecordTheSameLines) {
  Test_Support::Temp_Dir dir("vorn-checksum");
  const std::string text =
      "package P is\n   X : T;\r\n\tY : U;\n\n  -- note\n\x0C\n\rZ;\v\n  \t W\n" +
      std::string(5'000, 'q') + "\nend P;\n";
  std::vector<std::string> outcomes;
  for (bool plain : {false, true}) {
    const std::string path =
        Test_Support::Write_File(dir / (plain ? "plain.adb" : "fast.adb"), text);
    // Each path loads and scans its own copy, so the line table compared is recorded by that path
    // alone.
    Types::Source_Index s = Sinput::C::Load_File(path);
    Debug::Store_Debug_Flag('P', plain);
    const Checksum_Word sum = ALI::Util::Compute_Source_Checksum(s);
    Debug::Store_Debug_Flag('P', false);
    std::string outcome =
        std::to_string(sum) + " lines " + std::to_string(Sinput::Line_Count_Of(s));
    // Offsets within the source are compared, not locations, because the two copies lie at
    // different locations.
    for (int32_t line = 1; line <= Sinput::Line_Count_Of(s); ++line)
      outcome +=
          " " + std::to_string(Sinput::Offset_In_Source(Sinput::Line_Start_Location(line, s)));
    outcomes.push_back(outcome);
  }
  EXPECT_EQ(outcomes[0], outcomes[1]);
}

// Many bytes folded in at once give what as many steps give, at every
// length (below, at and past the sixteen- and sixty-four-byte blocks), from
// every alignment and running value, by the multiplying fold and by the
// table slices (the plain path).
TEST_F(ChecksumFastPathTest, BlocksOfBytesFoldAsTheirSteps) {
  // The fixed seed gives the same bytes and start values on each run.
  std::mt19937 random(45);
  std::vector<unsigned char> bytes(70'000);
  for (unsigned char& b : bytes) b = static_cast<unsigned char>(random());
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 260; ++n) lengths.push_back(n);
  // The longest run, 69,990 bytes from offset 7, ends at 69,997 and stays within the 70,000 bytes
  // made above.
  for (size_t n : {1'000u, 4'096u, 65'535u, 65'536u, 69'990u}) lengths.push_back(n);
  for (bool plain : {false, true}) {
    Debug::Store_Debug_Flag('P', plain);
    for (size_t n : lengths)
      for (size_t from : {size_t{0}, size_t{1}, size_t{7}}) {
        const Checksum_Word start = static_cast<Checksum_Word>(random());
        Checksum_Word steps = start;
        for (size_t i = 0; i < n; ++i) steps = ALI::Util::Checksum_Step(steps, bytes[from + i]);
        ASSERT_EQ(ALI::Util::Checksum_Of_Bytes(start, bytes.data() + from, n), steps)
            << n << " bytes from " << from << (plain ? " (plain)" : "");
      }
  }
  Debug::Store_Debug_Flag('P', false);
}

// The fast path's memories of the names met last from one scan to the
// next, but not past a reset of the name table: each scan leaves the names
// of its identifiers entered, as the general scan does.
TEST_F(ChecksumFastPathTest, NamesMetAreEnteredAgainAfterTheNameTableIsReset) {
  const std::string text = "Alpha_Beta_Gamma_Delta := Short_Name + Other;\n";
  // The first round meets the names for the first time, the second finds them in the scan's
  // memory, and the third follows a reset of the name table, when remembered names would no longer
  // be valid.
  for (int round = 0; round < 3; ++round) {
    if (round == 2) {
      Core_Units::Initialize();
      Source_Units::Initialize();
      Tree_Messages::Initialize();
      Libinfo_Units::Initialize();
    }
    const std::string fast = Outcome(text, false);
    // Taken after the fast scan and before the plain one, which would enter the names itself. The
    // lookups below must not raise the count: a name that the fast scan had failed to enter would
    // be added by them.
    const int32_t count = Namet::Name_Count();
    for (const char* name : {"alpha_beta_gamma_delta", "short_name", "other"})
      Namet::Find_Name_For_Text(name);
    EXPECT_EQ(Namet::Name_Count(), count) << "round " << round;
    EXPECT_EQ(fast, Outcome(text, true)) << "round " << round;
  }
}

// Generated texts of every kind of token, laid out every way, under each
// language version and several wide-character encodings.
TEST_F(ChecksumFastPathTest, SameOnGeneratedTextsOfEveryTokenKind) {
  const std::vector<std::string> pieces = {
      // identifiers and reserved words
      "X", "abc", "Long_Integer", "A_B_C_D_E_F_G_H", "a__b", "a___b", "_x", "X1_2", "Begin", "END",
      "delta", "digits", "all", "range", "project", "interface", "some", "overriding",
      "synchronized", "Abcdefghijklmnopqrstuvwxyz_0123456789_Abcdefghijklmnopqrstuvwxyz",
      "identifier_of_exactly_32_charact", "identifier_of_exactly_33_characte", "f\"x\"",
      "Fifteen_Chars_X", "Sixteen_Chars_Xy", "Seventeen_Chars_X", "X__", "X_", "Q:Integer", "A.B.C",
      "Obj.All'Access", "F(X)'Size", "LOOP",
      // numeric literals
      "0", "1_000", "16#FF_FF#", "16#ff#", "2#1010:", "2:1010:", "1E5", "1e+5", "2.5E-3",
      "3.141_59E2", "1.2.3", "16#1.2.3#", "1E2147483648", "123456789012345678901234567890", "1abc",
      ".5", "8#777#E2", "1e", "16#",
      // strings and characters
      "\"text\"", "\"a\"\"b\"", "%a\"b%", "\"unclosed", "\"\"", "'a'", "'''", "' '", "\"+\"",
      "\"and\"", "\"Abs\"", "\"/=\"",
      // apostrophes after the tokens that make an attribute
      "T'Image", "A(1)'Last", "all'Access", "range'X", "X'('a')",
      // delimiters
      "=>", "=", ">", "==", "->", "/=", "/", "<=", "<>", "<<", "<", ">=", ">>", ":=", ":-", ":",
      "..", ".", "**", "*", "&", "&&", "|", "||", "!", "!=", "+", "-", ",", ";", "(", ")", "[", "]",
      "{", "}", "@", "#if X then", "#", "$", "?", "\\", "`", "~", "^",
      // comments and layout
      "-- a comment", "--", "\t", "  ", "\n", "\r\n", "\r", "\v", "\f",
      // wide characters and the upper half
      "[\"E9\"]", "[\"0100\"]", "[\"10000\"]", "[\"2028\"]", "a[\"E9\"]b", "[\"zz\"]", "\xC3\xA9",
      "\xE2\x80\xA8", "\xF0\x90\x80\x80", "\xC9t\xE9", "\xD7",
      "\x1B"
      "1234",
      "\x01", "\x1A", "\x7F"};
  // The empty gap lets neighbouring pieces run together into tokens that the list does not hold,
  // such as "1" and ".." or an unclosed string and whatever follows it.
  const std::vector<std::string> gaps = {"", " ", "\n", "\t", "\r\n", "  ", "\f"};
  // A fixed seed makes a failing text come back on the next run. The distributions are left to the
  // standard library, so another library may build other texts from it.
  std::mt19937 random(20251227);
  std::vector<std::string> texts;
  for (int t = 0; t < 400; ++t) {
    std::string text;
    const int count = std::uniform_int_distribution<int>(1, 60)(random);
    for (int k = 0; k < count; ++k) {
      text += pieces[std::uniform_int_distribution<size_t>(0, pieces.size() - 1)(random)];
      text += gaps[std::uniform_int_distribution<size_t>(0, gaps.size() - 1)(random)];
    }
    texts.push_back(text);
  }
  // A text whose bytes fill the kept block several times, with more
  // identifiers than the memory of one scan holds; lines too long.
  std::string large;
  // 7919 and 20,000 have no common factor, so the numbers do not repeat within 20,000 lines. The
  // text reaches its size well before that, which makes every Name_ identifier in it a new one.
  for (int k = 0; large.size() < 300'000; ++k)
    large += "Name_" + std::to_string(k * 7919 % 20'000) + " := \"s\" & 16#F# + X'Last; -- c\n";
  texts.push_back(large);
  texts.push_back(std::string(40'000, 'x') + "\n");
  texts.push_back(std::string(5'000, 'x') + " " + std::string(140'000, 'y'));

  const struct {
    Opt::Language_Version Version;
    uint8_t Method;
    bool Upper_Half;
  } settings[] = {
      {Opt::Ada_2012, Wide_Chars::Wide_Char_Brackets, false},
      {Opt::Ada_83, Wide_Chars::Wide_Char_Brackets, false},
      {Opt::Ada_2022, Wide_Chars::Wide_Char_UTF_8, true},
      {Opt::Ada_With_All_Extensions, Wide_Chars::Wide_Char_Hex, false},
      {Opt::Ada_95, Wide_Chars::Wide_Char_Upper, true},
  };
  for (const auto& setting : settings) {
    // The options are set before the scans because starting a scan builds its tables from them.
    // TearDown puts them back.
    Opt::Language_Version_In_Force = setting.Version;
    Opt::Wide_Char_Method = setting.Method;
    Opt::Upper_Half_Is_Encoding = setting.Upper_Half;
    for (size_t t = 0; t < texts.size(); ++t)
      Expect_Same(texts[t], "text " + std::to_string(t) + " under version " +
                                std::to_string(setting.Version) + ", method " +
                                std::to_string(setting.Method));
  }
}

}  // namespace
