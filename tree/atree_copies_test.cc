// Kind changes, copies and rewrites.
#include "tree/atree_copies.h"

#include <gtest/gtest.h>

#include <string>

#include "core/snames_data.h"
#include "tree/atree.h"
#include "tree/einfo_entities.h"
#include "tree/nlists.h"
#include "tree/sinfo_nodes.h"
#include "tree/tree_test_support.h"

namespace {

using namespace Atree;
using namespace Sinfo::Nodes;
using Tree_Testing::Failure_Of;

class AtreeCopiesTest : public Tree_Testing::Tree_Test {
 protected:
  void SetUp() override {
    Tree_Test::SetUp();
    Atree_Initialize();
    Nlists::Nlists_Initialize();
  }
};

TEST_F(AtreeCopiesTest, KindChangeReportsAVanishingField) {
  Node_Id n = Create_Node(N_IDENTIFIER, 0);
  ASSERT_EQ(n, 2);
  Set_Chars(n, 77);
  EXPECT_EQ(Failure_Of([&] { Change_Node_Kind(n, N_NULL); }),
            "PROGRAM_ERROR: atree: vanishing field");
  EXPECT_EQ(Output_Text(),
            "N_IDENTIFIER --> N_NULL Nonzero field F_CHARS is vanishing for node 2\n");
  EXPECT_EQ(Nkind(n), N_IDENTIFIER);
  Set_Chars(n, 0);
  Change_Node_Kind(n, N_NULL);
  EXPECT_EQ(Nkind(n), N_NULL);
}

TEST_F(AtreeCopiesTest, EntityKindChangeReport) {
  Node_Id e = Create_Entity(N_DEFINING_IDENTIFIER, 0);
  Change_Entity_Kind(e, Einfo::Entities::E_PACKAGE);
  Einfo::Entities::Set_Abstract_States(e, 5);
  Tree_Testing::Written.clear();
  EXPECT_EQ(Failure_Of([&] { Change_Entity_Kind(e, Einfo::Entities::E_VARIABLE); }),
            "PROGRAM_ERROR: atree: vanishing field");
  std::string text = Output_Text();
  EXPECT_NE(text.find(": E_PACKAGE --> E_VARIABLE Nonzero field F_ABSTRACT_STATES is vanishing "
                      "\n(non-E_Void case)\n"
                      "    ...mutating node " +
                      std::to_string(e) + "\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.rfind("# ", 0), 0u);
  EXPECT_EQ(Einfo::Entities::Ekind(e), Einfo::Entities::E_PACKAGE);
}

TEST_F(AtreeCopiesTest, GrowingKindChangesExtendInPlaceOrMove) {
  Node_Kind_Type big = N_NULL_STATEMENT;
  for (int k = 0; k < Node_Kind_Count; ++k) {
    Node_Kind_Type kind = static_cast<Node_Kind_Type>(k);
    if (!Is_Defining_Kind(kind) && Kind_Slot_Count(kind) > Kind_Slot_Count(big)) big = kind;
  }
  Node_Id early = Create_Node(N_NULL_STATEMENT, 0);
  Node_Id last = Create_Node(N_NULL_STATEMENT, 0);
  int32_t base = Slots_Base_Of(last);
  Change_Node_Kind(last, big);
  EXPECT_EQ(Slots_Base_Of(last), base);
  EXPECT_EQ(Last_Slot_Index(last), Slots.Last_Index());
  int32_t old_base = Slots_Base_Of(early);
  Set_Sloc(early, 1234);
  Change_Node_Kind(early, big);
  EXPECT_NE(Slots_Base_Of(early), old_base);
  EXPECT_EQ(Sloc(early), 1234);
  EXPECT_EQ(Slots[old_base + 3], 0u);
}

TEST_F(AtreeCopiesTest, RewriteKeepsTheFirstOriginal) {
  Node_Id old_node = Create_Node(N_IDENTIFIER, 10);
  Set_Chars(old_node, 5);
  Node_Id first = Create_Node(N_NULL, 20);
  Rewrite_Node(old_node, first);
  Node_Id original = Original_Of(old_node);
  EXPECT_NE(original, old_node);
  EXPECT_EQ(Nkind(original), N_IDENTIFIER);
  EXPECT_EQ(Chars(original), 5);
  EXPECT_EQ(Nkind(old_node), N_NULL);
  Rewrite_Node(old_node, Create_Node(N_NULL_STATEMENT, 30));
  EXPECT_EQ(Original_Of(old_node), original);
  EXPECT_EQ(Sloc(old_node), 30);
}

TEST_F(AtreeCopiesTest, ReplaceKillsTheNewNode) {
  Node_Id old_node = Create_Node(N_IDENTIFIER, 10);
  Node_Id new_node = Create_Node(N_NULL, 20);
  Replace_Node(old_node, new_node);
  EXPECT_EQ(Nkind(new_node), N_UNUSED_AT_START);
  EXPECT_EQ(Slots_Base_Of(new_node), 2'147'483'647);
  EXPECT_EQ(Original_Of(old_node), old_node);
  EXPECT_EQ(Nkind(old_node), N_NULL);
  EXPECT_EQ(Sloc(old_node), 20);
}

TEST_F(AtreeCopiesTest, DuplicateNode) {
  EXPECT_EQ(Duplicate_Node(Empty), Empty);
  EXPECT_EQ(Duplicate_Node(Error_Node), Error_Node);
  List_Id l = Nlists::Create_Node_List();
  Node_Id member = Create_Node(N_NULL_STATEMENT, 7);
  Nlists::Append_To_List(member, l);
  Node_Id copy = Duplicate_Node(member);
  EXPECT_FALSE(In_List(copy));
  EXPECT_EQ(Link(copy), 0);
  EXPECT_EQ(Sloc(copy), 7);
  EXPECT_EQ(Original_Of(copy), copy);
  // The list copies use it now.
  List_Id copied = Nlists::Copy_Node_List(l);
  EXPECT_NE(Nlists::First_Of_List(copied), member);
  EXPECT_EQ(Nkind(Nlists::First_Of_List(copied)), N_NULL_STATEMENT);
}

TEST_F(AtreeCopiesTest, DuplicateSubtreeOfAnExpandedName) {
  Node_Id name = Create_Node(N_EXPANDED_NAME, 3);
  Node_Id prefix = Create_Node(N_IDENTIFIER, 4);
  Node_Id selector = Create_Node(N_IDENTIFIER, 5);
  Set_Prefix(name, prefix);
  Set_Selector_Name(name, selector);
  Set_Chars(name, Snames::Name_Op_Ne);
  Set_Has_Secondary_Private_View(name, true);
  Set_Redundant_Use(name, true);
  Set_Entity_Or_Associated_Node(name, prefix);
  Set_Etype(name, selector);
  Node_Id copy = Duplicate_Subtree(name);
  EXPECT_EQ(Nkind(copy), N_SELECTED_COMPONENT);
  EXPECT_EQ(Read_Tree_Field(copy, F_Etype), 0u);
  EXPECT_EQ(Entity_Or_Associated_Node(copy), Empty);
  EXPECT_NE(Prefix(copy), prefix);
  EXPECT_EQ(Parent_Of(Prefix(copy)), copy);
  EXPECT_EQ(Parent_Of(Selector_Name(copy)), copy);
  EXPECT_EQ(Sloc(Selector_Name(copy)), 5);
}

TEST_F(AtreeCopiesTest, DuplicateSubtreeOfAnEntityAndAList) {
  Node_Id e = Create_Entity(N_DEFINING_IDENTIFIER, 8);
  Set_Chars(e, 44);
  Einfo::Entities::Set_Is_Frozen(e, true);
  Node_Id copy = Duplicate_Subtree(e);
  EXPECT_NE(copy, e);
  EXPECT_EQ(Chars(copy), 44);
  EXPECT_EQ(Sloc(copy), 8);
  EXPECT_EQ(Einfo::Entities::Ekind(copy), Einfo::Entities::E_VOID);
  EXPECT_FALSE(Einfo::Entities::Is_Frozen(copy));
  // A list field: members copied in order, pre-order creation of the copies.
  Node_Id s = Create_Node(N_IF_STATEMENT, 1);
  Node_Id a = Create_Node(N_NULL_STATEMENT, 2), b = Create_Node(N_NULL_STATEMENT, 3);
  Set_Condition(s, Create_Node(N_IDENTIFIER, 4));
  Set_Then_Statements(s, Nlists::New_List_Of(a, b));
  Node_Id d = Duplicate_Subtree(s);
  List_Id then_copy = Then_Statements(d);
  EXPECT_NE(then_copy, Then_Statements(s));
  EXPECT_EQ(Nlists::Parent_Of_List(then_copy), d);
  Node_Id first = Nlists::First_Of_List(then_copy);
  EXPECT_EQ(Sloc(first), 2);
  EXPECT_EQ(Sloc(Nlists::Next_In_List(first)), 3);
  EXPECT_LT(Condition(d), first);  // Condition comes before Then_Statements
}

TEST_F(AtreeCopiesTest, DuplicateSubtreeOfADeepTreeUsesNoNativeRecursion) {
  Node_Id top = Create_Node(N_OP_MINUS, 0);
  Node_Id n = top;
  for (int i = 0; i < 200'000; ++i) {
    Node_Id next = Create_Node(N_OP_MINUS, i);
    Set_Right_Opnd(n, next);
    n = next;
  }
  Node_Id copy = Duplicate_Subtree(top);
  int depth = 0;
  for (Node_Id m = Right_Opnd(copy); m != Empty; m = Right_Opnd(m)) ++depth;
  EXPECT_EQ(depth, 200'000);
}

TEST_F(AtreeCopiesTest, ChangeToDefiningKindAndReinitialize) {
  Node_Id n = Create_Node(N_IDENTIFIER, 6);
  Set_Chars(n, 3);
  Set_Check_Actuals(n, true);
  Change_To_Defining_Kind(n);
  EXPECT_EQ(Nkind(n), N_DEFINING_IDENTIFIER);
  EXPECT_FALSE(Check_Actuals(n));
  EXPECT_EQ(Chars(n), 3);
  EXPECT_NE(Failure_Of([] { Change_To_Defining_Kind(Create_Node(N_NULL, 0)); }), "no failure");
  Node_Id r = Create_Node(N_IDENTIFIER, 9);
  Set_Chars(r, 4);
  Set_Analyzed(r, true);
  Reinitialize_Node_As(r, N_IF_STATEMENT);
  EXPECT_EQ(Nkind(r), N_IF_STATEMENT);
  EXPECT_EQ(Sloc(r), 9);
  EXPECT_FALSE(Analyzed(r));
  EXPECT_EQ(Condition(r), Empty);
}

}  // namespace
