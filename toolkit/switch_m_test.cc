/*
 * Expands compiler switches into their normalised components and compares the results, in order,
 * with tables of expected texts. The tables cover plain switches, the letter rules behind "-vorn"
 * and the letters that follow an "e" there; two further tests check list reuse with shared texts
 * and survival of arbitrary bytes. The services are set up once for the whole suite, so texts
 * stored by one test are still stored when the next one runs, and no test may assume an empty
 * store.
 */
#include "toolkit/switch_m.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/opt.h"

namespace {

using Components = std::vector<std::string>;

class SwitchMTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, not before each one, so the count of stored
  // texts carries over between tests.
  static void SetUpTestSuite() {
    Opt::Initialize();
    Switch::M::Initialize();
  }
  static Components Expand(std::string_view s) {
    Components result;
    for (std::string_view c : Switch::M::Expanded_Compiler_Switches(s)) result.emplace_back(c);
    return result;
  }
};

struct Case {
  const char* Switch;
  Components Expected;
};

// The views are copied into strings so that the comparison is by content and order. EXPECT_EQ lets
// the remaining cases run after a mismatch, and the switch is printed to tell them apart.
void Check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    Components got;
    for (std::string_view v : Switch::M::Expanded_Compiler_Switches(c.Switch)) got.emplace_back(v);
    EXPECT_EQ(got, c.Expected) << "switch " << c.Switch;
  }
}

// An empty list means that the switch plays no part in a comparison, as for "-c" and "-I/dir".
// Some switches bring in a second component ("-w", "--RTS=mtp"), and others are reduced to one
// common form: "-pg" and "-p" both give "-p".
TEST_F(SwitchMTest, OtherSwitches) {
  Check({
      {"", {}},
      {"-", {}},
      {"p", {}},
      {"-p", {"-p"}},
      {"-pg", {"-p"}},
      {"-w", {"-vornws", "-w"}},
      {"-k8", {"-vornk8"}},
      {"-Wall", {"-vornwa", "-Wall"}},
      {"--RTS=", {}},
      {"--RTS=x", {"--RTS=x"}},
      {"--RTS=mtp", {"--RTS=mtp", "-mrtp"}},
      {"--RTS=sjlj", {"--RTS=sjlj"}},
      {"-fstack-check", {"-fstack-check=specific"}},
      {"-fstack-check=specific", {"-fstack-check=specific"}},
      {"-O2", {"-O2"}},
      {"-Wextra", {"-Wextra"}},
      {"-dA", {"-dA"}},
      {"-g3", {"-g3"}},
      {"-mtune=x", {"-mtune=x"}},
      {"-wfoo", {"-wfoo"}},
      {"-c", {}},
      {"-I/dir", {}},
      {"-vor", {}},
      {"-vorn", {}},
  });
}

// One bad letter discards the whole switch: "-vornaJ" gives nothing, although its "a" is good. A
// "-" or "/" after the debug letters ends the scan and keeps what came before. A number stays with
// its letter, so "-vornyaM80b" gives "-vornya", "-vornyM80" and "-vornyb".
TEST_F(SwitchMTest, LetterRules) {
  Check({
      {"-vornaAbBC", {"-vorna", "-vornA", "-vornb", "-vornB", "-vornC"}},
      {"-vornaJ", {}},
      {"-vornz", {}},
      {"-vorn3", {}},
      {"-vornD12T3a", {"-vornD12", "-vornT3", "-vorna"}},
      {"-vornjk", {"-vornj", "-vornk"}},
      {"-vornm200", {"-vornm200"}},
      {"-vornR2s", {"-vornR2s"}},
      {"-vornR", {"-vornR"}},
      {"-vornR5", {}},
      {"-vornR2x", {}},
      {"-vornwae", {"-vornwa", "-vornwe"}},
      {"-vornwa.e", {"-vornwa", "-vornw.e"}},
      {"-vornw", {}},
      {"-vornVa", {"-vornVa"}},
      {"-vorny", {"-vorny"}},
      {"-vornyM120", {"-vornyM120"}},
      {"-vornyaM80b", {"-vornya", "-vornyM80", "-vornyb"}},
      {"-vornyM", {}},
      {"-vorno", {"-vorno"}},
      {"-vorno3", {"-vorno3"}},
      {"-vorno012", {}},  // the 2 starts a step of its own
      {"-vorno01a", {"-vorno01", "-vorna"}},
      {"-vorno4", {}},
      {"-vornn", {"-vornn"}},
      {"-vornn2", {"-vornn2"}},
      {"-vornn3", {}},
      {"-vorni1", {"-vorni1"}},
      {"-vorni9", {}},
      {"-vorni", {}},
      {"-vornWb", {"-vornWb"}},
      {"-vornaW", {"-vorna"}},
      {"-vornWx", {}},
      {"-vorndab-z", {"-vornda", "-vorndb"}},
      {"-vorndab/z", {"-vornda", "-vorndb"}},
      {"-vornd", {}},
      {"-vornad", {"-vorna"}},
      {"-vornd.a", {}},
      {"-vornd0", {}},
      {"-vornd9Z", {"-vornd9", "-vorndZ"}},
      {"-vornl", {"-vornl"}},
      {"-vornla", {"-vornl", "-vorna"}},
      {"-vornl=x.lst", {"-vornl=x.lst"}},
      {"-vorng83", {"-vorng", "-vorn83"}},
      {"-vorn95", {"-vorn95"}},
      {"-vorn05", {"-vorn05"}},
      {"-vorn12", {"-vorn12"}},
      {"-vorn94", {}},
      {"-vorn83a", {}},
      {"-vorn2005", {"-vorn2005"}},
      {"-vorn2012", {"-vorn2012"}},
      {"-vorn2022", {}},
  });
}

