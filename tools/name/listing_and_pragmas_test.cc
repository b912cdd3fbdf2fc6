// The unit lines of the compiler's listing as this tool reads them, and the
// naming pragmas written from what it found.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <tuple>
#include <vector>

#include "core/namet.h"
#include "core/sfn_scan.h"
#include "tools/name/naming_pragmas.h"
#include "tools/name/prj_makr.h"
#include "tools/name/vornname.h"

namespace {

// Checks Read_Unit_Line row by row. A line is accepted when its first ')' is at position 13 or
// later and it starts with "Unit" in that exact case. "Unit (spec)" fails because its ')' is at
// 11, and "Units (x) are (spec)" because its first ')' is at 9. "Unit Abc (boxy)" passes: a
// six-character group other than "(spec)" counts as a body.
TEST(ListingTest, UnitLines) {
  struct Case {
    std::string_view Line;
    bool Unit_Line;
    std::string_view Unit;
    bool Is_Spec;
  };
  const Case cases[] = {
      {"Unit A (spec), line 1, file offset 0, file name a.ads", true, "A", true},
      {"Unit Pkg.Child (body), line 3, file offset 27, file name pkg-child.adb", true, "Pkg.Child",
       false},
      {"Unit B (spec), line 9, file offset 80, SR, file name b.ads", true, "B", true},
      // The shortest unit line: a one-letter name, its ')' at position 13.
      {"Unit A (spec)", true, "A", true},
      {"Unit (spec)", false, "", false},
      {"Units (x) are (spec)", false, "", false},
      {"unit A (spec), line 1", false, "", false},
      {"Configuration pragmas at line 1, file offset 0", false, "", false},
      {"Source_Reference pragma for file \"orig.ada\"", false, "", false},
      {"Unit Abc (boxy)", true, "Abc", false},
      {"", false, "", false},
  };
  for (const Case& c : cases) {
    std::string unit;
    bool is_spec = false;
    ASSERT_EQ(Prj_Makr::Read_Unit_Line(c.Line, unit, is_spec), c.Unit_Line) << c.Line;
    // Unit and Is_Spec mean something only for an accepted line, so rejected rows end here.
    if (!c.Unit_Line) continue;
    EXPECT_EQ(unit, c.Unit) << c.Line;
    EXPECT_EQ(is_spec, c.Is_Spec) << c.Line;
  }
}

// Runs a listing through the splitting into lines and pieces. The carriage return after the first
// Alpha line does no harm, as nothing after the first ')' is examined. The error line holds
// "(spec)" but does not begin with "Unit". The last line has no line feed and ends at the end of
// the text.
TEST(ListingTest, WholeListing) {
  const std::string listing =
      "Configuration pragmas at line 1, file offset 0\n"
      "Unit Alpha (spec), line 2, file offset 20, file name alpha.ads\r\n"
      "multi.ada:9:1: error: something (spec) went wrong\n"
      "Unit Alpha (body), line 5, file offset 50, file name alpha.adb\n"
      "\n" +
      // A line longer than 1,000 characters is read as pieces of 1,000: a
      // piece that begins with "Unit" is a unit line of its own.
      std::string(1'000, 'x') + "Unit Gamma (spec), line 1, file offset 0, file name gamma.ads\n" +
      "Unit Bad,Name (spec), line 8, file offset 90, file name bad.ads\n"
      "Unit Last (body), line 9, file offset 99, file name last.adb";  // no final line end
  std::vector<Prj_Makr::Listed_Unit> units = Prj_Makr::Units_Of_Listing(listing);
  std::vector<std::tuple<std::string, bool, bool>> got;
  for (const auto& u : units) got.emplace_back(u.Unit, u.Is_Spec, u.Acceptable);
  // "Bad,Name" is still returned, marked as not acceptable: leaving it out of Sources is the task
  // of Compile_File.
  std::vector<std::tuple<std::string, bool, bool>> want = {{"Alpha", true, true},
                                                           {"Alpha", false, true},
                                                           {"Gamma", true, true},
                                                           {"Bad,Name", true, false},
                                                           {"Last", false, true}};
  EXPECT_EQ(got, want);
}

TEST(ListingTest, NamesThatPragmasCanHold) {
  // Quotes pass only directly after '[' or directly before ']', as in the brackets notation.
  // Lower-case letters and the bytes of UTF-8 text pass because their codes are 96 or above.
  for (std::string_view ok :
       {"A", "Pkg.Child_2", "lower.case", "Uni[\"03C0\"]", "\xC3\xA9t\xC3\xA9"})
    EXPECT_TRUE(Prj_Makr::Is_Pragma_Unit_Name(ok)) << ok;
  // The quote in x"y has no bracket beside it, and code 127 is refused although it is above 96.
  for (std::string_view bad : {"", "A B", "A,", "A);", "x\"y", "a:b", "a-b", "a\x7f"})
    EXPECT_FALSE(Prj_Makr::Is_Pragma_Unit_Name(bad)) << bad;
  EXPECT_TRUE(Prj_Makr::Has_Control_Character("a\tb.ads"));
  EXPECT_TRUE(Prj_Makr::Has_Control_Character("a\nb.ads"));
  EXPECT_TRUE(Prj_Makr::Has_Control_Character("a\x7f.ads"));
  // Blanks and quotes are allowed in file names, since Ada_String_Literal can write them.
  EXPECT_FALSE(Prj_Makr::Has_Control_Character("a b \"c\".ads"));
}

// Found_Source holds name-table ids and not text, so the units are initialized before each test
// that builds one.
class PragmasTest : public ::testing::Test {
 protected:
  void SetUp() override { Vornname::Initialize_Units(); }
  // An empty unit becomes No_Name, the form in which the directory scan records a foreign source.
  Vornname::Found_Source Source(std::string_view file, std::string_view unit, int32_t position,
                                bool is_spec) {
    return {Namet::Find_Name_For_Text(file),
            unit.empty() ? Types::No_Name : Namet::Find_Name_For_Text(unit), position, is_spec};
  }
};

TEST_F(PragmasTest, PragmaText) {
  // Position 0 marks the only unit of a file, which needs no Index.
  EXPECT_EQ(Naming_Pragmas::Pragma_Of(Source("a.ads", "A", 0, true)),
            "pragma Source_File_Name\n  (A,\n   Spec_File_Name => \"a.ads\");\n");
  EXPECT_EQ(Naming_Pragmas::Pragma_Of(Source("multi.ada", "P.Q", 2, false)),
            "pragma Source_File_Name\n  (P.Q,\n   Body_File_Name => \"multi.ada\", Index => 2);\n");
  EXPECT_EQ(Naming_Pragmas::Pragma_Of(Source("foreign.c", "", 0, false)), "");
  // The three quotes inside the name become six, and two more enclose the literal.
  EXPECT_EQ(Naming_Pragmas::Ada_String_Literal("a\"b\"\".ads"), "\"a\"\"b\"\"\"\".ads\"");
}

// Outlives a single test because On_Name is a plain function with no state of its own; a test must
// clear it before scanning.
std::vector<std::tuple<char, std::string, std::string, int32_t>> Scanned;
void On_Name(char kind, std::string_view unit, std::string_view file, int32_t index) {
  Scanned.emplace_back(kind, std::string(unit), std::string(file), index);
}
void On_Pattern(std::string_view, char, std::string_view, char) { ADD_FAILURE() << "pattern"; }

TEST_F(PragmasTest, ReadBackByTheNamingPragmaScanner) {
  // A file name that tries to close the string and add a pragma of its own
  // stays one file name.
  const std::string hostile = "x.ads\"); pragma Foo (\"";
  std::string text = Naming_Pragmas::Pragma_Of(Source(hostile, "X", 0, true)) +
                     Naming_Pragmas::Pragma_Of(Source("m.ada", "M", 1, true)) +
                     Naming_Pragmas::Pragma_Of(Source("m.ada", "M", 2, false));
  Scanned.clear();
  Sfn_Scan::Scan_Naming_Pragmas(text, On_Name, On_Pattern);
  std::vector<std::tuple<char, std::string, std::string, int32_t>> want = {
      {'s', "X", hostile, 0}, {'s', "M", "m.ada", 1}, {'b', "M", "m.ada", 2}};
  EXPECT_EQ(Scanned, want);
}

}  // namespace
