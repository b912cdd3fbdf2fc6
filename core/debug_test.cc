#include "core/debug.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class DebugTest : public ::testing::Test {
 protected:
  void SetUp() override { Debug::Initialize(); }
  void TearDown() override { Debug::Initialize(); }
};

const std::string All_Flags = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

TEST_F(DebugTest, FamiliesAreSeparate) {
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
  EXPECT_FALSE(Debug::Plain_Flag('\xE4'));
  EXPECT_TRUE(Debug::Plain_Flag('d'));
  EXPECT_FALSE(Debug::Plain_Flag('D'));
}

}  // namespace
