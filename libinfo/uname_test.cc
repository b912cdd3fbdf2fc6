/*
 * Checks the operations on unit names that need no syntax tree, by giving them short texts and
 * comparing the resulting name ids, texts or exceptions. Texts are entered through one helper,
 * failing calls go through another that turns the exception into its name, and written output is
 * collected by a hook. The casing source is state that outlives a test, so the fixture initializes
 * the unit name services both before and after each one. The tests go from suffixes and parents
 * over the sort order and the sets of known units to the display form.
 */
#include "libinfo/uname.h"

#include <gtest/gtest.h>

#include <string>

#include "core/casing.h"
#include "core/csets.h"
#include "core/debug.h"
#include "core/namet.h"
#include "core/opt.h"
#include "core/output.h"
#include "core/types.h"
#include "tests/support/support.h"

namespace {

using Namet::Find_Name_For_Text;
using Namet::Name_Text;
using Types::No_Name;
using Types::Unit_Name_Id;

// Global because the output hook is a plain function and cannot carry a target of its own. Set-up
// empties it, and a test that checks output twice must clear it in between.
std::string Captured;
void Capture(std::string_view piece) { Captured += piece; }

// Equal texts give the same id, which lets the tests compare ids where they mean texts.
Unit_Name_Id N(const char* text) { return Find_Name_For_Text(text); }

// Takes a plain function pointer, so an action must be a lambda without captures. The result is
// "none" when nothing is raised; an exception of another type is not caught and fails the test.
std::string Exception_Of(void (*action)()) {
  try {
    action();
  } catch (const Types::Ada_Exception& e) {
    return e.Name;
  }
  return "none";
}

class UnameTest : public ::testing::Test {
 protected:
  // The basic units come up before the unit name services. The hook is installed last, with an
  // empty capture, so nothing written earlier can reach a test.
  void SetUp() override {
    Test_Support::Start_Basic_Units();
    Uname::Initialize();
    Captured.clear();
    Output::Set_Output_Hook(Capture);
  }
  void TearDown() override {
    Output::Initialize();
    // Removes a casing source that the test installed; otherwise the next user of the display form
    // would inherit its casing.
    Uname::Initialize();
  }
};

TEST_F(UnameTest, SuffixTestsAndConversions) {
  EXPECT_TRUE(Uname::Is_Spec_Unit_Name(N("a.b%s")));
  EXPECT_FALSE(Uname::Is_Body_Unit_Name(N("a.b%s")));
  EXPECT_TRUE(Uname::Is_Body_Unit_Name(N("a%b")));
  EXPECT_FALSE(Uname::Is_Body_Unit_Name(N("%b")));  // not longer than 2
  // Ends in 's' but has no '%' before it: both characters of the suffix count.
  EXPECT_FALSE(Uname::Is_Spec_Unit_Name(N("abs")));

  EXPECT_EQ(Uname::Body_Unit_Name_Of(N("a.b%s")), N("a.b%b"));
  EXPECT_EQ(Uname::Spec_Unit_Name_Of(N("a.b%b")), N("a.b%s"));
  EXPECT_EQ(Uname::Spec_Unit_Name_For(N("p.q")), N("p.q%s"));
  // A name that already has the wanted suffix is refused, not returned unchanged.
  EXPECT_EQ(Exception_Of([] { Uname::Body_Unit_Name_Of(N("a%b")); }), Types::Assert_Failure);
  EXPECT_EQ(Exception_Of([] { Uname::Spec_Unit_Name_Of(N("a%s")); }), Types::Assert_Failure);
}

TEST_F(UnameTest, ParentsAndChildren) {
  EXPECT_EQ(Uname::Parent_Spec_Unit_Name(N("a.b%s")), N("a%s"));
  // The suffix of the result depends on the function called, not on the child: a spec name gives
  // the parent's body name here.
  EXPECT_EQ(Uname::Parent_Body_Unit_Name(N("a.b%s")), N("a%b"));
  EXPECT_EQ(Uname::Parent_Spec_Unit_Name(N("a.b.c%b")), N("a.b%s"));
  EXPECT_EQ(Uname::Parent_Spec_Unit_Name(N("a%s")), No_Name);
  EXPECT_EQ(Uname::Parent_Spec_Unit_Name(N(".a%s")), No_Name);  // no '.' after the first
  EXPECT_EQ(Exception_Of([] { Uname::Parent_Body_Unit_Name(N("a%s")); }), Types::Assert_Failure);

  EXPECT_TRUE(Uname::Is_Child_Unit_Name(N("a.b%s")));
  EXPECT_FALSE(Uname::Is_Child_Unit_Name(N("ab%s")));

  // "x.y%s" loses its suffix and gives "x.y"; the old name gives ".c%b" from its last '.'. The
  // body suffix therefore comes from the old child.
  EXPECT_EQ(Uname::New_Child_Unit_Name(N("a.b.c%b"), N("x.y%s")), N("x.y.c%b"));
  EXPECT_EQ(Exception_Of([] { Uname::New_Child_Unit_Name(N("c%b"), N("x%s")); }),
            Types::Assert_Failure);

  // The "%b" is dropped and both dots are doubled into underscores. The result is read from the
  // shared buffer, as the call returns nothing.
  Uname::Load_External_Unit_Name(N("a.b.c%b"));
  EXPECT_EQ(Namet::Shared_Name_Buffer.Text(), "a__b__c");
}

// The list holds the awkward neighbours: "a.b" sorts before "ab" because '.' is less than 'b', and
// the last name starts with character 233, which would come first if characters were compared as
// signed values.
TEST_F(UnameTest, SortOrder) {
  // Each name precedes every later one.
  const char* ordered[] = {"a%s", "a%b", "a.b%s", "a.b%b", "ab%s", "b%s", "\xe9%s"};
  const int n = sizeof ordered / sizeof ordered[0];
  for (int i = 0; i < n; ++i) {
    Unit_Name_Id l = N(ordered[i]);
    EXPECT_FALSE(Uname::Unit_Name_Precedes(l, l));
    EXPECT_TRUE(Uname::Unit_Name_Precedes_Or_Equal(l, l));
    EXPECT_TRUE(Uname::Unit_Name_Follows_Or_Equal(l, l));
    EXPECT_FALSE(Uname::Unit_Name_Follows(l, l));
    // Starting at i + 1 visits each of the 21 pairs once, and the checks inside cover both
    // directions of the pair.
    for (int j = i + 1; j < n; ++j) {
      Unit_Name_Id r = N(ordered[j]);
      EXPECT_TRUE(Uname::Unit_Name_Precedes(l, r)) << ordered[i] << " < " << ordered[j];
      EXPECT_FALSE(Uname::Unit_Name_Precedes(r, l)) << ordered[j] << " < " << ordered[i];
      EXPECT_TRUE(Uname::Unit_Name_Follows(r, l));
      EXPECT_TRUE(Uname::Unit_Name_Precedes_Or_Equal(l, r));
      EXPECT_FALSE(Uname::Unit_Name_Follows_Or_Equal(l, r));
    }
  }
}

// The names differ only at character 5001, or in the suffix after it, so a comparison that cuts
// its operands short would find them equal.
TEST_F(UnameTest, SortOrderOfNamesLongerThanAnyFixedBuffer) {
  std::string long_name(5000, 'x');
  Unit_Name_Id a = N((long_name + "a%s").c_str());
  Unit_Name_Id b = N((long_name + "b%s").c_str());
  Unit_Name_Id a_body = N((long_name + "a%b").c_str());
  EXPECT_TRUE(Uname::Unit_Name_Precedes(a, b));
  EXPECT_FALSE(Uname::Unit_Name_Precedes(b, a));
  EXPECT_TRUE(Uname::Unit_Name_Precedes(a, a_body));
}

// The last five rows are near misses: a root name must be the whole text or be followed by '.',
// and an old top-level name such as "text_io" has no children.
TEST_F(UnameTest, LanguageDefinedAndImplementationUnits) {
  struct Case {
    const char* text;
    bool language;
    bool language_without_renamings;
    bool implementation;
  } cases[] = {
      {"ada", true, true, true},
      {"ada.text_io", true, true, true},
      {"system.machine_code", true, true, true},
      {"interfaces", true, true, true},
      {"interfaces.c", true, true, true},
      {"text_io", true, false, true},
      {"unchecked_deallocation", true, false, true},
      {"vorn", false, false, true},
      {"vorn.io", false, false, true},
      {"vornx", false, false, false},
      {"adax.y", false, false, false},
      {"ada_x", false, false, false},
      {"systemx", false, false, false},
      {"text_io.x", false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Uname::Is_Language_Defined_Unit_Name(c.text, true), c.language) << c.text;
    EXPECT_EQ(Uname::Is_Language_Defined_Unit_Name(c.text, false), c.language_without_renamings)
        << c.text;
    EXPECT_EQ(Uname::Is_Implementation_Unit_Name(c.text, true), c.implementation) << c.text;
  }
  // Switching renamings off has to reach the implementation test too, not just the language test.
  EXPECT_FALSE(Uname::Is_Implementation_Unit_Name("text_io", false));
}

// Covers the borders: an empty prefix fits, a text is a prefix of itself, and a prefix longer than
// the text does not fit.
TEST_F(UnameTest, NamePrefix) {
  EXPECT_TRUE(Uname::Has_Name_Prefix("ada.x", "ada."));
  EXPECT_TRUE(Uname::Has_Name_Prefix("ada", ""));
  EXPECT_TRUE(Uname::Has_Name_Prefix("ada", "ada"));
  EXPECT_FALSE(Uname::Has_Name_Prefix("ad", "ada"));
  EXPECT_FALSE(Uname::Has_Name_Prefix("", "a"));
  EXPECT_FALSE(Uname::Has_Name_Prefix("abc", "abd"));
}

TEST_F(UnameTest, DisplayFormTakesTheMainUnitCasing) {
  Namet::Local_Name_Builder<256> b;
  // Old content that must be gone from the first result; later calls reuse the builder in the same
  // way.
  Namet::Append_Text_To(b, "left over");
  Uname::Append_Unit_Display_Name(b, N("ada.text_io%s"), false);
  EXPECT_EQ(b.Text(), "Ada.Text_Io");  // no casing source yet: mixed case
  Uname::Append_Unit_Display_Name(b, N("p.q%b"), true);
  EXPECT_EQ(b.Text(), "P.Q (body)");

  // Only the name follows the casing: "(spec)" stays in lower case although the source asks for
  // upper case.
  Uname::Set_Main_Unit_Casing_Source([] { return Letter_Case::All_Upper_Case; });
  Uname::Append_Unit_Display_Name(b, N("p.q%s"), true);
  EXPECT_EQ(b.Text(), "P.Q (spec)");
  // An installed source may answer Unknown too, and the name then falls back to mixed case.
  Uname::Set_Main_Unit_Casing_Source([] { return Letter_Case::Unknown; });
  Uname::Append_Unit_Display_Name(b, N("abc_def%s"), false);
  EXPECT_EQ(b.Text(), "Abc_Def");
  Uname::Set_Main_Unit_Casing_Source([] { return Letter_Case::All_Lower_Case; });
  // An operator name in source form begins with a quote: not a unit name.
  EXPECT_EQ(Exception_Of([] {
              Namet::Local_Name_Builder<64> o;
              Uname::Append_Unit_Display_Name(o, N("Oand%s"), false);
            }),
            Types::Assert_Failure);
  // This text has neither suffix, so there is nothing to strip and the call fails.
  EXPECT_EQ(Exception_Of([] {
              Namet::Local_Name_Builder<64> o;
              Uname::Append_Unit_Display_Name(o, N("ab"), false);
            }),
            Types::Assert_Failure);
}

TEST_F(UnameTest, DisplayFormDecodesOrKeepsTheStoredText) {
  Uname::Set_Main_Unit_Casing_Source([] { return Letter_Case::All_Lower_Case; });
  Namet::Local_Name_Builder<256> b;
  // "Ue9" is the encoding of the one character with code e9. Decoded, the name shows two
  // characters; with decoding off, the four stored ones stay and the lower casing turns 'U' into
  // 'u'.
  Uname::Append_Unit_Display_Name(b, N("pUe9%s"), false, true);
  EXPECT_EQ(b.Text(), "p\xe9");
  Uname::Append_Unit_Display_Name(b, N("pUe9%s"), false, false);
  EXPECT_EQ(b.Text(), "pue9");
  Uname::Append_Unit_Display_Name(b, N("a-b%s"), false);  // '-' shown as '.'
  EXPECT_EQ(b.Text(), "a.b");
}

TEST_F(UnameTest, WriteUnitNameLeavesItsWidthInTheSharedBuffer) {
  Uname::Write_Unit_Name(N("p.q%s"));
  Output::Put_Line_End();
  EXPECT_EQ(Captured, "P.Q (spec)\n");
  // "P.Q" has 3 characters and " (spec)" has 7. The line end is written separately and does not
  // count.
  EXPECT_EQ(Namet::Shared_Name_Buffer.Current_Length, 10);

  Captured.clear();
  Uname::Write_Unit_Name_Debug(N("x%b"));
  // The bar separates the two results, so that the captured line shows where each one ends.
  Output::Put_String("|");
  Uname::Write_Unit_Name_Debug(No_Name);
  Output::Put_Line_End();
  EXPECT_EQ(Captured, "X (body)|<No_Name>\n");
}

}  // namespace
