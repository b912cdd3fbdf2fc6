/*
 * Checks the unit-name tests, the written form, the ordering and the forced-order scan, the last
 * on texts given directly and on files in a temporary directory. One helper refills the shared
 * name buffer before each question, and another drains a cursor into a list, so that names and
 * line numbers are compared in one step. The forced-order file name is a global pointer, which the
 * fixture clears before and after every test.
 */
#include "libinfo/butil.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/namet.h"
#include "core/opt.h"
#include "core/output.h"
#include "core/types.h"
#include "tests/support/support.h"

namespace {

using Namet::Find_Name_For_Text;
using Types::No_Name;

std::string Captured;
void Capture(std::string_view piece) { Captured += piece; }

class ButilTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Test_Support::Start_Basic_Units();
    Butil::Initialize();
    Captured.clear();
    Output::Set_Output_Hook(Capture);
  }
  void TearDown() override {
    Output::Initialize();
    // The file name may still point into a string local to the finished test, so the pointer must
    // not outlive it.
    Butil::Initialize();
  }

  std::string Write_File(const std::string& name, const std::string& text) {
    return Test_Support::Write_File(Dir / name, text);
  }

  // The framework builds a new fixture object for each test, so no two tests share this member.
  Test_Support::Temp_Dir Dir{"butil"};
};

// The buffer is emptied first so that nothing of the previous text remains in front. The unit
// tests only read it, so the repeated calls all see the same name.
bool Predefined(const char* text) {
  Namet::Shared_Name_Buffer.Clear();
  Namet::Append_Text(text);
  EXPECT_EQ(Butil::Names_Predefined_Unit(), Butil::Names_Internal_Unit()) << text;
  return Butil::Names_Predefined_Unit();
}

TEST_F(ButilTest, PredefinedAndInternalUnitsInTheBuffer) {
  EXPECT_TRUE(Predefined("ada%s"));
  EXPECT_TRUE(Predefined("ada.text_io%s"));
  EXPECT_TRUE(Predefined("system%b"));
  EXPECT_TRUE(Predefined("system.address_image%b"));
  EXPECT_TRUE(Predefined("interfaces.c%s"));
  EXPECT_TRUE(Predefined("text_io%s"));
  EXPECT_TRUE(Predefined("unchecked_deallocation%s"));
  EXPECT_TRUE(Predefined("vorn.io%s"));
  EXPECT_TRUE(Predefined("vorn%s"));
  // These four begin with a known word but continue with a letter where the prefix has '.' or '%'.
  EXPECT_FALSE(Predefined("adax.y%s"));
  EXPECT_FALSE(Predefined("systemx%s"));
  EXPECT_FALSE(Predefined("text_iox%s"));
  EXPECT_FALSE(Predefined("vornx%s"));
  EXPECT_FALSE(Predefined("ada"));  // fewer than 4 characters
}

TEST_F(ButilTest, PutUnitNameLeavesTheWrittenWidth) {
  Butil::Put_Unit_Name(Find_Name_For_Text("a.b%s"));
  // The width is 3 characters of "a.b" plus 7 of " (spec)"; for "main%b" below it is 4 + 7 = 11.
  EXPECT_EQ(Namet::Shared_Name_Buffer.Current_Length, 10);
  Output::Put_Char('|');
  Butil::Put_Unit_Name(Find_Name_For_Text("main%b"));
  EXPECT_EQ(Namet::Shared_Name_Buffer.Current_Length, 11);
  Output::Put_Line_End();
  EXPECT_EQ(Captured, "a.b (spec)|main (body)\n");
}

TEST_F(ButilTest, UnitNameLessIsAPlainByteOrder) {
  // In byte order '%' comes before '.', and '.' before the letters, which places "a%s" ahead of
  // "a.b%s" and that ahead of "ab%s". The last entry begins with a byte above 127, which would
  // sort first if characters were compared as signed.
  const char* ordered[] = {"a", "a%b", "a%s", "a.b%s", "ab%s", "b%s", "\xe9%s"};
  const int n = sizeof ordered / sizeof ordered[0];
  for (int i = 0; i < n; ++i) {
    auto l = Find_Name_For_Text(ordered[i]);
    // Together with both directions of each pair below, this checks a strict order: a name is not
    // less than itself.
    EXPECT_FALSE(Butil::Unit_Name_Less(l, l));
    for (int j = i + 1; j < n; ++j) {
      auto r = Find_Name_For_Text(ordered[j]);
      EXPECT_TRUE(Butil::Unit_Name_Less(l, r)) << ordered[i] << " < " << ordered[j];
      EXPECT_FALSE(Butil::Unit_Name_Less(r, l));
    }
  }
}

