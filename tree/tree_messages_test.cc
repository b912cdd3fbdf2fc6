#include "tree/tree_messages.h"

#include <gtest/gtest.h>

#include "core/namet.h"
#include "core/opt.h"
#include "core/warnsw.h"

namespace {

// Options and names are set up before the poster, and the options are reset again afterwards
// because the tests change the mode and the language version.
class TreeMessagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Opt::Initialize();
    Namet::Initialize();
    Tree_Messages::Initialize();
  }
  void TearDown() override { Opt::Initialize(); }
};

TEST_F(TreeMessagesTest, Ada2022FeatureIsASeriousError) {
  Warnsw::Warning_Flags = Warnsw::Initial_Warning_Flags;
  Warnsw::Set_Warning(Warnsw::Check_Unreferenced, true);
  Warnsw::Set_Warning(Warnsw::Check_Unreferenced_Formals, true);
  // Every warning bit but the two unreferenced ones, to show that the call clears those two and
  // nothing else.
  const auto other_bits =
      Warnsw::Warning_Flags & ~(Warnsw::Flag_Mask(Warnsw::Check_Unreferenced) |
                                Warnsw::Flag_Mask(Warnsw::Check_Unreferenced_Formals));
  Tree_Messages::Post_Ada_2022_Feature_Error("target name", 42);
  EXPECT_FALSE(Warnsw::Warning_On(Warnsw::Check_Unreferenced));
  EXPECT_FALSE(Warnsw::Warning_On(Warnsw::Check_Unreferenced_Formals));
  EXPECT_EQ(Warnsw::Warning_Flags, other_bits);
  // Two texts are posted but one error is counted, as the second, opened by a backslash, continues
  // the first.
  ASSERT_EQ(Tree_Messages::Posted_Count(), 2);
  EXPECT_EQ(Namet::Name_Text(Tree_Messages::Posted(1).Text), "target name is an Ada 2022 feature");
  EXPECT_EQ(Tree_Messages::Posted(1).Location, 42);
  EXPECT_EQ(Namet::Name_Text(Tree_Messages::Posted(2).Text),
            "\\unit must be compiled with -vorn2022 switch");
  EXPECT_EQ(Tree_Messages::Error_Count, 1);
  EXPECT_EQ(Tree_Messages::Serious_Error_Count, 1);
  EXPECT_EQ(Opt::Front_End_Mode, Opt::Check_Semantics);
}

TEST_F(TreeMessagesTest, ModeOtherThanGenerateCodeStays) {
  Opt::Front_End_Mode = Opt::Check_Syntax;
  Tree_Messages::Version_Pragma_Location = 7;
  Tree_Messages::Post_Ada_2022_Feature_Error("target name", 3);
  EXPECT_EQ(Opt::Front_End_Mode, Opt::Check_Syntax);
  ASSERT_EQ(Tree_Messages::Posted_Count(), 2);
  EXPECT_EQ(Namet::Name_Text(Tree_Messages::Posted(2).Text),
            "\\incompatible with Ada version set#");
  EXPECT_EQ(Tree_Messages::Posted(2).Insertion_Location, 7);
}

TEST_F(TreeMessagesTest, NothingUnderAda2022) {
  Opt::Language_Version_In_Force = Opt::Ada_2022;
  Tree_Messages::Post_Ada_2022_Feature_Error("target name", 3);
  EXPECT_EQ(Tree_Messages::Posted_Count(), 0);
  EXPECT_EQ(Tree_Messages::Serious_Error_Count, 0);
  EXPECT_EQ(Opt::Front_End_Mode, Opt::Generate_Code);
}

}  // namespace
