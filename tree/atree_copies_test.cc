// Kind changes, copies and rewrites.
#include "tree/atree_copies.h"

#include <gtest/gtest.h>

#include <string>

#include "core/snames_data.h"
#include "source/erroutc.h"
#include "tree/atree.h"
#include "tree/einfo_entities.h"
#include "tree/nlists.h"
#include "tree/sinfo_nodes.h"
#include "tree/tree_test_support.h"

namespace {

using namespace Atree;
using namespace Sinfo::Nodes;
using Tree_Testing::Failure_Of;

// Matches only when the text begins with the atree assertion prefix, because rfind with start
// position 0 tries no later position. A vanishing-field report begins with PROGRAM_ERROR and
// therefore does not count as an internal check.
bool Is_Internal_Check(const std::string& failure) {
  return failure.rfind("SYSTEM.ASSERTIONS.ASSERT_FAILURE: atree:", 0) == 0;
}

class AtreeCopiesTest : public Tree_Testing::Tree_Test {
 protected:
  // Atree_Initialize makes nodes 0 and 1 (Empty and Error_Node), so the first node a test creates
  // has id 2. The first test below names that id in its expected report.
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
  // The check runs before the kind is stored: the report is written, the exception leaves, and the
  // node is still an N_IDENTIFIER with its field intact.
  EXPECT_EQ(Failure_Of([&] { Change_Node_Kind(n, N_NULL); }),
            "PROGRAM_ERROR: atree: vanishing field");
  EXPECT_EQ(Output_Text(),
            "N_IDENTIFIER --> N_NULL Nonzero field F_CHARS is vanishing for node 2\n");
  EXPECT_EQ(Nkind(n), N_IDENTIFIER);
  // With F_CHARS back at zero nothing would be lost, so the same change now goes through.
  Set_Chars(n, 0);
  Change_Node_Kind(n, N_NULL);
  EXPECT_EQ(Nkind(n), N_NULL);
}

TEST_F(AtreeCopiesTest, EntityKindChangeReport) {
  Node_Id e = Create_Entity(N_DEFINING_IDENTIFIER, 0);
  Change_Entity_Kind(e, Einfo::Entities::E_PACKAGE);
  Einfo::Entities::Set_Abstract_States(e, 5);
  // Drops everything written so far, so that the test for a leading "# " looks at the start of
  // this report alone.
  Tree_Testing::Written.clear();
  EXPECT_EQ(Failure_Of([&] { Change_Entity_Kind(e, Einfo::Entities::E_VARIABLE); }),
            "PROGRAM_ERROR: atree: vanishing field");
  std::string text = Output_Text();
  // Searches for the part from the kinds onward instead of comparing the whole text, since the
  // front of the report is not spelled out here. The entity id is inserted because it comes from
  // creation and is not fixed by the test.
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
  // Finds the non-defining kind with the most slots, so that a change from N_NULL_STATEMENT has to
  // grow. Defining kinds are left out because Create_Node and these node changes do not deal in
  // entities. On a tie the first kind found stays.
  for (int k = 0; k < Node_Kind_Count; ++k) {
    Node_Kind_Type kind = static_cast<Node_Kind_Type>(k);
    if (!Is_Defining_Kind(kind) && Kind_Slot_Count(kind) > Kind_Slot_Count(big)) big = kind;
  }
  Node_Id early = Create_Node(N_NULL_STATEMENT, 0);
  Node_Id last = Create_Node(N_NULL_STATEMENT, 0);
  int32_t base = Slots_Base_Of(last);
  // The slots of the node created last end the slot table, so they can grow where they are: the
  // base stays and the node's last slot becomes the table's last.
  Change_Node_Kind(last, big);
  EXPECT_EQ(Slots_Base_Of(last), base);
  EXPECT_EQ(Last_Slot_Index(last), Slots.Last_Index());
  // The base has to be read before the change, because afterwards only this saved value still
  // leads to the vacated area.
  int32_t old_base = Slots_Base_Of(early);
  Set_Sloc(early, 1234);
  // The slots of the next node lie directly behind this one, so growth in place would overwrite
  // them. The contents move to a new area and the base changes.
  Change_Node_Kind(early, big);
  EXPECT_NE(Slots_Base_Of(early), old_base);
  EXPECT_EQ(Sloc(early), 1234);
  // Offset 3 is the slot of the Sloc. It held 1234 before the move, so a zero proves that the old
  // area is cleared and not just abandoned.
  EXPECT_EQ(Slots[old_base + 3], 0u);
}

TEST_F(AtreeCopiesTest, RewriteKeepsTheFirstOriginal) {
  Node_Id old_node = Create_Node(N_IDENTIFIER, 10);
  Set_Chars(old_node, 5);
  Node_Id first = Create_Node(N_NULL, 20);
  // The first rewrite saves the old contents in a separate node before overwriting, and links the
  // rewritten node to it. The id of old_node stays valid for whoever refers to it and now shows
  // the N_NULL.
  Rewrite_Node(old_node, first);
  Node_Id original = Original_Of(old_node);
  EXPECT_NE(original, old_node);
  EXPECT_EQ(Nkind(original), N_IDENTIFIER);
  EXPECT_EQ(Chars(original), 5);
  EXPECT_EQ(Nkind(old_node), N_NULL);
  // A node that already has an original gets no second one: the N_NULL in between is lost, and
  // Original_Of still leads to the identifier with Chars 5. The Sloc is that of the latest
  // contents, 30.
  Rewrite_Node(old_node, Create_Node(N_NULL_STATEMENT, 30));
  EXPECT_EQ(Original_Of(old_node), original);
  EXPECT_EQ(Sloc(old_node), 30);
}

TEST_F(AtreeCopiesTest, ReplaceKillsTheNewNode) {
  Node_Id old_node = Create_Node(N_IDENTIFIER, 10);
  Node_Id new_node = Create_Node(N_NULL, 20);
  // Unlike a rewrite, a replacement saves no original, so old_node stays its own original. The new
  // node is used up: its contents now live under the old id.
  Replace_Node(old_node, new_node);
  EXPECT_EQ(Nkind(new_node), N_UNUSED_AT_START);
  // The largest 32-bit value as slot base marks a node without slots. A later slot access through
  // the dead id falls outside the table and fails instead of reading another node's data.
  EXPECT_EQ(Slots_Base_Of(new_node), 2'147'483'647);
  EXPECT_EQ(Original_Of(old_node), old_node);
  EXPECT_EQ(Nkind(old_node), N_NULL);
  EXPECT_EQ(Sloc(old_node), 20);
}

TEST_F(AtreeCopiesTest, DuplicateNode) {
  // The two special nodes are shared by the whole tree and are returned as they are, so callers
  // can pass them without a test of their own.
  EXPECT_EQ(Duplicate_Node(Empty), Empty);
  EXPECT_EQ(Duplicate_Node(Error_Node), Error_Node);
  List_Id l = Nlists::Create_Node_List();
  Node_Id member = Create_Node(N_NULL_STATEMENT, 7);
  Nlists::Append_To_List(member, l);
  // The source is a list member, so its link holds a list id. The copy must not inherit it: it
  // would claim a membership that the list does not know of. In_List is therefore false and the
  // link 0.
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
  // The fields set from here on describe the name after analysis. They are all nonzero, so that a
  // value carried over into the copy would show up.
  Set_Chars(name, Snames::Name_Op_Ne);
  Set_Has_Secondary_Private_View(name, true);
  Set_Redundant_Use(name, true);
  Set_Entity_Or_Associated_Node(name, prefix);
  Set_Etype(name, selector);
  // The copy becomes an N_SELECTED_COMPONENT, with the type and entity references emptied. The
  // prefix and selector are copied as new nodes and get the copy as parent, so the two trees share
  // no child.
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
  // An entity's copy keeps its name and location but starts again as E_VOID without the frozen
  // mark, so what was established about the source entity is not claimed for the copy.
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
  // Storing the list in the field also makes the statement its parent. The copied list has to get
  // the copy as parent in the same way, which is checked further down.
  Set_Then_Statements(s, Nlists::New_List_Of(a, b));
  Node_Id d = Duplicate_Subtree(s);
  List_Id then_copy = Then_Statements(d);
  EXPECT_NE(then_copy, Then_Statements(s));
  EXPECT_EQ(Nlists::Parent_Of_List(then_copy), d);
  Node_Id first = Nlists::First_Of_List(then_copy);
  EXPECT_EQ(Sloc(first), 2);
  EXPECT_EQ(Sloc(Nlists::Next_In_List(first)), 3);
  // Ids rise with creation, so a lower id for the copied condition means that it was made before
  // the first copied statement. Code that compares node ids depends on such an order.
  EXPECT_LT(Condition(d), first);  // Condition comes before Then_Statements
}

TEST_F(AtreeCopiesTest, DuplicateSubtreeOfADeepTreeUsesNoNativeRecursion) {
  Node_Id top = Create_Node(N_OP_MINUS, 0);
  Node_Id n = top;
  // Builds a chain of 200,001 operators, each one the right operand of the one before. A copy that
  // called itself once per level could use up the native stack at such a depth.
  for (int i = 0; i < 200'000; ++i) {
    Node_Id next = Create_Node(N_OP_MINUS, i);
    Set_Right_Opnd(n, next);
    n = next;
  }
  Node_Id copy = Duplicate_Subtree(top);
  int depth = 0;
  // Counting begins at the operand of the top node, so the top itself is not included and the
  // result equals the number of links, 200,000. The innermost operator has no operand and ends the
  // walk.
  for (Node_Id m = Right_Opnd(copy); m != Empty; m = Right_Opnd(m)) ++depth;
  EXPECT_EQ(depth, 200'000);
}

TEST_F(AtreeCopiesTest, ChangeToDefiningKindAndReinitialize) {
  Node_Id n = Create_Node(N_IDENTIFIER, 6);
  Set_Chars(n, 3);
  Set_Check_Actuals(n, true);
  // The node keeps its id and name and becomes the matching defining kind. The Check_Actuals mark
  // is cleared on the way and does not pass to the definition.
  Change_To_Defining_Kind(n);
  EXPECT_EQ(Nkind(n), N_DEFINING_IDENTIFIER);
  EXPECT_FALSE(Check_Actuals(n));
  EXPECT_EQ(Chars(n), 3);
  // N_NULL has no defining counterpart, so the call fails. Only the fact of a failure is checked,
  // not its text.
  EXPECT_NE(Failure_Of([] { Change_To_Defining_Kind(Create_Node(N_NULL, 0)); }), "no failure");
  Node_Id r = Create_Node(N_IDENTIFIER, 9);
  Set_Chars(r, 4);
  Set_Analyzed(r, true);
  // In contrast to Change_Node_Kind, this discards nonzero fields without complaint: Chars is 4
  // and Analyzed is set, yet the call succeeds. The location stays, and the fields of the new kind
  // start out empty.
  Reinitialize_Node_As(r, N_IF_STATEMENT);
  EXPECT_EQ(Nkind(r), N_IF_STATEMENT);
  EXPECT_EQ(Sloc(r), 9);
  EXPECT_FALSE(Analyzed(r));
  EXPECT_EQ(Condition(r), Empty);
}

TEST_F(AtreeCopiesTest, SwapEntitiesExchangesEntriesAndDefiningIdentifiers) {
  Node_Id d1 = Create_Node(N_OBJECT_DECLARATION, 1), d2 = Create_Node(N_OBJECT_DECLARATION, 2);
  // The two locations differ and are printed with different words, -1 as <no location> and -2 as
  // <standard location>, so the output below shows which contents each id holds.
  Node_Id e1 = Create_Entity(N_DEFINING_IDENTIFIER, -1);
  Node_Id e2 = Create_Entity(N_DEFINING_IDENTIFIER, -2);
  Set_Chars(e1, 5);
  Set_Chars(e2, 6);
  Set_Defining_Identifier(d1, e1);
  Set_Defining_Identifier(d2, e2);
  const int32_t base1 = Slots_Base_Of(e1), base2 = Slots_Base_Of(e2);
  // The flag makes the swap write one line for each entity. It is switched off straight afterwards
  // so that the later creations and swaps write nothing.
  Debug::Store_Debug_Flag('n', true);
  Swap_Entities(e1, e2);
  Debug::Store_Debug_Flag('n', false);
  // Each id now names the other's contents, and each declaration the id
  // that holds its entity's contents.
  EXPECT_EQ(Slots_Base_Of(e1), base2);
  EXPECT_EQ(Slots_Base_Of(e2), base1);
  EXPECT_EQ(Chars(e1), 6);
  EXPECT_EQ(Sloc(e1), -2);
  // Entity e1 now holds what was in e2, whose parent was d2. To match, d2 must name e1, or the
  // declaration and its entity would point at different partners.
  EXPECT_EQ(Parent_Of(e1), d2);
  EXPECT_EQ(Parent_Of(e2), d1);
  EXPECT_EQ(Defining_Identifier(d1), e2);
  EXPECT_EQ(Defining_Identifier(d2), e1);
  // The lines are written after the exchange: e1 already shows the location -2 that it took over
  // from e2.
  EXPECT_EQ(Output_Text(), "Node entity Id = " + std::to_string(e1) +
                               "  <standard location>  N_DEFINING_IDENTIFIER\n"
                               "Node entity Id = " +
                               std::to_string(e2) + "  <no location>  N_DEFINING_IDENTIFIER\n");

  // With one parent missing no declaration is changed.
  Node_Id orphan = Create_Entity(N_DEFINING_IDENTIFIER, -3);
  // At this point e1 holds the contents whose parent is d2, and orphan has no parent. The parents
  // change places with the contents, but d2 goes on naming e1.
  Swap_Entities(e1, orphan);
  EXPECT_EQ(Parent_Of(e1), Empty);
  EXPECT_EQ(Parent_Of(orphan), d2);
  EXPECT_EQ(Defining_Identifier(d2), e1);
  EXPECT_EQ(Sloc(orphan), -2);

  // Only entities outside lists.
  const int32_t kept = Slots_Base_Of(e1);
  Node_Id plain = Create_Node(N_IDENTIFIER, 0);
  // The plain identifier is tried in both positions, since each argument has to be an entity by
  // itself.
  EXPECT_TRUE(Is_Internal_Check(Failure_Of([&] { Swap_Entities(e1, plain); })));
  EXPECT_TRUE(Is_Internal_Check(Failure_Of([&] { Swap_Entities(plain, e1); })));
  Node_Id member = Create_Entity(N_DEFINING_IDENTIFIER, 40);
  Nlists::New_List_From(member);
  EXPECT_TRUE(Is_Internal_Check(Failure_Of([&] { Swap_Entities(e1, member); })));
  EXPECT_EQ(Slots_Base_Of(e1), kept);
}

TEST_F(AtreeCopiesTest, ClearsTouchTheirOwnWordsOnly) {
  // The order of creation matters: b follows a, and e lies between b and c. A clear that runs past
  // the end of its node would therefore damage a neighbour that is checked later.
  Node_Id a = Create_Node(N_IDENTIFIER, 11);
  Node_Id b = Create_Node(N_IDENTIFIER, 12);
  Node_Id e = Create_Entity(N_DEFINING_IDENTIFIER, 13);
  Node_Id c = Create_Node(N_IDENTIFIER, 14);
  for (Node_Id n : {a, b, e, c}) {
    // The name depends on the id, for example 102 for node 2, so a value that belongs to another
    // node would be noticed as well.
    Set_Chars(n, 100 + n);
    Set_Comes_From_Source(n, true);
  }
  // Looks at both stores of a node: the three header words kept with its offsets entry, and the
  // field slots in the slot table.
  auto all_zero = [](Node_Id n) {
    for (int32_t i = 0; i < 3; ++i)
      if (Node_Offsets[n].Header_Slots[i] != 0) return false;
    for (int32_t i = First_Field_Slot_Index(n); i <= Last_Slot_Index(n); ++i)
      if (Slots[i] != 0) return false;
    return true;
  };
  auto intact = [](Node_Id n, Source_Ptr sloc) {
    return Sloc(n) == sloc && Chars(n) == 100 + n && Comes_From_Source(n);
  };

  // The slots of its kind's count go, whatever the size of the node.
  const int32_t a_base = Slots_Base_Of(a), a_last = Last_Slot_Index(a);
  Clear_Node(a);
  // Clearing does not release the area: the node keeps its base and its slots are merely zero.
  EXPECT_EQ(Node_Offsets[a].Slots_Base, a_base);
  for (int32_t i = a_base + 3; i <= a_last; ++i) EXPECT_EQ(Slots[i], 0u) << i;
  EXPECT_EQ(Nkind(a), N_UNUSED_AT_START);
  const int32_t e_first = First_Field_Slot_Index(e), e_last = Last_Slot_Index(e);
  // An entity has 64 slots, three of them in the header, which leaves 61 in the table.
  EXPECT_EQ(e_last - e_first + 1, 61);
  Clear_Node(e);
  for (int32_t i = e_first; i <= e_last; ++i) EXPECT_EQ(Slots[i], 0u) << i;
  EXPECT_TRUE(intact(b, 12));
  EXPECT_TRUE(intact(c, 14));

  // The header alone: the slots stay.
  Clear_Header(b);
  EXPECT_EQ(Nkind(b), N_UNUSED_AT_START);
  EXPECT_FALSE(Comes_From_Source_Of(b));
  EXPECT_EQ(Sloc_Of(b), 12);
  // The name is read from slot 6 directly. The header no longer says that the node is an
  // identifier, so access by field, which depends on the kind, is no use here.
  EXPECT_EQ(Slots[Slots_Base_Of(b) + 6], static_cast<uint32_t>(100 + b));

  // A range: its ends included, an empty range nothing.
  const int32_t first = First_Field_Slot_Index(c) + 1, last = Last_Slot_Index(c);
  // An end one below the start is the form of an empty range and must change nothing.
  Clear_Slot_Range(first, first - 1);
  EXPECT_TRUE(intact(c, 14));
  Clear_Slot_Range(first, last);
  EXPECT_EQ(Sloc(c), 14);
  EXPECT_EQ(Chars(c), 0);
  // This flag lives in the header and not in the slot table, so no slot range reaches it.
  EXPECT_TRUE(Comes_From_Source(c));
  EXPECT_FALSE(all_zero(c));
  Clear_Node(c);
  EXPECT_TRUE(all_zero(c));
}

TEST_F(AtreeCopiesTest, DuplicateKeepingParentTakesOverTheChildren) {
  EXPECT_EQ(Duplicate_Keeping_Parent(Empty), Empty);
  Node_Id statement = Create_Node(N_SIMPLE_RETURN_STATEMENT, 1);
  Node_Id call = Create_Node(N_FUNCTION_CALL, 2);
  Node_Id name = Create_Node(N_IDENTIFIER, 3);
  Node_Id type = Create_Node(N_IDENTIFIER, 4);
  Node_Id holder = Create_Node(N_OBJECT_DECLARATION, 5);
  Set_Expression(statement, call);
  Set_Name(call, name);
  Set_Expression(holder, type);  // its parent is another node
  // Written as a bare value, without touching the parent of the type node. The call thus refers to
  // a node that belongs to holder.
  Write_Tree_Field(call, F_Etype, static_cast<uint32_t>(type));
  List_Id actuals = Nlists::New_List_From(Create_Node(N_IDENTIFIER, 6));
  Set_Parameter_Associations(call, actuals);

  // The name and the actuals had the call as parent and pass to the copy, so the source still
  // refers to children that no longer point back to it. The copy takes the source's parent, though
  // that parent's field is not changed.
  Node_Id copy = Duplicate_Keeping_Parent(call);
  EXPECT_NE(copy, call);
  EXPECT_EQ(Parent_Of(copy), statement);
  EXPECT_EQ(Expression(statement), call);  // the caller puts the copy in place
  EXPECT_EQ(Name(copy), name);
  EXPECT_EQ(Parent_Of(name), copy);
  EXPECT_EQ(Nlists::Parent_Of_List(actuals), copy);
  EXPECT_EQ(Parent_Of(type), holder);  // a reference, not a child of the call
  EXPECT_EQ(Original_Of(copy), copy);

  // A list member: the copy is outside the list, under the list's parent.
  Node_Id member = Nlists::First_Of_List(actuals);
  Node_Id member_copy = Duplicate_Keeping_Parent(member);
  EXPECT_FALSE(In_List(member_copy));
  // The list of actuals was taken over by the first copy, so the parent reached through the list
  // is now that copy and not the call.
  EXPECT_EQ(Parent_Of(member_copy), copy);
  EXPECT_EQ(Nlists::First_Of_List(actuals), member);

  // A rewritten node: the copy shares its original.
  Node_Id rewritten = Create_Node(N_IDENTIFIER, 7);
  Rewrite_Node(rewritten, Create_Node(N_NULL, 8));
  // The copy of a rewritten node leads to the same saved original as its source. A node that was
  // never rewritten gives a copy that is its own original, as checked above.
  Node_Id rewritten_copy = Duplicate_Keeping_Parent(rewritten);
  EXPECT_EQ(Original_Of(rewritten_copy), Original_Of(rewritten));
  EXPECT_NE(Original_Of(rewritten_copy), rewritten_copy);
}

TEST_F(AtreeCopiesTest, DuplicateKeepingParentAndTheActualsOfCalls) {
  // Actuals whose list another node holds move to the copy only under the
  // option, and only for calls.
  struct Case {
    Node_Kind_Type Kind;
    bool Option;
    bool Moved;
  } cases[] = {
      {N_FUNCTION_CALL, false, false},
      {N_FUNCTION_CALL, true, true},
      {N_PROCEDURE_CALL_STATEMENT, true, true},
  };
  // Each round lets other own the list and gives call the same list by a bare field write, so the
  // list's parent is not the node being copied. By the usual rule such a list would stay with its
  // owner.
  for (const Case& c : cases) {
    Node_Id call = Create_Node(c.Kind, 1);
    Node_Id other = Create_Node(c.Kind, 2);
    List_Id actuals = Nlists::New_List_From(Create_Node(N_IDENTIFIER, 3));
    Set_Parameter_Associations(other, actuals);
    Write_Tree_Field(call, F_Parameter_Associations, static_cast<uint32_t>(actuals));
    Reparent_Call_Actuals = c.Option;
    Node_Id copy = Duplicate_Keeping_Parent(call);
    // The option is global, so it is put back before the next round and before other tests run.
    Reparent_Call_Actuals = false;
    EXPECT_EQ(Nlists::Parent_Of_List(actuals), c.Moved ? copy : other) << c.Kind;
    // Whoever ends up as the list's parent, the copy's field holds the same list: the actuals are
    // taken over and not duplicated.
    EXPECT_EQ(Parameter_Associations(copy), actuals) << c.Kind;
  }
  // A call without actuals under the option: there is no list to give a new parent, and the copy
  // must simply have none.
  Node_Id call = Create_Node(N_FUNCTION_CALL, 1);
  Reparent_Call_Actuals = true;
  Node_Id copy = Duplicate_Keeping_Parent(call);
  Reparent_Call_Actuals = false;
  EXPECT_EQ(Parameter_Associations(copy), No_Node_List);
}

TEST_F(AtreeCopiesTest, ReparentChildrenAndDirectChildren) {
  Node_Id ref = Create_Node(N_FUNCTION_CALL, 1);
  Node_Id fix = Create_Node(N_FUNCTION_CALL, 2);
  Node_Id mine = Create_Node(N_IDENTIFIER, 3), theirs = Create_Node(N_IDENTIFIER, 4);
  Set_Name(ref, mine);
  // Puts fix in the state of a raw copy: it holds the same child and list as ref, while their
  // parent is still ref.
  Write_Tree_Field(fix, F_Name, static_cast<uint32_t>(mine));
  Write_Tree_Field(fix, F_Etype, static_cast<uint32_t>(theirs));
  Set_Parent_Of(theirs, Create_Node(N_NULL_STATEMENT, 5));
  List_Id actuals = Nlists::New_List_From(Create_Node(N_IDENTIFIER, 6));
  Set_Parameter_Associations(ref, actuals);
  Write_Tree_Field(fix, F_Parameter_Associations, static_cast<uint32_t>(actuals));
  // Only what had ref as its parent moves to fix. The node in the type field has a third node as
  // parent and is left there.
  Reparent_Children(ref, fix);
  EXPECT_EQ(Parent_Of(mine), fix);
  EXPECT_NE(Parent_Of(theirs), fix);
  EXPECT_EQ(Nlists::Parent_Of_List(actuals), fix);
  // Both nodes must have the same kind, because the fields to go through are those of the kind. A
  // function call and a procedure call are refused.
  EXPECT_TRUE(Is_Internal_Check(
      Failure_Of([&] { Reparent_Children(ref, Create_Node(N_PROCEDURE_CALL_STATEMENT, 0)); })));

  // A, B : T: the declarations of A and B share T, whose parent is the
  // last of them.
  Node_Id a = Create_Node(N_OBJECT_DECLARATION, 10), b = Create_Node(N_OBJECT_DECLARATION, 11);
  Nlists::New_List_Of(a, b);
  Set_More_Ids(a, true);
  Set_Prev_Ids(b, true);
  Node_Id shared = Create_Node(N_IDENTIFIER, 12);
  Set_Expression(b, shared);
  EXPECT_TRUE(Is_Direct_Child(b, shared));
  // The parent of the shared node is b, so a plain comparison fails for a. The check then follows
  // More_Ids from a to the next declaration in the list and finds the parent there.
  EXPECT_TRUE(Is_Direct_Child(a, shared));
  EXPECT_FALSE(Is_Direct_Child(a, mine));
  EXPECT_FALSE(Is_Direct_Child(ref, shared));  // a call declares nothing
  Set_More_Ids(a, false);
  // Without More_Ids the walk stops at a, and only a node whose parent is a itself would count.
  EXPECT_FALSE(Is_Direct_Child(a, shared));
  // A chain that ends without Prev_Ids is broken.
  Set_More_Ids(a, true);
  Set_Prev_Ids(b, false);
  EXPECT_TRUE(Is_Internal_Check(Failure_Of([&] { Is_Direct_Child(a, shared); })));
  EXPECT_TRUE(Is_Internal_Check(Failure_Of([&] { Is_Direct_Child(a, Empty); })));
}

TEST_F(AtreeCopiesTest, TransferAndCopyOfContents) {
  Node_Id source = Create_Node(N_IDENTIFIER, 1);
  Set_Chars(source, 9);
  // Into or from Empty: tolerated only after a serious error.
  EXPECT_TRUE(Is_Internal_Check(Failure_Of([&] { Transfer_Slots(source, Empty); })));
  EXPECT_TRUE(Is_Internal_Check(Failure_Of([&] { Transfer_Slots(Empty, source); })));
  EXPECT_TRUE(Is_Internal_Check(Failure_Of([&] { Transfer_Slots(source, source); })));
  // One recorded serious error makes the same kind of call harmless: nothing is stored in the
  // special node, and copying from Empty leaves the target as it was.
  Erroutc::Serious_Error_Count = 1;
  Transfer_Slots(source, Error_Node);
  Transfer_Slots(Empty, source);
  // The count is global and must go back to zero, or the checks further down would no longer be
  // strict.
  Erroutc::Serious_Error_Count = 0;
  EXPECT_EQ(Nkind(Error_Node), N_ERROR);
  EXPECT_EQ(Chars(source), 9);

  // A target in a list keeps its place; a smaller one gets a new area.
  Node_Kind_Type kind = N_NULL_STATEMENT;
  for (int k = 0; k < Node_Kind_Count; ++k) {
    Node_Kind_Type candidate = static_cast<Node_Kind_Type>(k);
    if (!Is_Defining_Kind(candidate) && Kind_Slot_Count(candidate) > Kind_Slot_Count(kind))
      kind = candidate;
  }
  Node_Id big = Create_Node(kind, 2);
  Node_Id target = Create_Node(N_NULL_STATEMENT, 3);
  Node_Id after = Create_Node(N_NULL_STATEMENT, 4);
  List_Id l = Nlists::New_List_Of(target, after);
  // Gives each slot from 5 onward a value that tells its position, such as 1006 in slot 6, so that
  // a shifted or shortened copy is detected. The location is compared separately.
  for (int32_t i = 5; i < Node_Slot_Count(big); ++i) Slots[Slots_Base_Of(big) + i] = 1000 + i;
  const int32_t old_base = Slots_Base_Of(target);
  Copy_Node_Contents(big, target);
  EXPECT_EQ(Nkind(target), kind);
  EXPECT_EQ(Sloc(target), 2);
  for (int32_t i = 5; i < Node_Slot_Count(big); ++i)
    EXPECT_EQ(Slots[Slots_Base_Of(target) + i], static_cast<uint32_t>(1000 + i)) << i;
  // The slots of the next node follow those of the target, so the larger contents need a new area.
  // The old one is left zeroed.
  EXPECT_NE(Slots_Base_Of(target), old_base);
  EXPECT_EQ(Slots[old_base + 3], 0u);
  // Membership and neighbours belong to the target and not to the contents: source big is in no
  // list, yet the target still is.
  EXPECT_TRUE(In_List(target));
  EXPECT_EQ(Nlists::Next_In_List(target), after);
  EXPECT_EQ(Nlists::Enclosing_List(target), l);
  EXPECT_TRUE(Is_Internal_Check(Failure_Of([&] { Copy_Node_Contents(big, big); })));

  // Parenthesis counts beyond the header's two bits travel with the copy.
  Node_Id deep = Create_Node(N_IDENTIFIER, 6);
  // The two header bits reach no further than 3, so a count of 5 is kept in a side table under the
  // node's id. Copying the header alone would lose it for the new id.
  Store_Paren_Count(deep, 5);
  Node_Id copy = Duplicate_Node(deep);
  EXPECT_EQ(Paren_Count(copy), 5);
  Node_Id other = Create_Node(N_IDENTIFIER, 7);
  Copy_Node_Contents(deep, other);
  EXPECT_EQ(Paren_Count(other), 5);
  Node_Id once = Create_Node(N_IDENTIFIER, 8);
  Store_Paren_Count(once, 1);
  // The target's count is 0 and the source's 1, which fits in the header bits. The call refuses
  // this pair instead of copying the small count itself.
  EXPECT_TRUE(
      Is_Internal_Check(Failure_Of([&] { Copy_Paren_Count(Create_Node(N_IDENTIFIER, 9), once); })));
}

TEST_F(AtreeCopiesTest, RewriteKeepsTheOldNodesMarks) {
  // The hooks are lambdas without captures, so their records have to be static. They are emptied
  // first because static contents outlast a single run of the test.
  static std::vector<std::pair<Node_Id, Node_Id>> reports, rewrites;
  reports.clear();
  rewrites.clear();
  Set_Node_Report_Hook([](Node_Id n, Node_Id s) { reports.emplace_back(n, s); });
  Set_Rewrite_Hook([](Node_Id n, Node_Id s) { rewrites.emplace_back(n, s); });
  Node_Id old_node = Create_Node(N_IDENTIFIER, 1);
  Store_Paren_Count(old_node, 4);
  Set_Must_Not_Freeze(old_node, true);
  Set_Error_Posted(old_node, true);
  Set_Check_Actuals(old_node, true);
  Node_Id new_node = Create_Node(N_OP_ADD, 2);
  // Creating a node also calls the report hook, so the entries made so far are dropped and only
  // those of the rewrite are counted.
  reports.clear();
  Rewrite_Node(old_node, new_node);  // the hooks go at the next start-up
  EXPECT_EQ(Nkind(old_node), N_OP_ADD);
  EXPECT_EQ(Sloc(old_node), 2);
  // The parenthesis count and the marks belong to the place in the tree and survive the change
  // from identifier to operator. The kind and the location come from the new node.
  EXPECT_EQ(Paren_Count(old_node), 4);
  EXPECT_TRUE(Must_Not_Freeze(old_node));
  EXPECT_TRUE(Error_Posted(old_node));
  EXPECT_TRUE(Check_Actuals(old_node));
  Node_Id saved = Original_Of(old_node);
  // The saved original carries the count of 4 too, although counts above 2 are filed by node id
  // and it has an id of its own.
  EXPECT_EQ(Paren_Count(saved), 4);
  EXPECT_EQ(Original_Of(saved), saved);
  // The saved copy is reported as a duplicate, then the rewrite itself.
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0], std::make_pair(saved, old_node));
  EXPECT_EQ(reports[1], std::make_pair(old_node, new_node));
  EXPECT_EQ(rewrites, (std::vector<std::pair<Node_Id, Node_Id>>{{old_node, new_node}}));
}

TEST_F(AtreeCopiesTest, DuplicateListSubtrees) {
  // A missing list gives a new empty list and not No_Node_List, so the caller can append to the
  // result without a test.
  List_Id none = Duplicate_List_Subtrees(No_Node_List);
  EXPECT_NE(none, No_Node_List);
  EXPECT_TRUE(Nlists::List_Is_Empty(none));
  Node_Id a = Create_Node(N_IDENTIFIER, 1), b = Create_Node(N_IDENTIFIER, 2);
  Set_Chars(a, 10);
  List_Id l = Nlists::New_List_Of(a, b);
  List_Id copy = Duplicate_List_Subtrees(l);
  Node_Id first = Nlists::First_Of_List(copy);
  ASSERT_NE(first, Empty);
  EXPECT_NE(first, a);
  EXPECT_EQ(Chars(first), 10);
  EXPECT_EQ(Sloc(Nlists::Next_In_List(first)), 2);
  EXPECT_EQ(Nlists::List_Member_Count(copy), 2);
  EXPECT_EQ(Nlists::List_Member_Count(l), 2);
}

TEST_F(AtreeCopiesTest, EntityKindChangesSkipFieldsHeldByTheBaseType) {
  using namespace Einfo::Entities;
  Node_Id e = Create_Entity(N_DEFINING_IDENTIFIER, 0);
  // A change to the present kind returns without a check or a report.
  Change_Entity_Kind(e, E_VOID);  // the same kind: nothing
  EXPECT_EQ(Output_Text(), "");
  Change_Entity_Kind(e, E_VARIABLE);
  // Once an entity has a real kind it cannot go back to E_VOID, and the refused call leaves the
  // kind as it was.
  EXPECT_TRUE(Is_Internal_Check(Failure_Of([&] { Change_Entity_Kind(e, E_VOID); })));
  EXPECT_EQ(Ekind(e), E_VARIABLE);

  // A base-type field that the other kind lacks, read on a subtype through
  // its base type: only the base type itself loses it.
  Tree_Field field = F_Wrapped_Statements;
  for (int f = F_Basic_Convention; f < Tree_Field_Count; ++f) {
    Tree_Field t = static_cast<Tree_Field>(f);
    if (Field_Descriptors[t].Type_Only == Base_Type_Only &&
        Entity_Kind_Has_Field(E_RECORD_SUBTYPE, t) && Entity_Kind_Has_Field(E_RECORD_TYPE, t) &&
        !Entity_Kind_Has_Field(E_VARIABLE, t)) {
      field = t;
      break;
    }
  }
  ASSERT_NE(field, F_Wrapped_Statements);
  Node_Id base = Create_Entity(N_DEFINING_IDENTIFIER, 0);
  // The kind is written straight into byte 1 of the header, so the test reaches it without going
  // through the checked change.
  Write_8_Bit_Field(base, 1, E_RECORD_TYPE);
  Write_Tree_Field(base, field, 1);
  Node_Id sub = Create_Entity(N_DEFINING_IDENTIFIER, 0);
  Write_8_Bit_Field(sub, 1, E_RECORD_SUBTYPE);
  Write_Tree_Field(sub, F_Etype, static_cast<uint32_t>(base));
  ASSERT_EQ(Read_Tree_Field(sub, field), 1u);
  // Reading the field on the subtype gives 1, but the value is stored in base and outlives the
  // change. The check must therefore skip the field here, and refuse the change on base, where the
  // value would really vanish.
  Change_Entity_Kind(sub, E_VARIABLE);
  EXPECT_EQ(Ekind(sub), E_VARIABLE);
  EXPECT_EQ(Failure_Of([&] { Change_Entity_Kind(base, E_VARIABLE); }),
            "PROGRAM_ERROR: atree: vanishing field");
  EXPECT_NE(Output_Text().find(std::string("E_RECORD_TYPE --> E_VARIABLE Nonzero field ") +
                               Tree_Field_Image(field) + " is vanishing \n(non-E_Void case)\n"),
            std::string::npos);
}

TEST_F(AtreeCopiesTest, CopiesResetWhatANewNodeMustNotInherit) {
  // A duplicate: not overloaded, no check of actuals, not inserted by a
  // rewrite; an entity's ghost marks go.
  Node_Id name = Create_Node(N_IDENTIFIER, 1);
  Set_Is_Overloaded(name, true);
  Set_Check_Actuals(name, true);
  Set_Rewrite_Ins(name, true);
  Set_Comes_From_Source(name, true);
  Node_Id copy = Duplicate_Node(name);
  EXPECT_FALSE(Is_Overloaded(copy));
  EXPECT_FALSE(Check_Actuals(copy));
  EXPECT_FALSE(Rewrite_Ins(copy));
  // The source mark is one that the copy does keep, and the source node itself loses none of its
  // marks.
  EXPECT_TRUE(Comes_From_Source(copy));
  EXPECT_TRUE(Is_Overloaded(name));
  Node_Id e = Create_Entity(N_DEFINING_IDENTIFIER, 2);
  Einfo::Entities::Set_Is_Checked_Ghost_Entity(e, true);
  Einfo::Entities::Set_Is_Ignored_Ghost_Entity(e, true);
  Node_Id e_copy = Duplicate_Node(e);
  EXPECT_FALSE(Einfo::Entities::Is_Checked_Ghost_Entity(e_copy));
  EXPECT_FALSE(Einfo::Entities::Is_Ignored_Ghost_Entity(e_copy));
  EXPECT_TRUE(Einfo::Entities::Is_Checked_Ghost_Entity(e));

  // A node given a fresh kind keeps its place and marks, not its fields;
  // its parenthesis count stays while it is an expression.
  Node_Id first = Create_Node(N_IDENTIFIER, 3);
  Node_Id second = Create_Node(N_IDENTIFIER, 4);
  List_Id l = Nlists::New_List_Of(first, second);
  Set_Chars(first, 12);
  Set_Comes_From_Source(first, true);
  Set_Error_Posted(first, true);
  Set_Analyzed(first, true);
  Store_Paren_Count(first, 2);
  // N_OP_ADD is an expression like the identifier, so the parenthesis count of 2 is kept. The
  // Analyzed mark goes, since nobody has analyzed the new kind of node.
  Reinitialize_Node_As(first, N_OP_ADD);
  EXPECT_EQ(Nkind(first), N_OP_ADD);
  EXPECT_EQ(Sloc(first), 3);
  EXPECT_TRUE(In_List(first));
  EXPECT_EQ(Nlists::Enclosing_List(first), l);
  EXPECT_EQ(Nlists::Next_In_List(first), second);
  EXPECT_TRUE(Comes_From_Source(first));
  EXPECT_TRUE(Error_Posted(first));
  EXPECT_FALSE(Analyzed(first));
  EXPECT_EQ(Paren_Count(first), 2);
  EXPECT_EQ(Left_Opnd(first), Empty);
  // A statement cannot have parentheses, so the same call now sets the header's count to zero.
  Reinitialize_Node_As(first, N_NULL_STATEMENT);
  EXPECT_EQ(Small_Paren_Count_Of(first), 0u);
  // Entities are refused on both sides: neither a node that is one nor a defining kind as the new
  // kind is accepted.
  EXPECT_TRUE(Is_Internal_Check(Failure_Of([&] { Reinitialize_Node_As(e, N_NULL); })));
  EXPECT_TRUE(
      Is_Internal_Check(Failure_Of([&] { Reinitialize_Node_As(second, N_DEFINING_IDENTIFIER); })));

  // A replaced node keeps its own error and source marks and becomes the
  // parent of the new node's children.
  Node_Id old_node = Create_Node(N_IDENTIFIER, 5);
  Set_Error_Posted(old_node, true);
  Node_Id sum = Create_Node(N_OP_ADD, 6);
  Node_Id left = Create_Node(N_IDENTIFIER, 7);
  Set_Left_Opnd(sum, left);
  Set_Comes_From_Source(sum, true);
  // The source mark of the new node does not replace that of the old one, which stays false. The
  // child's parent is corrected as well, or it would go on pointing at the dead id of sum.
  Replace_Node(old_node, sum);
  EXPECT_EQ(Nkind(old_node), N_OP_ADD);
  EXPECT_TRUE(Error_Posted(old_node));
  EXPECT_FALSE(Comes_From_Source(old_node));
  EXPECT_EQ(Left_Opnd(old_node), left);
  EXPECT_EQ(Parent_Of(left), old_node);
  EXPECT_TRUE(Is_Internal_Check(Failure_Of([&] { Replace_Node(second, second); })));
}

}  // namespace