struct Scanned {
  std::string Unit;
  int32_t Line;
  bool operator==(const Scanned&) const = default;
};

// The cursor is taken by value, so draining it leaves the caller's own where it was. Each take is
// preceded by the test for a unit, since taking from an exhausted cursor raises.
std::vector<Scanned> Scan(Butil::Forced_Order_Cursor cursor) {
  std::vector<Scanned> result;
  while (Butil::Has_Forced_Order_Unit(cursor)) {
    Butil::Forced_Order_Unit u = Butil::Take_Forced_Order_Unit(cursor);
    result.push_back({Namet::Name_Text(u.Unit), u.Line});
  }
  return result;
}

TEST_F(ButilTest, ForcedOrderText) {
  std::string text =
      "-- the order\n"
      "\n"
      "  \t a.b (body)   -- first\n"
      "a.b\r\n"
      "   -- only a comment\n"
      "c (spec)--tight\n"
      "d  (body)\n"
      "e(body)\n"
      "(spec)\n"
      "last (spec)";
  // "d  (body)" has two blanks and only one belongs to the kind, so the other stays in "d %b".
  std::vector<Scanned> expected = {{"a.b%b", 3},   {"a.b", 4},    {"c%s", 6},    {"d %b", 7},
                                   {"e(body)", 8}, {"(spec)", 9}, {"last%s", 10}};
  EXPECT_EQ(Scan(Butil::Start_Forced_Order_Scan_Of(text)), expected);
}

TEST_F(ButilTest, ForcedOrderEdges) {
  EXPECT_TRUE(Scan(Butil::Start_Forced_Order_Scan_Of("")).empty());
  // The final "--" has no line end after it, so the comment must also stop at the end of the text.
  EXPECT_TRUE(Scan(Butil::Start_Forced_Order_Scan_Of(" \n\t\n-- x\n--")).empty());
  // A lone '-' at the very end starts a name; "--" needs nothing after it.
  EXPECT_EQ(Scan(Butil::Start_Forced_Order_Scan_Of("\n-")), (std::vector<Scanned>{{"-", 2}}));

  // Starting the scan already runs to the end of this text, so the very first take must raise.
  Butil::Forced_Order_Cursor empty = Butil::Start_Forced_Order_Scan_Of("--\n");
  try {
    Butil::Take_Forced_Order_Unit(empty);
    FAIL() << "no exception";
  } catch (const Types::Ada_Exception& e) {
    EXPECT_STREQ(e.Name, "VORN.ITERATOR_EXHAUSTED");
  }
}

TEST_F(ButilTest, ForcedOrderFile) {
  EXPECT_FALSE(Butil::Load_Forced_Order_Text().has_value());  // no name given
  EXPECT_FALSE(Butil::Has_Forced_Order_Unit(Butil::Start_Forced_Order_Scan()));

  // Only a pointer to the path is stored, so the string has to stay alive while the file is being
  // loaded.
  std::string path = Write_File("order.txt", "p (spec)\np (body)\n");
  Butil::Forced_Order_File_Name = path.c_str();
  EXPECT_EQ(Scan(Butil::Start_Forced_Order_Scan()), (std::vector<Scanned>{{"p%s", 1}, {"p%b", 2}}));

  // An empty file can be opened and read, yet gives no text, just as the missing one below does.
  std::string empty = Write_File("empty.txt", "");
  Butil::Forced_Order_File_Name = empty.c_str();
  EXPECT_FALSE(Butil::Load_Forced_Order_Text().has_value());

  std::string missing = Dir / "missing.txt";
  Butil::Forced_Order_File_Name = missing.c_str();
  EXPECT_FALSE(Butil::Load_Forced_Order_Text().has_value());

  Butil::Forced_Order_File_Name = Dir.Path().c_str();  // a directory cannot be read
  EXPECT_FALSE(Butil::Load_Forced_Order_Text().has_value());
}

}  // namespace
