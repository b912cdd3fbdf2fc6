// Node utilities.
#include "tree/sinfo_utils.h"

#include <gtest/gtest.h>

#include "core/debug.h"
#include "tree/atree.h"
#include "tree/nlists.h"
#include "tree/sinfo_nodes.h"
#include "tree/tree_test_support.h"

namespace {

using namespace Atree;
using namespace Sinfo::Nodes;
using namespace Sinfo::Utils;
using Tree_Testing::Failure_Of;

class SinfoUtilsTest : public Tree_Testing::Tree_Test {
 protected:
  void SetUp() override {
    Tree_Test::SetUp();
    Atree_Initialize();
    Nlists::Nlists_Initialize();
  }
  static Node_Id Pragma_Named(Types::Name_Id name) {
    Node_Id p = Create_Node(N_PRAGMA, 0);
    Node_Id id = Create_Node(N_IDENTIFIER, 0);
    Set_Chars(id, name);
    Set_Pragma_Identifier(p, id);
    return p;
  }
};

TEST_F(SinfoUtilsTest, PragmaNameMappings) {
  Node_Id p = Pragma_Named(500);
  EXPECT_EQ(Effective_Pragma_Name(p), 500);
  Add_Pragma_Name_Mapping(500, 600);
  Add_Pragma_Name_Mapping(500, 700);
  EXPECT_EQ(Effective_Pragma_Name(p), 600);
  EXPECT_EQ(Pragma_Identifier_Name(p), 500);
  for (int i = 2; i < Pragma_Mapping_Limit; ++i) Add_Pragma_Name_Mapping(1000 + i, 1);
  EXPECT_EQ(Failure_Of([] { Add_Pragma_Name_Mapping(1, 2); }),
            "SINFO.UTILS.TOO_MANY_PRAGMA_MAPPINGS: sinfo-utils:339");
  EXPECT_EQ(Effective_Pragma_Name(Pragma_Named(1)), 1);
}

TEST_F(SinfoUtilsTest, SharedFieldViews) {
  struct Case {
    Node_Id Node;
    bool Entity, Associated;
  } cases[] = {
      {-1, false, false},
      {2'000'000'000, false, false},
      {Empty, false, false},
      {Create_Node(N_IDENTIFIER, 0), true, true},
      {Create_Node(N_FREEZE_ENTITY, 0), true, false},
      {Create_Node(N_AGGREGATE, 0), false, true},
      {Create_Node(N_NULL_STATEMENT, 0), false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Holds_Entity_Reference(c.Node), c.Entity) << c.Node;
    EXPECT_EQ(Holds_Associated_Node(c.Node), c.Associated) << c.Node;
  }
}

TEST_F(SinfoUtilsTest, ParentsAndArguments) {
  EXPECT_EQ(Parent_Kind_Of(Empty), N_EMPTY);
  Node_Id parent = Create_Node(N_ASYNCHRONOUS_SELECT, 0);
  Node_Id child = Create_Node(N_NULL_STATEMENT, 0);
  Set_Abortable_Part(parent, child);
  EXPECT_EQ(Parent_Kind_Of(child), N_ASYNCHRONOUS_SELECT);
  Node_Id orphan = Create_Node(N_NULL_STATEMENT, 0);
  Copy_Parent(orphan, Empty);
  Copy_Parent(Empty, child);
  Copy_Parent(orphan, child);
  EXPECT_EQ(Parent_Of(orphan), parent);
  EXPECT_EQ(Failure_Of([&] { Copy_Parent(orphan, Empty); }),
            "SYSTEM.ASSERTIONS.ASSERT_FAILURE: sinfo-utils:150");
  Node_Id association = Create_Node(N_PRAGMA_ARGUMENT_ASSOCIATION, 0);
  Node_Id expression = Create_Node(N_IDENTIFIER, 0);
  Set_Expression(association, expression);
  EXPECT_EQ(Unwrap_Argument_Association(association), expression);
  EXPECT_EQ(Unwrap_Argument_Association(expression), expression);
  Node_Id statement = Create_Node(N_IF_STATEMENT, 100);
  Set_End_Location(statement, 142);
  EXPECT_EQ(End_Location_Of(statement), 142);
  EXPECT_NE(Failure_Of([&] { End_Location_Of(child); }), "no failure");
}

TEST_F(SinfoUtilsTest, CheckedSlotsAndFieldKinds) {
  Node_Id n = Create_Node(N_IDENTIFIER, 0);
  Set_Checked_Slot_Value(n, 6, 99);
  EXPECT_EQ(Checked_Slot_Value(n, 6), 99u);
  EXPECT_EQ(Chars(n), 99);
  EXPECT_NE(Failure_Of([&] { Checked_Slot_Value(n, Node_Slot_Count(n)); }), "no failure");
  int passing = 0;
  for (int k = 0; k < 20; ++k) passing += Is_Id_Or_Number_Field_Kind(static_cast<Field_Kind>(k));
  EXPECT_EQ(passing, 12);
}

TEST_F(SinfoUtilsTest, NodeWatchReport) {
  Node_Id id = Create_Node(N_IDENTIFIER, -1);
  Node_Id e = Create_Entity(N_DEFINING_IDENTIFIER, -1);
  Node_Watch_Report(id);
  EXPECT_EQ(Output_Text(), "");
  Debug::Store_Debug_Flag('n', true);
  Node_Watch_Report(id);
  Node_Watch_Report(e);
  EXPECT_EQ(Output_Text(), "Node node Id = " + std::to_string(id) +
                               "  <no location>  N_IDENTIFIER\n" + "Node entity Id = " +
                               std::to_string(e) + "  <no location>  N_DEFINING_IDENTIFIER\n");
  Tree_Testing::Written.clear();
  Watched_Node = id;
  Node_Watch_Report(id);
  Watched_Node = -1;
  EXPECT_EQ(Output_Text(), "Node node Id = " + std::to_string(id) +
                               "  <no location>  N_IDENTIFIER\nWatched node " + std::to_string(id) +
                               "\n");
}

}  // namespace
