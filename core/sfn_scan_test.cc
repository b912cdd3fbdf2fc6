/*
 * Tests the scanner through its public functions. The helper Scan clears the shared record Calls,
 * runs one scan with two recording handlers and turns the outcome into a string, so a test
 * compares that string with "ok" or a full error message and then, where it matters, compares
 * Calls with the expected handler calls. The handler-exception test calls the scanner directly,
 * because Scan expects syntax errors alone.
 */
#include "core/sfn_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/types.h"

namespace {

// Holds the handler calls of the latest scan, one string per call, in the order they were made.
std::vector<std::string> Calls;

void On_Explicit(char kind, std::string_view unit, std::string_view file, int32_t index) {
  // Builds a string of its own, as the views need not outlive the call. Brackets around the unit
  // and the file make stray blanks visible.
  Calls.push_back(std::string("explicit ") + kind + " [" + std::string(unit) + "] [" +
                  std::string(file) + "] " + std::to_string(index));
}

void On_Pattern(std::string_view pattern, char kind, std::string_view dot, char casing) {
  Calls.push_back(std::string("pattern [") + std::string(pattern) + "] " + kind + " [" +
                  std::string(dot) + "] " + casing);
}

void Throwing_Handler(char, std::string_view, std::string_view, int32_t) {
  Types::Raise(Types::Program_Error, "handler failed");
}

// The message of the syntax error, or "ok" after a complete scan.
std::string Scan(std::string_view text) {
  Calls.clear();
  // Clears the error offset that an earlier failed scan may have left.
  Sfn_Scan::Initialize();
  try {
    Sfn_Scan::Scan_Naming_Pragmas(text, On_Explicit, On_Pattern);
  } catch (const Types::Ada_Exception& e) {
    // A wrong exception fails the test here without stopping it, so the caller still compares the
    // message.
    EXPECT_STREQ(e.Name, Sfn_Scan::Syntax_Error_In_Vorn_Adc);
    return e.Message;
  }
  return "ok";
}

TEST(SfnScanTest, NamingPragmasOfEveryForm) {
  std::string text =
      "--  naming of this project\n"
      "PRAGMA Source_File_Name (Spec_File_Name => \"*.1.ada\", Dot_Replacement => \"__\",\n"
      "   Casing => MixedCase);\n"
      "pragma source_file_name (BODY_FILE_NAME => \"*.2.ada\");\n"
      "pragma Source_File_Name (Subunit_File_Name => %*.sep%, Casing => Uppercase);\n"
      "pragma Source_File_Name_Project (Unit_Name => Ada.Strings.Unbounded,\n"
      "  Spec_File_Name => \"a\"\"b.ads\");\n"
      "pragma Source_File_Name (My_Pack.Child, Body_File_Name => \"multi.ada\", Index => 999);\n"
      "pragma Source_File_Name (Wide[\"03b1\"], Spec_File_Name => \"w.ads\", 3);\n"
      "pragma Ada_2012;  pragma Warnings (Off, \"x; y\"); pragma Source_File_Names;\n"
      "pragma Source_File_Name (Unit_Name_X, Spec_File_Name => %a%%b%);\n";
  ASSERT_EQ(Scan(text), "ok");
  EXPECT_EQ(Calls, (std::vector<std::string>{
                       "pattern [*.1.ada] s [__] m",
                       "pattern [*.2.ada] b [.] l",
                       "pattern [*.sep] u [.] u",
                       "explicit s [Ada.Strings.Unbounded] [a\"b.ads] 0",
                       "explicit b [My_Pack.Child] [multi.ada] 999",
                       "explicit s [Wide[\"03b1\"]] [w.ads] 3",
                       "explicit s [Unit_Name_X] [a%b] 0",
                   }));
}

TEST(SfnScanTest, EmptyTextsAndOtherPragmas) {
  EXPECT_EQ(Scan(""), "ok");
  EXPECT_EQ(Scan("-- only a comment\r\n\r\n--  and another"), "ok");
  EXPECT_EQ(Scan("\x1A"), "ok");
  EXPECT_EQ(Scan("pragma Restrictions (No_Tasking);\x1A"), "ok");
  EXPECT_EQ(Scan("pragma Unfinished (\"a;b\""), "ok");  // the end ends the skipped pragma
  // Covers the last of these scans, since each one starts by clearing Calls.
  EXPECT_TRUE(Calls.empty());
}

TEST(SfnScanTest, MessagesAndTheirPositions) {
  // One faulty text with the whole message expected for it, position included.
  struct Error_Case {
    std::string Text;
    const char* Message;
  };
  // Columns show where each check stands. In "Index => 1000" the digits are at 63 to 66 and the
  // value passes 999 at the fourth, hence 66. A line break inside a literal is reported on its own
  // line, before it is counted. In the last case the blank gives 1, the tab 8, the next blank 9,
  // the next tab 16 and x 17.
  const Error_Case cases[] = {
      {"x", "vorn.adc:1:1: non pragma encountered"},
      {"  pragmatic;", "vorn.adc:1:3: non pragma encountered"},
      {"pragma Foo;\n  -", "vorn.adc:2:3: bad comment"},
      {"pragma Foo; -\x1A", "vorn.adc:1:13: bad comment"},
      {"pragma Foo; - x;", "vorn.adc:1:13: non pragma encountered"},
      {"pragma Source_File_Name (Foo, Spec_File_Name => foo.ads);", "vorn.adc:1:49: bad string"},
      {"pragma Source_File_Name (Foo, Spec_File_Name => \"a\tb\");",
       "vorn.adc:1:56: tab character in string"},
      {"pragma Source_File_Name (Foo, Spec_File_Name => \"ab\n\");",
       "vorn.adc:1:52: missing string quote"},
      {"pragma Source_File_Name (Foo, Spec_File_Name => \"ab",
       "vorn.adc:1:52: missing string quote"},
      {"pragma Source_File_Name (Foo, Spec_File_Name => ", "vorn.adc:1:49: unexpected end of file"},
      {"pragma Source_File_Name Foo", "vorn.adc:1:25: missing \"(\""},
      {"pragma Source_File_Name (Foo Spec_File_Name => \"f\");", "vorn.adc:1:30: missing \",\""},
      {"pragma Source_File_Name (Foo, Spec_File_Name = \"f\");", "vorn.adc:1:46: missing \"=>\""},
      {"pragma Source_File_Name (Foo, Spec_File_Name => \"f\")", "vorn.adc:1:53: missing \";\""},
      {"pragma Source_File_Name (Spec_File_Name => \"*.a*\");", "vorn.adc:1:50: ** not allowed"},
      {"pragma Source_File_Name (Spec_File_Name => \"\");", "vorn.adc:1:46: ** not allowed"},
      {"pragma Source_File_Name (Spec_File_Name => \"x\");", "vorn.adc:1:47: ** not allowed"},
      {"pragma Source_File_Name (Spec_File_Name => \"*\"", "vorn.adc:1:47: unexpected end of file"},
      {"pragma Source_File_Name (Body_File_Name => \"*.adb\", Casing => Lowercase, "
       "Casing => Lowercase);",
       "vorn.adc:1:83: duplicate casing argument"},
      {"pragma Source_File_Name (Body_File_Name => \"*.adb\", Casing => Title);",
       "vorn.adc:1:63: invalid casing argument"},
      {"pragma Source_File_Name (Body_File_Name => \"*.adb\", Casing => Lowercased);",
       "vorn.adc:1:63: invalid casing argument"},
      {"pragma Source_File_Name (Body_File_Name => \"*.adb\", Dot_Replacement => \"-\", "
       "Dot_Replacement => \"-\");",
       "vorn.adc:1:95: duplicate dot_replacement"},
      {"pragma Source_File_Name (Body_File_Name => \"*.adb\", Suffix => \"x\");",
       "vorn.adc:1:53: invalid argument"},
      {"pragma Source_File_Name (=> \"x\");", "vorn.adc:1:26: null unit name"},
      {"pragma Source_File_Name (", "vorn.adc:1:26: unexpected end of file"},
      {"pragma Source_File_Name (Foo, Subunit_File_Name => \"x\");", "vorn.adc:1:48: bad pragma"},
      {"pragma Source_File_Name (Foo, File_Name => \"x\");", "vorn.adc:1:31: bad pragma"},
      {"pragma Source_File_Name (Foo, Spec_File_Name => \"f\", Index => x);",
       "vorn.adc:1:63: missing index parameter"},
      {"pragma Source_File_Name (Foo, Spec_File_Name => \"f\", Index => 1000);",
       "vorn.adc:1:66: index value greater than 999"},
      // A comma written against a letter or digit is not the index comma.
      {"pragma Source_File_Name (Foo, Spec_File_Name => \"f\",Index => 2);",
       "vorn.adc:1:52: missing \")\""},
      {"pragma Source_File_Name (Foo, Spec_File_Name => \"f\",2);", "vorn.adc:1:52: missing \")\""},
      // Each CR and each LF counts a line; a tab moves to the next multiple of 8.
      {"pragma A;\r\npragma B;\r\n\tx", "vorn.adc:5:9: non pragma encountered"},
      {"pragma A;\n\n \t \tx", "vorn.adc:3:17: non pragma encountered"},
  };
  // The text is printed on failure, because the message alone would not tell which case broke.
  for (const Error_Case& c : cases) EXPECT_EQ(Scan(c.Text), c.Message) << c.Text;
}

TEST(SfnScanTest, PragmasBeforeTheErrorStayHandled) {
  EXPECT_EQ(Scan("pragma Source_File_Name (A, Spec_File_Name => \"a.ads\");\nbad"),
            "vorn.adc:2:1: non pragma encountered");
  EXPECT_EQ(Calls, std::vector<std::string>{"explicit s [A] [a.ads] 0"});
  // The first line has 55 characters and its line break is the 56th, so the b of "bad" is number
  // 57. The line break was skipped before the keyword test failed.
  EXPECT_EQ(Sfn_Scan::Error_Offset(), 57);
}

TEST(SfnScanTest, LongLinesCountEveryColumn) {
  std::string text = "pragma Source_File_Name (A, Spec_File_Name => \"a\", Index =>" +
                     std::string(200, ' ') + "x);";
  std::string message = Scan("\n\n\n\n\n\n\n\n\n\n" + text);
  EXPECT_EQ(message, "vorn.adc:11:260: missing index parameter");
}

TEST(SfnScanTest, HandlerExceptionPassesWithTheOffset) {
  Sfn_Scan::Initialize();
  try {
    Sfn_Scan::Scan_Naming_Pragmas("pragma Source_File_Name (A, Spec_File_Name => \"a\");  ",
                                  Throwing_Handler, On_Pattern);
    // Reached if the scanner swallowed the handler's exception.
    FAIL() << "no exception";
  } catch (const Types::Ada_Exception& e) {
    EXPECT_TRUE(e.Is(Types::Program_Error));
    EXPECT_EQ(e.Message, "handler failed");
  }
  EXPECT_EQ(Sfn_Scan::Error_Offset(), 52);
}

TEST(SfnScanTest, TruncatedBinaryAndOverlongTexts) {
  std::string text =
      "pragma Source_File_Name (Spec_File_Name => \"*.ads\", Casing => Mixedcase,\n"
      "  Dot_Replacement => \"-\");\n"
      "pragma Source_File_Name (A.B, Body_File_Name => \"a.adb\", Index => 12);\n";
  // Cuts the text at each possible length, from nothing to the whole, so that the end falls inside
  // each kind of token once. rfind with start 0 tests for a prefix.
  for (size_t n = 0; n <= text.size(); ++n) {
    std::string result = Scan(std::string_view(text).substr(0, n));
    EXPECT_TRUE(result == "ok" || result.rfind("vorn.adc:", 0) == 0) << n << ": " << result;
  }
  // A fixed seed gives the same noise on each run. The unsigned product wraps, and the top byte is
  // taken because the low bits of such a generator repeat quickly.
  uint32_t seed = 7;
  for (int round = 0; round < 500; ++round) {
    std::string noise = "pragma Source_File_Name (";
    for (int i = 0; i < 60; ++i) {
      seed = seed * 1'103'515'245u + 12'345u;
      noise.push_back(static_cast<char>(seed >> 24));
    }
    std::string result = Scan(noise);
    EXPECT_TRUE(result == "ok" || result.rfind("vorn.adc:", 0) == 0) << result;
  }
  // Names longer than the name buffers of their users take (half the
  // shared one) are errors at their first character.
  std::string long_unit(65'532, 'q');
  // A unit name of 65,532 characters is the longest accepted; one more q below makes it fail.
  EXPECT_EQ(Scan("pragma Source_File_Name (" + long_unit + ", Spec_File_Name => \"q.ads\");"),
            "ok");
  ASSERT_EQ(Calls.size(), 1u);
  // The 23 are the characters around the unit: 12 before it, 3 between the brackets, 5 for q.ads
  // and 3 for the closing bracket, blank and index 0.
  EXPECT_EQ(Calls[0].size(), long_unit.size() + 23);
  EXPECT_EQ(Scan("pragma Source_File_Name (" + long_unit + "q, Spec_File_Name => \"q.ads\");"),
            "vorn.adc:1:26: unit name too long");
  // The error points at the opening quote, column 20 of the second line, although the literal has
  // been read to its end by then.
  EXPECT_EQ(Scan("pragma Source_File_Name (Q,\n Spec_File_Name => \"" + std::string(200'000, 'f') +
                 "\");"),
            "vorn.adc:2:20: file name too long");
  // Has exactly one star, so that nothing but its length can be at fault.
  EXPECT_EQ(
      Scan("pragma Source_File_Name (Spec_File_Name => \"*" + std::string(70'000, 'f') + "\");"),
      "vorn.adc:1:44: pattern too long");
}

}  // namespace
