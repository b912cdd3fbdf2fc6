/*
 * Runs the list operations on nodes of a fresh tree and compares the members, the ends and the
 * membership marks with what is expected. The fixture resets the node store and the lists for each
 * test, which makes list ids predictable. Members reads a list forwards, and Expect_Consistent
 * compares that with the backward chain, so a link missed in one direction shows up. Misuse is
 * checked through Failure_Of, where a result other than "no failure" means that the call was
 * refused.
 */
#include "tree/nlists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tree/atree.h"
#include "tree/sinfo_nodes.h"
#include "tree/tree_test_support.h"

namespace {

using namespace Nlists;
using namespace Sinfo::Nodes;
using Atree::Create_Node;
using Atree::Empty;
using Atree::Error_Node;
using Tree_Testing::Failure_Of;

class NlistsTest : public Tree_Testing::Tree_Test {
 protected:
  // Nlists_Initialize comes last and leaves one header in place, so the first list a test creates
  // is -99,999,998.
  void SetUp() override {
    Tree_Test::SetUp();
    Atree::Atree_Initialize();
    Nlists_Initialize();
  }
  static Node_Id Node(Node_Kind_Type kind = N_NULL_STATEMENT) { return Create_Node(kind, 0); }
  // Collects ids into a vector, so that a whole list can be compared in one expectation.
  static std::vector<Node_Id> Members(List_Id l) {
    std::vector<Node_Id> out;
    for (Node_Id n = First_Of_List(l); n != Empty; n = Next_In_List(n)) out.push_back(n);
    return out;
  }
  // Walks backwards from the last member, checking both chains agree.
  static void Expect_Consistent(List_Id l) {
    std::vector<Node_Id> forward = Members(l), backward;
    // The emptiness test comes first because Last_Of_List fails for list 0. Inserting at the front
    // puts the backward walk into forward order.
    for (Node_Id n = List_Is_Empty(l) ? Empty : Last_Of_List(l); n != Empty; n = Prev_In_List(n))
      backward.insert(backward.begin(), n);
    EXPECT_EQ(forward, backward);
    for (Node_Id n : forward) {
      EXPECT_TRUE(Atree::In_List_Of(n));
      EXPECT_EQ(Atree::Link_Of(n), l);
    }
  }
};

TEST_F(NlistsTest, StartUpAndNoList) {
  EXPECT_EQ(Highest_List_Id(), Atree::Error_Node_List);
  // The count comes from the highest id: -99,999,999 plus 100,000,000 is 1.
  EXPECT_EQ(List_Count(), 1);
  EXPECT_EQ(First_Of_List(0), Empty);
  EXPECT_EQ(List_Member_Count(0), 0);
  EXPECT_TRUE(List_Is_Empty(0));
  EXPECT_FALSE(List_Has_Members(0));
  // List 0 has no parent to give, although First_Of_List accepts it.
  EXPECT_NE(Failure_Of([] { Parent_Of_List(0); }), "no failure");
  // This id is above the low bound but beyond the only header, so it names no list.
  EXPECT_NE(Failure_Of([] { Last_Of_List(-99'999'000); }), "no failure");
  EXPECT_EQ(Create_Node_List(), -99'999'998);
}

TEST_F(NlistsTest, AppendThree) {
  Node_Id a = Node(), b = Node(), c = Node();
  List_Id l = Create_Node_List();
  Append_To_List(a, l);
  Append_To(l, b);
  Append_To_List(c, l);
  EXPECT_EQ(First_Of_List(l), a);
  EXPECT_EQ(Last_Of_List(l), c);
  EXPECT_EQ(Next_In_List(a), b);
  EXPECT_EQ(Prev_In_List(c), b);
  EXPECT_EQ(Next_In_List(c), Empty);
  EXPECT_EQ(Prev_In_List(a), Empty);
  EXPECT_EQ(List_Member_Count(l), 3);
  EXPECT_EQ(Nth_Of_List(l, 1), a);
  EXPECT_EQ(Nth_Of_List(l, 3), c);
  EXPECT_TRUE(Members_Of_Same_List(a, c));
  EXPECT_EQ(Enclosing_List(b), l);
  Expect_Consistent(l);
  // A node that is already a member can't be added again, even to the same list.
  EXPECT_NE(Failure_Of([&] { Append_To_List(a, l); }), "no failure");
  // Append_To_List doesn't create a list for 0; Append_Creating_List does that.
  EXPECT_NE(Failure_Of([&] { Append_To_List(Node(), 0); }), "no failure");
}

TEST_F(NlistsTest, ErrorNodeIsIgnored) {
  // Gives a new empty list rather than a list holding Error_Node.
  List_Id l = New_List_From(Error_Node);
  EXPECT_TRUE(List_Is_Empty(l));
  Append_To_List(Error_Node, l);
  Prepend_To_List(Error_Node, l);
  EXPECT_TRUE(List_Is_Empty(l));
  EXPECT_FALSE(Atree::In_List_Of(Error_Node));
  Node_Id a = Node();
  Append_To_List(a, l);
  // With a real neighbour in place, both insertions must still leave the list as {a}.
  Insert_After_Node(a, Error_Node);
  Insert_Before_Node(a, Error_Node);
  EXPECT_EQ(Members(l), std::vector<Node_Id>{a});
}

TEST_F(NlistsTest, PrependInsertAndRemove) {
  Node_Id a = Node(), b = Node(), c = Node(), d = Node();
  // Grows from {b} to {a, b}, then {a, b, d}, then {a, b, c, d}, covering a new head, a new tail
  // and a middle insertion.
  List_Id l = New_List_From(b);
  Prepend_To_List(a, l);
  Insert_After_Node(b, d);
  Insert_Before_Node(d, c);
  EXPECT_EQ(Members(l), (std::vector<Node_Id>{a, b, c, d}));
  Expect_Consistent(l);
  Remove_From_List(c);
  EXPECT_FALSE(Atree::In_List_Of(c));
  EXPECT_EQ(Atree::Link_Of(c), Empty);
  EXPECT_EQ(Members(l), (std::vector<Node_Id>{a, b, d}));
  // d is the last member of {a, b, d}, so the end of the list must move back to b.
  EXPECT_EQ(Remove_Next_In_List(b), d);
  EXPECT_EQ(Last_Of_List(l), b);
  // Nothing follows b now, so Empty comes back and the list is unchanged.
  EXPECT_EQ(Remove_Next_In_List(b), Empty);
  EXPECT_EQ(Remove_List_Head(l), a);
  EXPECT_EQ(Members(l), std::vector<Node_Id>{b});
  Expect_Consistent(l);
  // b is the sole member, so both ends have to become Empty.
  Remove_From_List(b);
  EXPECT_EQ(First_Of_List(l), Empty);
  EXPECT_EQ(Last_Of_List(l), Empty);
  EXPECT_EQ(Remove_List_Head(l), Empty);
  // b has left the list, so removing it again or asking for its neighbour fails.
  EXPECT_NE(Failure_Of([&] { Remove_From_List(b); }), "no failure");
  EXPECT_NE(Failure_Of([&] { Next_In_List(b); }), "no failure");
}

TEST_F(NlistsTest, SplicingLists) {
  Node_Id a = Node(), b = Node(), c = Node(), d = Node(), e = Node(), f = Node();
  List_Id to = New_List_Of(a, b);
  List_Id empty = Create_Node_List();
  // An empty list and no list both leave the target as it was.
  Append_List_To_List(empty, to);
  Append_List_To_List(0, to);
  EXPECT_EQ(Members(to), (std::vector<Node_Id>{a, b}));
  List_Id more = New_List_Of(c, d);
  Append_List_To_List(more, to);
  EXPECT_EQ(Members(to), (std::vector<Node_Id>{a, b, c, d}));
  EXPECT_TRUE(List_Is_Empty(more));
  EXPECT_EQ(Highest_List_Id(), more);  // it still exists
  List_Id front = New_List_From(e);
  Prepend_List_To_List(front, to);
  EXPECT_EQ(Members(to), (std::vector<Node_Id>{e, a, b, c, d}));
  List_Id mid = New_List_From(f);
  // Splices into the middle, where both neighbours of the inserted list exist.
  Insert_List_After_Node(a, mid);
  EXPECT_EQ(Members(to), (std::vector<Node_Id>{e, a, f, b, c, d}));
  Node_Id g = Node(), h = Node();
  List_Id before = New_List_Of(g, h);
  // e is the first member, so the head of the target must move to g.
  Insert_List_Before_Node(e, before);
  EXPECT_EQ(Members(to), (std::vector<Node_Id>{g, h, e, a, f, b, c, d}));
  Node_Id i = Node();
  List_Id tail = New_List_From(i);
  // d is the last member, so the tail must move to i.
  Insert_List_After_Node(d, tail);
  EXPECT_EQ(Last_Of_List(to), i);
  Expect_Consistent(to);
  // Into an empty target.
  List_Id target = Create_Node_List();
  // An empty target has no member to join to and must take over both ends.
  Prepend_List_To_List(New_List_From(Node()), target);
  EXPECT_EQ(List_Member_Count(target), 1);
  Expect_Consistent(target);
}

TEST_F(NlistsTest, NonPragmaMembers) {
  Node_Id p1 = Node(N_PRAGMA), s = Node(N_NULL_STATEMENT), x = Node(N_IF_STATEMENT),
          p2 = Node(N_PRAGMA), y = Node(N_NULL_STATEMENT), p3 = Node(N_PRAGMA);
  List_Id l = New_List_Of(p1, s, x, p2, y, p3);
  EXPECT_EQ(First_Non_Pragma_Of_List(l), x);
  // Going backwards only p3 is skipped, so the null statement y counts.
  EXPECT_EQ(Last_Non_Pragma_Of_List(l), y);
  // Forwards, p2, y and p3 are all passed over, which leaves nothing; backwards from y, only p2
  // is.
  EXPECT_EQ(Next_Non_Pragma_Member(x), Empty);
  EXPECT_EQ(Prev_Non_Pragma_Member(y), x);
  EXPECT_EQ(Prev_Non_Pragma_Member(x), s);
  EXPECT_EQ(First_Non_Pragma_Of_List(0), Empty);
}

TEST_F(NlistsTest, ParentsCreatingListsAndLocks) {
  Node_Id p = Node(N_BLOCK_STATEMENT), a = Node(), b = Node();
  List_Id l = 0;
  // l starts as 0 and receives the id of the list made here; the prepend below then finds it set
  // and reuses it.
  Append_Creating_List(a, l);
  EXPECT_NE(l, 0);
  Prepend_Creating(l, b);
  EXPECT_EQ(Members(l), (std::vector<Node_Id>{b, a}));
  Set_Parent_Of_List(l, p);
  EXPECT_EQ(Parent_Of_List(l), p);
  // The parent was set on the list alone, yet it is found from the member.
  EXPECT_EQ(Atree::Parent_Of(a), p);
  Forbid_List_Changes();
  EXPECT_NE(Failure_Of([] { Forbid_List_Changes(); }), "no failure");
  // The refusal comes before the first write, so the list read next still has both members.
  EXPECT_NE(Failure_Of([&] { Remove_From_List(a); }), "no failure");
  EXPECT_EQ(Members(l), (std::vector<Node_Id>{b, a}));
  Allow_List_Changes();
  EXPECT_NE(Failure_Of([] { Allow_List_Changes(); }), "no failure");
  Lock_List_Tables();
  // Changes are allowed again at this point, so it is the growth lock that refuses the new header.
  EXPECT_NE(Failure_Of([] { Create_Node_List(); }), "no failure");
  Unlock_List_Tables();
  EXPECT_NE(Create_Node_List(), 0);
}

TEST_F(NlistsTest, CopyingLists) {
  EXPECT_EQ(Copy_Node_List(0), 0);
  List_Id empty = Create_Node_List();
  // Works whether or not a copy function is installed, as there is no member to copy.
  List_Id empty_copy = Copy_Node_List(empty);
  EXPECT_NE(empty_copy, empty);
  EXPECT_TRUE(List_Is_Empty(empty_copy));
  Node_Id a = Node(), b = Node();
  Atree::Set_Comes_From_Source_Of(b, true);
  List_Id l = New_List_Of(a, b);
  Set_Node_Copy_Function(nullptr);  // as before the node copies are installed
  EXPECT_NE(Failure_Of([&] { Copy_Node_List(l); }), "no failure");
  // Makes a separate node of the same kind and location. It isn't marked as coming from source,
  // but the filter looks at the original.
  Set_Node_Copy_Function([](Node_Id n) { return Create_Node(Nkind(n), Atree::Sloc_Of(n)); });
  List_Id copy = Copy_Node_List(l);
  ASSERT_EQ(List_Member_Count(copy), 2);
  EXPECT_NE(First_Of_List(copy), a);
  // Only b was marked as coming from source, so a is left out.
  EXPECT_EQ(List_Member_Count(Copy_Source_Members(l)), 1);
}

TEST_F(NlistsTest, TracesUnderDebugFlagN) {
  // The nodes are made before the flag is set, so the output starts with the list operations.
  Node_Id a = Node(), b = Node(), c = Node(), d = Node();  // 2, 3, 4, 5
  Debug::Store_Debug_Flag('n', true);
  List_Id l = Create_Node_List();
  Append_To_List(a, l);
  Prepend_To_List(b, l);
  Insert_After_Node(a, c);
  Insert_Before_Node(a, d);
  Remove_From_List(d);
  Remove_List_Head(l);
  // List 0 is traced as well, although nothing is removed.
  Remove_List_Head(0);
  Remove_Next_In_List(a);
  // d, b and c were all removed above and can be put in new lists. New_List_From traces the
  // allocation only, so no append line is expected for them.
  List_Id m = New_List_From(d);
  Append_List_To_List(m, l);
  List_Id n = New_List_From(b);
  Prepend_List_To_List(n, l);
  List_Id o = New_List_From(c);
  Insert_List_After_Node(a, o);
  // Frees c for reuse in q, which adds the second "Remove node" message.
  Remove_From_List(c);
  List_Id q = New_List_From(c);
  Insert_List_Before_Node(a, q);
  // The text is compared exactly, spacing included, so a change to a trace label must be made here
  // too.
  EXPECT_EQ(Output_Text(),
            "Allocate new list, returned ID = -99999998\n"
            "Append node 2 to list -99999998\n"
            "Prepend node 3 to list -99999998\n"
            "Insert node4 after node 2\n"
            "Insert node5 before node 2\n"
            "Remove node 5\n"
            "Remove head of list -99999998\n"
            "Remove head of list 0\n"
            "Remove next node after 2\n"
            "Allocate new list, returned ID = -99999997\n"
            "Append list -99999997 to list -99999998\n"
            "Allocate new list, returned ID = -99999996\n"
            "Prepend list -99999996 to list -99999998\n"
            "Allocate new list, returned ID = -99999995\n"
            "Insert list -99999995 after node 2\n"
            "Remove node 4\n"
            "Allocate new list, returned ID = -99999994\n"
            "Insert list -99999994 before node 2\n");
}

}  // namespace
