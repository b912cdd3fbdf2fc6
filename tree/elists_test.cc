/*
 * Checks the element lists from empty tables on: building, walking, uniqueness, removal, tracing
 * and locking. Plain integers serve as node ids, because a list stores its members without looking
 * at the nodes. The exact ids expected need tables that start empty in each test. Failures are
 * compared only with "no failure", so moving a check in the implementation does not disturb them.
 */
#include "tree/elists.h"

#include <gtest/gtest.h>

#include <vector>

#include "tree/tree_test_support.h"

namespace {

using namespace Elists;
using Tree_Testing::Failure_Of;

class ElistsTest : public Tree_Testing::Tree_Test {
 protected:
  // Walks by the public calls, so a comparison covers order, length and the end of the chain at
  // once.
  static std::vector<Node_Id> Members(Elist_Id l) {
    std::vector<Node_Id> out;
    for (Elmt_Id e = Elist_Head(l); Elmt_Present(e); Advance_Elmt(e)) out.push_back(Elmt_Node(e));
    return out;
  }
};

TEST_F(ElistsTest, StartUpAndEmptyList) {
  // An empty table's last index is one below its first, which is the sentinel; Elmt_Count
  // therefore gives -299'999'999 + 299'999'999 = 0.
  EXPECT_EQ(Highest_Elist_Id(), No_Element_List);
  EXPECT_EQ(Highest_Elmt_Id(), No_Element);
  EXPECT_EQ(Elmt_Count(), 0);
  Elist_Id l = Create_Elist();
  EXPECT_EQ(l, -199'999'998);
  EXPECT_TRUE(Elist_Is_Empty(l));
  EXPECT_EQ(Elist_Length(l), 0);
  EXPECT_EQ(Elist_Head(l), No_Element);
  EXPECT_EQ(Elmt_Node(No_Element), 0);
  EXPECT_EQ(Elist_Length(No_Element_List), 0);
  EXPECT_FALSE(Elist_Contains(No_Element_List, 5));
  EXPECT_NE(Failure_Of([] { Elist_Head(No_Element_List); }), "no failure");
  EXPECT_NE(Failure_Of([] { Append_Unique_To_Elist(5, No_Element_List); }), "no failure");
  EXPECT_NE(Failure_Of([] { Insert_After_Elmt(5, No_Element); }), "no failure");
  EXPECT_NE(Failure_Of([] { Elmt_Successor(No_Element); }), "no failure");
  EXPECT_NE(Failure_Of([&] { Remove_Last_From_Elist(l); }), "no failure");
  // The list is empty, so the call fails before the element id is looked at.
  EXPECT_NE(Failure_Of([&] { Remove_Elmt_From_Elist(l, -299'999'998); }), "no failure");
}

TEST_F(ElistsTest, AppendTwoAndTheEndMarker) {
  Elist_Id l = Create_Elist();
  Append_To_Elist(10, l);
  Append_To_Elist(11, l);
  Elmt_Id head = Elist_Head(l);
  EXPECT_EQ(Elmt_Node(head), 10);
  Elmt_Id second = Elmt_Successor(head);
  EXPECT_EQ(Elmt_Node(second), 11);
  EXPECT_EQ(Elmt_Successor(second), No_Element);
  // Reads the table directly, since Elmt_Successor hides the end mark.
  EXPECT_EQ(Elmts[second].Successor, l);
  EXPECT_EQ(Elist_Last(l), second);
  EXPECT_EQ(Elmt_Count(), 2);
}

TEST_F(ElistsTest, DuplicatesAndUniqueForms) {
  Elist_Id l = New_Elist_Of(1, 2);
  Append_To_Elist(1, l);
  EXPECT_EQ(Members(l), (std::vector<Node_Id>{1, 2, 1}));
  // Both nodes are present already, so neither call adds an element and the length stays 3.
  Append_Unique_To_Elist(2, l);
  Prepend_Unique_To_Elist(1, l);
  EXPECT_EQ(Elist_Length(l), 3);
  Prepend_Unique_To_Elist(7, l);
  Append_Unique_To_Elist(8, l);
  EXPECT_EQ(Members(l), (std::vector<Node_Id>{7, 1, 2, 1, 8}));
  EXPECT_TRUE(Elist_Contains(l, 8));
  Elist_Id copy = Duplicate_Elist(l);
  EXPECT_NE(copy, l);
  EXPECT_EQ(Members(copy), Members(l));
  EXPECT_EQ(Duplicate_Elist(No_Element_List), No_Element_List);
  Elist_Id created = No_Element_List;
  Append_Creating_Elist(4, created);
  EXPECT_EQ(Members(created), std::vector<Node_Id>{4});
}

TEST_F(ElistsTest, PrependAndInsert) {
  Elist_Id l = Create_Elist();
  Prepend_To_Elist(2, l);
  EXPECT_EQ(Elist_Head(l), Elist_Last(l));
  Prepend_To_Elist(1, l);
  // Inserting after the last element must move Tail; the later insertion after the head must not.
  Insert_After_Elmt(3, Elist_Last(l));
  EXPECT_EQ(Elmt_Node(Elist_Last(l)), 3);
  Insert_After_Elmt(9, Elist_Head(l));
  EXPECT_EQ(Members(l), (std::vector<Node_Id>{1, 9, 2, 3}));
  Replace_Elmt_Node(Elist_Head(l), 5);
  EXPECT_EQ(Members(l), (std::vector<Node_Id>{5, 9, 2, 3}));
}

TEST_F(ElistsTest, Removals) {
  Elist_Id one = New_Elist_Of(4);
  Remove_Elmt_From_Elist(one, Elist_Head(one));
  EXPECT_TRUE(Elist_Is_Empty(one));
  // Append_To_Elist judges emptiness by Tail, so one left behind would lose the next element
  // appended.
  EXPECT_EQ(Elist_Last(one), No_Element);
  Elist_Id l = New_Elist_Of(1, 2, 3, 4);
  Remove_Last_From_Elist(l);
  EXPECT_EQ(Members(l), (std::vector<Node_Id>{1, 2, 3}));
  EXPECT_EQ(Elmt_Node(Elist_Last(l)), 3);
  Remove_From_Elist(l, 3);
  EXPECT_EQ(Elmt_Node(Elist_Last(l)), 2);
  // Shows that Tail moved back to 2: otherwise 6 would be linked to the removed element and
  // missing from the walk.
  Append_To_Elist(6, l);
  EXPECT_EQ(Members(l), (std::vector<Node_Id>{1, 2, 6}));
  Remove_From_Elist(l, 1);
  EXPECT_EQ(Members(l), (std::vector<Node_Id>{2, 6}));
  Remove_From_Elist(l, 42);
  Remove_From_Elist(No_Element_List, 2);
  Elist_Id other = New_Elist_Of(2);
  // Here l has two elements, so the search runs into the end mark; in the next call the list has
  // one element, and it is not the one given.
  EXPECT_NE(Failure_Of([&] { Remove_Elmt_From_Elist(l, Elist_Head(other)); }), "no failure");
  EXPECT_NE(Failure_Of([&] { Remove_Elmt_From_Elist(other, Elist_Head(l)); }), "no failure");
  Remove_Last_From_Elist(other);
  EXPECT_TRUE(Elist_Is_Empty(other));
}

TEST_F(ElistsTest, TracesUnderDebugFlagN) {
  Debug::Store_Debug_Flag('n', true);
  Elist_Id l = Create_Elist();
  Append_To_Elist(42, l);
  // Prepending writes no trace of its own, so 43 does not appear in the expected text.
  Prepend_To_Elist(43, l);
  EXPECT_EQ(Output_Text(),
            "Allocate new element list, returned ID = -199999998\n"
            "Append new element Elmt_Id = -299999998 to list Elist_Id = -199999998 "
            "referencing Node_Or_Entity_Id = 42\n");
}

TEST_F(ElistsTest, LockedTablesRefuseGrowth) {
  Elist_Id l = New_Elist_Of(1);
  Lock_Elist_Tables();
  EXPECT_NE(Failure_Of([&] { Append_To_Elist(2, l); }), "no failure");
  Unlock_Elist_Tables();
  Append_To_Elist(2, l);
  // The refused append left nothing in the list, hence 2 and not 3.
  EXPECT_EQ(Elist_Length(l), 2);
}

}  // namespace
