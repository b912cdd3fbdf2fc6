/*
 * Checks that the flag families stay apart, that characters naming no flag are ignored, and that
 * the plain path follows both of its sources. The flags are globals, so the fixture runs
 * Initialize around each test. Tests of the plain path set VORN_PLAIN_PATH themselves, so that a
 * value from outside cannot decide the result.
 */
#include "core/debug.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/support.h"

namespace {

class DebugTest : public ::testing::Test {
 protected:
  void SetUp() override { Debug::Initialize(); }
  // Runs after the test body's locals are destroyed, so it reads the environment as Env_Guard
  // leaves it.
  void TearDown() override { Debug::Initialize(); }
};

const std::string All_Flags = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

TEST_F(DebugTest, FamiliesAreSeparate) {
  // Pairs a setter with its reader, so the loops can write one family and read all three.
  struct Family {
    void (*Store)(char, bool);
    bool (*Read)(char);
  };
  const Family families[] = {{Debug::Store_Debug_Flag, Debug::Plain_Flag},
                             {Debug::Store_Dotted_Debug_Flag, Debug::Dotted_Flag},
                             {Debug::Store_Underscore_Debug_Flag, Debug::Underscore_Flag}};
  EXPECT_EQ(All_Flags.size(), 61u);
  for (size_t f = 0; f < 3; ++f) {
    for (char c : All_Flags) {
      families[f].Store(c, true);
      for (size_t g = 0; g < 3; ++g) EXPECT_EQ(families[g].Read(c), f == g) << c << f << g;
      // Cleared again so that the next family's round finds this character unset everywhere.
      families[f].Store(c, false);
      EXPECT_FALSE(families[f].Read(c));
    }
  }
}

TEST_F(DebugTest, CharactersThatNameNoFlag) {
  for (char c : std::string("0.-_ \x80\xE4")) {
    Debug::Store_Debug_Flag(c, true);
    EXPECT_FALSE(Debug::Plain_Flag(c)) << int(c);
  }
  // An upper-half character does not read the flag of its lower seven bits.
  Debug::Store_Debug_Flag('d', true);
  // 0xE4 is 0x80 plus 0x64, the code of 'd', so an index cut to seven bits would find the flag
  // just set.
  EXPECT_FALSE(Debug::Plain_Flag('\xE4'));
  EXPECT_TRUE(Debug::Plain_Flag('d'));
  EXPECT_FALSE(Debug::Plain_Flag('D'));
}

// The plain path: the flag 'P' of the plain family, or the environment.
TEST_F(DebugTest, PlainPathFromTheFlagOrTheEnvironment) {
  Test_Support::Env_Guard env;
  env.Set("VORN_PLAIN_PATH", std::nullopt);
  Debug::Initialize();
  EXPECT_FALSE(Debug::Plain_Path());
  Debug::Store_Dotted_Debug_Flag('P', true);
  Debug::Store_Underscore_Debug_Flag('P', true);
  EXPECT_FALSE(Debug::Plain_Path());
  Debug::Store_Debug_Flag('P', true);
  EXPECT_TRUE(Debug::Plain_Path());

  const struct {
    const char* Value;
    bool On;
  } values[] = {{"1", true}, {"yes", true}, {"", false}, {"0", false}};
  for (const auto& v : values) {
    env.Set("VORN_PLAIN_PATH", v.Value);
    // Plain_Path uses the value cached here, so this must follow each Set. It also clears the 'P'
    // stored above, which would make every row true. Plain_Path_Asked reads the environment
    // itself, and an argc of 1 leaves it no arguments to scan.
    Debug::Initialize();
    EXPECT_EQ(Debug::Plain_Path(), v.On) << v.Value;
    char program[] = "vornbind";
    char* argv[] = {program, nullptr};
    EXPECT_EQ(Debug::Plain_Path_Asked(1, argv), v.On) << v.Value;
  }
}

// Before the command line is scanned: a "-d" argument that sets the plain
// flag 'P', whatever other flags it sets.
TEST_F(DebugTest, PlainPathAskedOnTheCommandLine) {
  Test_Support::Env_Guard env;
  env.Set("VORN_PLAIN_PATH", std::nullopt);
  // A '.' or '_' uses up just one character: "-d.xP" still reaches a plain 'P', while "-d.P"
  // spends it on the dotted family. The last row shows that the scan continues past an argument
  // that is no switch.
  const struct {
    std::vector<std::string> Args;
    bool Asked;
  } cases[] = {
      {{"-dP"}, true},   {{"-c", "-daPb", "main"}, true},
      {{"-d.xP"}, true}, {{"-d_P"}, false},
      {{"-d.P"}, false}, {{"-d"}, false},
      {{"-d5P"}, false}, {{"-P", "dP", "-xdP"}, false},
      {{"-d_"}, false},  {{"main", "-dP"}, true},
  };
  for (const auto& c : cases) {
    std::vector<std::string> texts = c.Args;
    texts.insert(texts.begin(), "vornbind");
    std::vector<char*> argv;
    // The pointers are taken after the program name is inserted, since the insertion moves the
    // strings. The copy in texts is needed because argv wants writable characters.
    for (std::string& t : texts) argv.push_back(t.data());
    argv.push_back(nullptr);
    EXPECT_EQ(Debug::Plain_Path_Asked(static_cast<int>(texts.size()), argv.data()), c.Asked)
        << c.Args[0];
  }
}

}  // namespace
