// The bind environment table.
#include "bind/bind_env.h"

#include "bind/bind_test_support.h"
#include "core/namet.h"

namespace {

using BindEnvTest = Bind_Test::Binder_Fixture;

// Joins the pairs in table order, so one string comparison checks content and order together.
std::string Listed() {
  std::string all;
  for (const Bind_Env::Pair& p : Bind_Env::Bind_Environment_Pairs())
    all += Namet::Name_Text(p.Key) + "=" + Namet::Name_Text(p.Value) + ";";
  return all;
}

TEST_F(BindEnvTest, StoringReplacesAndListsEveryKeyOnce) {
  EXPECT_EQ(Listed(), "");
  Bind_Env::Store_Bind_Environment_Pair("name", "one");
  Bind_Env::Store_Bind_Environment_Pair("name", "two");
  Bind_Env::Store_Bind_Environment_Pair("flag", "");
  EXPECT_EQ(Namet::Name_Text(Bind_Env::Bind_Environment_Value(Namet::Find_Name_For_Text("name"))),
            "two");
  // Which chain a key falls in depends on the id the name table gave it, so either order is
  // accepted here.
  std::string listed = Listed();
  EXPECT_TRUE(listed == "name=two;flag=;" || listed == "flag=;name=two;") << listed;
  EXPECT_EQ(Bind_Env::Bind_Environment_Pairs().size(), 2u);

  // Keys in one class: the later one comes first.
  Bind_Env::Initialize();
  Types::Name_Id a = Namet::Find_Name_For_Text("k1");
  // Chains are chosen modulo 36, so an id 36 higher lands in the same chain as "k1".
  Types::Name_Id b = a + 36;
  // That id may not exist yet; filler names are entered until the name table reaches it.
  for (int i = 0; !Namet::Is_Valid_Name_Id(b); ++i)
    Namet::Find_Name_For_Text("filler" + std::to_string(i));
  Bind_Env::Set_Bind_Environment_Value(a, a);
  Bind_Env::Set_Bind_Environment_Value(b, b);
  auto pairs = Bind_Env::Bind_Environment_Pairs();
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].Key, b);
  EXPECT_EQ(pairs[1].Key, a);
}

TEST_F(BindEnvTest, LengthLimits) {
  std::string k255(255, 'k'), v255(255, 'v');
  Bind_Env::Store_Bind_Environment_Pair(k255, v255);
  // A length of exactly 255 is still accepted for both texts.
  EXPECT_EQ(Bind_Env::Bind_Environment_Pairs().size(), 1u);
  // Both texts are 256 long here, so the message shows that the key is tested first. The exit
  // happens in a child process and leaves this one running.
  EXPECT_EXIT(Bind_Env::Store_Bind_Environment_Pair(k255 + "k", v255 + "v"),
              ::testing::ExitedWithCode(4),
              "^vornbind: bind environment key \"" + k255 + "k\" too long\n$");
  EXPECT_EXIT(Bind_Env::Store_Bind_Environment_Pair("k", v255 + "v"), ::testing::ExitedWithCode(4),
              "^vornbind: bind environment value \"" + v255 + "v\" too long\n$");
}

}  // namespace