// The "e" reaches just one letter: in "-vorneEF" the F stands by itself as "-vornF", while "eEeF"
// would give two e components. "-vornepprep.data" and "-vornep=prep.data" meet in the form with
// "=", but "-vorneI2" and "-vorneI=2" remain distinct.
TEST_F(SwitchMTest, TheEFamily) {
  Check({
      {"-vorne", {}},
      {"-vorneA", {"-vorneA"}},
      {"-vorneEF", {"-vorneE", "-vornF"}},
      {"-vorneEeFeGeSeVeYeueLel",
       {"-vorneE", "-vorneF", "-vorneG", "-vorneS", "-vorneV", "-vorneY", "-vorneu", "-vorneL",
        "-vornel"}},
      {"-vorneI=2", {"-vorneI=2"}},
      {"-vorneI2", {"-vorneI2"}},
      {"-vornei12a", {"-vornei12", "-vorna"}},
      {"-vorneDsym=1", {"-vorneDsym=1"}},
      {"-vornep", {}},
      {"-vornep=", {}},
      {"-vornepx", {}},
      {"-vornep=x", {"-vornep=x"}},
      {"-vornep=prep.data", {"-vornep=prep.data"}},
      {"-vornepprep.data", {"-vornep=prep.data"}},
      {"-vorneZ", {}},
      {"-vornae", {}},
  });
}

TEST_F(SwitchMTest, ListsAreReusedAndTextsShared) {
  Switch::M::Switch_List list;
  // Starts at a senseless value to show that the call sets it anew and does not count on from it.
  int32_t last = -1;
  Switch::M::Expand_Compiler_Switches("-vornabcfghpqrs", list, last);
  ASSERT_EQ(last, 10);
  EXPECT_EQ(list.Elements.size(), 10u);
  Switch::M::Expand_Compiler_Switches("-vornabcfghpqrstu", list, last);
  ASSERT_EQ(last, 12);
  // The vector's size is its room, not the number of components: ten letters fill it, the eleventh
  // doubles it to 20, and just the first 12 elements are valid.
  EXPECT_EQ(list.Elements.size(), 20u);  // doubled when full
  EXPECT_EQ(list.Element(12), "-vornu");
  Switch::M::Expand_Compiler_Switches("-vornaJ", list, last);
  EXPECT_EQ(last, 0);

  int32_t before = Switch::M::Normalized_Switch_Count();
  std::string_view first = Switch::M::Expanded_Compiler_Switches("-vornwa")[0];
  for (int i = 0; i < 100; ++i) {
    std::string again = "-vornwa";  // a fresh copy of the text each time
    std::string_view stored = Switch::M::Expanded_Compiler_Switches(again)[0];
    // Equal addresses, not merely equal texts, prove that the stored copy is shared.
    EXPECT_EQ(stored.data(), first.data());
  }
  EXPECT_EQ(Switch::M::Expanded_Compiler_Switches("-Wall")[0].data(), first.data());
  // At most "-vornwa" and "-Wall" can be new since the count was taken; an earlier test may have
  // stored them already, hence the upper bound in place of an exact number.
  EXPECT_LE(Switch::M::Normalized_Switch_Count(), before + 2);
  EXPECT_TRUE(Switch::M::Expanded_Compiler_Switches("-c").empty());

  // An empty text, even a view without storage, is stored once like any other.
  last = 0;
  Switch::M::Add_Switch_Component(std::string_view(), list, last);
  Switch::M::Add_Switch_Component(std::string_view(), list, last);
  ASSERT_EQ(last, 2);
  EXPECT_EQ(list.Element(1).data(), list.Element(2).data());
  EXPECT_TRUE(list.Element(2).empty());
}

// The bytes come from a fixed seed, so a failure can be repeated. Even rounds start with "-" and
// odd ones with "-vorn", followed by 0 to 11 bytes; the first round has 3 % 12 = 3. What is
// checked is that the call returns and yields no empty component.
TEST_F(SwitchMTest, OddBytesNeverFail) {
  uint32_t seed = 3;
  for (int round = 0; round < 2000; ++round) {
    std::string s = round % 2 ? "-vorn" : "-";
    int length = static_cast<int>(seed % 12);
    for (int i = 0; i < length; ++i) {
      // Unsigned arithmetic wraps by definition. The top byte is used because the low bits of such
      // a generator repeat after short periods.
      seed = seed * 1'103'515'245u + 12'345u;
      s.push_back(static_cast<char>(seed >> 24));
    }
    for (std::string_view c : Switch::M::Expanded_Compiler_Switches(s)) EXPECT_FALSE(c.empty());
  }
}

}  // namespace
