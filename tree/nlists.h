// Node lists: ordered lists of nodes with a header {First, Last, Parent};
// members are chained both ways through Next_Node and Prev_Node, indexed by
// Node_Id, and a member's Link names its list while its In_List flag is set.
#pragma once

#include <cstdint>

#include "core/debug.h"
#include "core/table.h"
#include "core/types.h"
#include "tree/atree.h"

namespace Nlists {

using Types::List_Id;
using Types::Node_Id;

struct List_Header {
  Node_Id First;
  Node_Id Last;
  Node_Id Parent;
};

extern Tables::Table<List_Header, -99'999'999, 4'000, 200> Lists;
extern Tables::Table<Node_Id, 0, 500'000, 100> Next_Node;
extern Tables::Table<Node_Id, 0, 500'000, 100> Prev_Node;

// Start-up: empties the three tables and clears the locks.
void Initialize();
// The same, then makes Error_Node_List.
void Nlists_Initialize();

List_Id Create_Node_List();
List_Id New_List_From(Node_Id n);
List_Id New_List_Of(Node_Id n1, Node_Id n2);
List_Id New_List_Of(Node_Id n1, Node_Id n2, Node_Id n3);
List_Id New_List_Of(Node_Id n1, Node_Id n2, Node_Id n3, Node_Id n4);
List_Id New_List_Of(Node_Id n1, Node_Id n2, Node_Id n3, Node_Id n4, Node_Id n5);
List_Id New_List_Of(Node_Id n1, Node_Id n2, Node_Id n3, Node_Id n4, Node_Id n5, Node_Id n6);

Node_Id First_Of_List(List_Id l);
Node_Id Last_Of_List(List_Id l);
Node_Id First_Non_Pragma_Of_List(List_Id l);
Node_Id Last_Non_Pragma_Of_List(List_Id l);
int32_t List_Member_Count(List_Id l);
Node_Id Nth_Of_List(List_Id l, int32_t index);
bool List_Is_Empty(List_Id l);
inline bool List_Has_Members(List_Id l) { return !List_Is_Empty(l); }
inline bool List_Present(List_Id l) { return l != 0; }
inline bool List_Absent(List_Id l) { return l == 0; }
Node_Id Parent_Of_List(List_Id l);
void Set_Parent_Of_List(List_Id l, Node_Id n);
inline List_Id Highest_List_Id() { return Lists.Last_Index(); }
inline int32_t List_Count() { return Lists.Last_Index() + 100'000'000; }

bool Is_In_List(Node_Id n);
List_Id Enclosing_List(Node_Id n);
bool Members_Of_Same_List(Node_Id n1, Node_Id n2);
Node_Id Next_In_List(Node_Id n);
inline void Advance_In_List(Node_Id& n) { n = Next_In_List(n); }
Node_Id Prev_In_List(Node_Id n);
inline void Retreat_In_List(Node_Id& n) { n = Prev_In_List(n); }
Node_Id Next_Non_Pragma_Member(Node_Id n);
inline void Advance_Non_Pragma(Node_Id& n) { n = Next_Non_Pragma_Member(n); }
Node_Id Prev_Non_Pragma_Member(Node_Id n);
inline void Retreat_Non_Pragma(Node_Id& n) { n = Prev_Non_Pragma_Member(n); }

// While set, every change of a list fails an internal check.
extern bool Lists_Frozen;
[[noreturn]] void Fail_List_Check(int line);
void Trace_Append(Node_Id n, List_Id l);

inline void Append_To_List(Node_Id n, List_Id l) {
  if (l < Lists.Low || l > Lists.Last_Index()) Fail_List_Check(__LINE__);
  if (Atree::In_List_Of(n)) Fail_List_Check(__LINE__);
  if (n == Atree::Error_Node) return;
  if (Debug::Plain_Flag('n')) Trace_Append(n, l);
  if (Lists_Frozen || n < 0 || n > Next_Node.Last_Index()) Fail_List_Check(__LINE__);
  List_Header& h = Lists[l];
  Node_Id last = h.Last;
  if (last == Atree::Empty) {
    h.First = n;
  } else {
    Next_Node[last] = n;  // a member: its links exist
  }
  h.Last = n;
  Atree::Set_List_Membership(n, true, l);
  Next_Node[n] = Atree::Empty;
  Prev_Node[n] = last;
}
// The same with the list first.
inline void Append_To(List_Id l, Node_Id n) { Append_To_List(n, l); }
void Prepend_To_List(Node_Id n, List_Id l);
inline void Prepend_To(List_Id l, Node_Id n) { Prepend_To_List(n, l); }
void Append_Creating_List(Node_Id n, List_Id& l);
inline void Append_Creating(List_Id& l, Node_Id n) { Append_Creating_List(n, l); }
void Prepend_Creating_List(Node_Id n, List_Id& l);
inline void Prepend_Creating(List_Id& l, Node_Id n) { Prepend_Creating_List(n, l); }
void Insert_After_Node(Node_Id after, Node_Id n);
void Insert_Before_Node(Node_Id before, Node_Id n);
void Append_List_To_List(List_Id list, List_Id to);
inline void Append_List_To(List_Id to, List_Id list) { Append_List_To_List(list, to); }
void Prepend_List_To_List(List_Id list, List_Id to);
inline void Prepend_List_To(List_Id to, List_Id list) { Prepend_List_To_List(list, to); }
void Insert_List_After_Node(Node_Id after, List_Id list);
void Insert_List_Before_Node(Node_Id before, List_Id list);
void Remove_From_List(Node_Id n);
Node_Id Remove_List_Head(List_Id l);
Node_Id Remove_Next_In_List(Node_Id n);

// A new list with a copy of each member in order (of the members that come
// from source only, for the second); No_Node_List for No_Node_List.  The
// copy of a member is made by the node duplication that the node-copy unit
// installs; copying a list with members before it is installed fails an
// internal check.
using Node_Copy_Function = Node_Id (*)(Node_Id);
void Set_Node_Copy_Function(Node_Copy_Function function);
List_Id Copy_Node_List(List_Id l);
List_Id Copy_Source_Members(List_Id l);

// Called by the node store for every new node.
void Allocate_List_Links(Node_Id n);

void Forbid_List_Changes();
void Allow_List_Changes();
bool List_Changes_Forbidden();
void Lock_List_Tables();
void Unlock_List_Tables();
inline List_Header* Lists_Address() { return Lists.Data(); }
inline Node_Id* Next_Node_Address() { return Next_Node.Data(); }
inline Node_Id* Prev_Node_Address() { return Prev_Node.Data(); }

}  // namespace Nlists
