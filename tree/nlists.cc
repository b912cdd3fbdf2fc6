/*
 * Keeps ordered, doubly linked lists of tree nodes in three tables: one of headers and two of
 * links indexed by node id. A change is refused while the lists are frozen; otherwise it updates
 * together the neighbours' links, the ends in the header and the membership mark in the node
 * store. Nlists_Initialize must run before lists are made, and Allocate_List_Links must have
 * covered a node before it can be linked. List id 0 stands for no list, which some operations
 * accept and others reject.
 */
#include "tree/nlists.h"

#include <string>

#include "core/debug.h"
#include "core/output.h"
#include "tree/atree.h"
#include "tree/sinfo_nodes.h"

namespace Nlists {

// Ids count up from the low bound: the first header gets -99,999,999 and the next -99,999,998.
constinit Tables::Table<List_Header, -99'999'999, 4'000, 200> Lists{"Lists"};
// Both link tables grow in step, so a range test on Next_Node holds for Prev_Node too.
constinit Tables::Table<Node_Id, 0, 500'000, 100> Next_Node{"Next_Node"};
constinit Tables::Table<Node_Id, 0, 500'000, 100> Prev_Node{"Prev_Node"};

bool Lists_Frozen = false;

namespace {
// Null until Set_Node_Copy_Function is called; Initialize leaves it as it is.
Node_Copy_Function Copy_Function = nullptr;
}  // namespace

void Fail_List_Check(int line) {
  Types::Raise(Types::Assert_Failure, "nlists:" + std::to_string(line));
}

namespace {

[[noreturn]] void Check_Failed(int line) { Fail_List_Check(line); }
// A macro, so that __LINE__ is taken at the check itself and identifies it in the raised text.
#define NLISTS_CHECK(condition)               \
  do {                                        \
    if (!(condition)) Check_Failed(__LINE__); \
  } while (false)

bool Tracing() { return Debug::Plain_Flag('n'); }

void Trace(const char* a, int32_t x, const char* b, int32_t y) {
  Output::Put_String(a);
  Output::Put_Int(x);
  Output::Put_String(b);
  Output::Put_Int(y);
  Output::Put_Line_End();
}

void Trace(const char* a, int32_t x) {
  Output::Put_String(a);
  Output::Put_Int(x);
  Output::Put_Line_End();
}

// A list id up to the last header: No_Node_List (0) is beyond every header.
bool Existing_List(List_Id l) { return l >= Lists.Low && l <= Lists.Last_Index(); }

List_Header& Header(List_Id l) {
  NLISTS_CHECK(Existing_List(l));
  return Lists[l];
}

// Gives a header for writing, so the frozen test comes before the caller can touch a field.
// Callers here add no list while they hold the reference.
List_Header& Header_For_Change(List_Id l) {
  NLISTS_CHECK(!Lists_Frozen);
  return Header(l);
}

bool Member_In_Range(Node_Id n) { return n >= 0 && n <= Next_Node.Last_Index(); }

// A node without links reads as having no neighbour, whereas the setters below fail for it.
Node_Id Next_Of(Node_Id n) { return Member_In_Range(n) ? Next_Node[n] : Atree::Empty; }
Node_Id Prev_Of(Node_Id n) { return Member_In_Range(n) ? Prev_Node[n] : Atree::Empty; }

void Set_Next(Node_Id n, Node_Id next) {
  NLISTS_CHECK(!Lists_Frozen && Member_In_Range(n));
  Next_Node[n] = next;
}
void Set_Prev(Node_Id n, Node_Id prev) {
  NLISTS_CHECK(!Lists_Frozen && Member_In_Range(n));
  Prev_Node[n] = prev;
}
// The link is the list id when in_list is true; removal passes Empty with false.
void Set_Member(Node_Id n, bool in_list, int32_t link) {
  NLISTS_CHECK(!Lists_Frozen);
  Atree::Set_List_Membership(n, in_list, link);
}

bool Is_Pragma(Node_Id n) { return Sinfo::Nodes::Nkind(n) == Sinfo::Nodes::N_PRAGMA; }
// Used by the forward walks only. The backward walks use Is_Pragma and therefore stop at a null
// statement.
bool Is_Pragma_Or_Null(Node_Id n) {
  auto k = Sinfo::Nodes::Nkind(n);
  return k == Sinfo::Nodes::N_PRAGMA || k == Sinfo::Nodes::N_NULL_STATEMENT;
}

}  // namespace

// Lets the inline Append_To_List in the header trace, since Trace is local to this file.
void Trace_Append(Node_Id n, List_Id l) { Trace("Append node ", n, " to list ", l); }

void Initialize() {
  Lists.Reset_Table();
  Next_Node.Reset_Table();
  Prev_Node.Reset_Table();
  Lists_Frozen = false;
}

void Nlists_Initialize() {
  Initialize();
  // Takes the lowest id, so this must precede the first Create_Node_List, which would otherwise be
  // given that id.
  Lists.Add_Item(List_Header{Atree::Empty, Atree::Empty, Atree::Empty});
}

List_Id Create_Node_List() {
  NLISTS_CHECK(!Lists_Frozen);
  Lists.Add_Item(List_Header{Atree::Empty, Atree::Empty, Atree::Empty});
  List_Id l = Lists.Last_Index();
  if (Tracing()) Trace("Allocate new list, returned ID = ", l);
  return l;
}

// Makes n both ends of the new list in one step, so the trace shows an allocation but no append.
// Error_Node gives an empty list.
List_Id New_List_From(Node_Id n) {
  if (n == Atree::Error_Node) return Create_Node_List();
  NLISTS_CHECK(!Atree::In_List_Of(n));
  NLISTS_CHECK(!Lists_Frozen);
  Lists.Add_Item(List_Header{n, n, Atree::Empty});
  List_Id l = Lists.Last_Index();
  Set_Member(n, true, l);
  // A node removed from another list still holds its old links, so both are cleared here.
  Set_Prev(n, Atree::Empty);
  Set_Next(n, Atree::Empty);
  if (Tracing()) Trace("Allocate new list, returned ID = ", l);
  return l;
}

// The longer forms build on the shorter ones, one append at a time. An Error_Node argument is
// dropped, and the same node given twice fails because it is already a member.
List_Id New_List_Of(Node_Id n1, Node_Id n2) {
  List_Id l = New_List_From(n1);
  Append_To_List(n2, l);
  return l;
}
List_Id New_List_Of(Node_Id n1, Node_Id n2, Node_Id n3) {
  List_Id l = New_List_Of(n1, n2);
  Append_To_List(n3, l);
  return l;
}
List_Id New_List_Of(Node_Id n1, Node_Id n2, Node_Id n3, Node_Id n4) {
  List_Id l = New_List_Of(n1, n2, n3);
  Append_To_List(n4, l);
  return l;
}
List_Id New_List_Of(Node_Id n1, Node_Id n2, Node_Id n3, Node_Id n4, Node_Id n5) {
  List_Id l = New_List_Of(n1, n2, n3, n4);
  Append_To_List(n5, l);
  return l;
}
List_Id New_List_Of(Node_Id n1, Node_Id n2, Node_Id n3, Node_Id n4, Node_Id n5, Node_Id n6) {
  List_Id l = New_List_Of(n1, n2, n3, n4, n5);
  Append_To_List(n6, l);
  return l;
}

// Accepts 0, which lets the walks, counts and emptiness test built on it treat no list as an empty
// one.
Node_Id First_Of_List(List_Id l) {
  if (l == 0) return Atree::Empty;
  return Header(l).First;
}

// Unlike First_Of_List, this fails for 0, so a caller that may hold no list must test first.
Node_Id Last_Of_List(List_Id l) { return Header(l).Last; }

Node_Id First_Non_Pragma_Of_List(List_Id l) {
  Node_Id n = First_Of_List(l);
  while (n != Atree::Empty && Is_Pragma_Or_Null(n)) n = Next_Of(n);
  return n;
}

Node_Id Last_Non_Pragma_Of_List(List_Id l) {
  if (l == 0) return Atree::Empty;
  Node_Id n = Last_Of_List(l);
  while (n != Atree::Empty && Is_Pragma(n)) n = Prev_Of(n);
  return n;
}

int32_t List_Member_Count(List_Id l) {
  int32_t count = 0;
  for (Node_Id n = First_Of_List(l); n != Atree::Empty; n = Next_Of(n)) ++count;
  return count;
}

// Positions start at 1, and an index of 1 or less gives the first member. With three members,
// index 5 steps to the second, the third and then Empty, where the loop stops.
Node_Id Nth_Of_List(List_Id l, int32_t index) {
  Node_Id n = First_Of_List(l);
  for (int32_t i = 1; i < index && n != Atree::Empty; ++i) n = Next_Of(n);
  return n;
}

bool List_Is_Empty(List_Id l) { return l == 0 || First_Of_List(l) == Atree::Empty; }

Node_Id Parent_Of_List(List_Id l) {
  NLISTS_CHECK(l != 0);
  return Header(l).Parent;
}

// The parent is kept once in the header, so the members need no update.
void Set_Parent_Of_List(List_Id l, Node_Id n) { Header_For_Change(l).Parent = n; }

bool Is_In_List(Node_Id n) { return Atree::In_List_Of(n); }

// A node's link names a list only while its membership mark is set, hence the check before reading
// it.
List_Id Enclosing_List(Node_Id n) {
  NLISTS_CHECK(Atree::In_List_Of(n));
  return Atree::Link_Of(n);
}

bool Members_Of_Same_List(Node_Id n1, Node_Id n2) {
  NLISTS_CHECK(Atree::In_List_Of(n1) && Atree::In_List_Of(n2));
  return Atree::Link_Of(n1) == Atree::Link_Of(n2);
}

Node_Id Next_In_List(Node_Id n) {
  NLISTS_CHECK(Atree::In_List_Of(n));
  return Next_Of(n);
}

Node_Id Prev_In_List(Node_Id n) {
  NLISTS_CHECK(Atree::In_List_Of(n));
  return Prev_Of(n);
}

Node_Id Next_Non_Pragma_Member(Node_Id n) {
  do {
    n = Next_In_List(n);
  } while (n != Atree::Empty && Is_Pragma_Or_Null(n));
  return n;
}

Node_Id Prev_Non_Pragma_Member(Node_Id n) {
  do {
    n = Prev_In_List(n);
  } while (n != Atree::Empty && Is_Pragma(n));
  return n;
}

// The list must exist and n must be in no list, even when n is Error_Node.
void Prepend_To_List(Node_Id n, List_Id l) {
  NLISTS_CHECK(Existing_List(l));
  NLISTS_CHECK(!Atree::In_List_Of(n));
  // Error_Node is dropped silently and so never becomes a member.
  if (n == Atree::Error_Node) return;
  if (Tracing()) Trace("Prepend node ", n, " to list ", l);
  List_Header& h = Header_For_Change(l);
  // The old first member is saved because the header is overwritten below. Prepending b to {a}
  // sets the previous of a to b, First to b and the next of b to a.
  Node_Id first = h.First;
  if (first == Atree::Empty) {
    h.Last = n;
  } else {
    Set_Prev(first, n);
  }
  Lists[l].First = n;
  Set_Member(n, true, l);
  Set_Next(n, first);
  Set_Prev(n, Atree::Empty);
}

// Writes the new id back to the caller's variable. With Error_Node the list is still created, but
// stays empty.
void Append_Creating_List(Node_Id n, List_Id& l) {
  if (l == 0) l = Create_Node_List();
  Append_To_List(n, l);
}

void Prepend_Creating_List(Node_Id n, List_Id& l) {
  if (l == 0) l = Create_Node_List();
  Prepend_To_List(n, l);
}

// The list is found through the link of after, so the caller doesn't name it.
void Insert_After_Node(Node_Id after, Node_Id n) {
  NLISTS_CHECK(Atree::In_List_Of(after) && !Atree::In_List_Of(n));
  if (n == Atree::Error_Node) return;
  if (Tracing()) Trace("Insert node", n, " after node ", after);
  List_Id l = Atree::Link_Of(after);
  // Read before the link of after is overwritten, or the rest of the list would be lost. Inserting
  // b after a in {a, c} saves c, then links a to b and b to c.
  Node_Id x = Next_Of(after);
  if (x != Atree::Empty) {
    Set_Prev(x, n);
  } else {
    Header_For_Change(l).Last = n;
  }
  Set_Next(after, n);
  Set_Member(n, true, l);
  Set_Prev(n, after);
  Set_Next(n, x);
}

void Insert_Before_Node(Node_Id before, Node_Id n) {
  NLISTS_CHECK(Atree::In_List_Of(before) && !Atree::In_List_Of(n));
  if (n == Atree::Error_Node) return;
  if (Tracing()) Trace("Insert node", n, " before node ", before);
  List_Id l = Atree::Link_Of(before);
  Node_Id p = Prev_Of(before);
  if (p != Atree::Empty) {
    Set_Next(p, n);
  } else {
    // Nothing precedes before, so n becomes the new head.
    Header_For_Change(l).First = n;
  }
  Set_Prev(before, n);
  Set_Member(n, true, l);
  Set_Next(n, before);
  Set_Prev(n, p);
}

// Moves all members of list to the end of to, leaving list empty but still existing with its
// parent. The time grows with the length of list, as each member must be given its new list id.
// The two must be different lists, since the last member of the target is chained to the first of
// the other.
void Append_List_To_List(List_Id list, List_Id to) {
  if (list == 0 || List_Is_Empty(list)) return;
  if (Tracing()) Trace("Append list ", list, " to list ", to);
  // Only membership changes here; the links stay intact, so the walk can go on.
  for (Node_Id n = First_Of_List(list); n != Atree::Empty; n = Next_Of(n)) {
    NLISTS_CHECK(Atree::In_List_Of(n));
    Set_Member(n, true, to);
  }
  List_Header& target = Header_For_Change(to);
  Node_Id first = Lists[list].First;
  if (target.Last == Atree::Empty) {
    target.First = first;
  } else {
    Set_Next(target.Last, first);
    Set_Prev(first, target.Last);
  }
  // Comes after the join, which needs the old last member. For {a, b} and {c, d}, b and c are
  // linked first, then Last becomes d.
  Lists[to].Last = Lists[list].Last;
  Lists[list].First = Atree::Empty;
  Lists[list].Last = Atree::Empty;
}

void Prepend_List_To_List(List_Id list, List_Id to) {
  if (list == 0 || List_Is_Empty(list)) return;
  if (Tracing()) Trace("Prepend list ", list, " to list ", to);
  // Walking backwards changes nothing in the result, since the chain keeps its order and only the
  // membership marks are written.
  for (Node_Id n = Last_Of_List(list); n != Atree::Empty; n = Prev_Of(n)) {
    NLISTS_CHECK(Atree::In_List_Of(n));
    Set_Member(n, true, to);
  }
  List_Header& target = Header_For_Change(to);
  Node_Id last = Lists[list].Last;
  if (target.First == Atree::Empty) {
    target.Last = last;
  } else {
    Set_Next(last, target.First);
    Set_Prev(target.First, last);
  }
  Lists[to].First = Lists[list].First;
  Lists[list].First = Atree::Empty;
  Lists[list].Last = Atree::Empty;
}

void Insert_List_After_Node(Node_Id after, List_Id list) {
  NLISTS_CHECK(Atree::In_List_Of(after));
  if (list == 0 || List_Is_Empty(list)) return;
  if (Tracing()) Trace("Insert list ", list, " after node ", after);
  List_Id l = Atree::Link_Of(after);
  Node_Id x = Next_Of(after);
  Node_Id f = First_Of_List(list);
  Node_Id e = Last_Of_List(list);
  // Must finish before e is linked to x: the walk ends at e because nothing follows it yet.
  for (Node_Id n = f; n != Atree::Empty; n = Next_Of(n)) Set_Member(n, true, l);
  Set_Next(after, f);
  Set_Prev(f, after);
  Set_Next(e, x);
  if (x != Atree::Empty) {
    Set_Prev(x, e);
  } else {
    Header_For_Change(l).Last = e;
  }
  // The header is emptied last, as its members now belong to l; its id and parent remain.
  Header_For_Change(list).First = Atree::Empty;
  Lists[list].Last = Atree::Empty;
}

void Insert_List_Before_Node(Node_Id before, List_Id list) {
  NLISTS_CHECK(Atree::In_List_Of(before));
  if (list == 0 || List_Is_Empty(list)) return;
  if (Tracing()) Trace("Insert list ", list, " before node ", before);
  List_Id l = Atree::Link_Of(before);
  Node_Id p = Prev_Of(before);
  Node_Id f = First_Of_List(list);
  Node_Id e = Last_Of_List(list);
  // As above, this relies on the chain still ending at e, before e is linked to before.
  for (Node_Id n = f; n != Atree::Empty; n = Next_Of(n)) Set_Member(n, true, l);
  Set_Prev(before, e);
  Set_Next(e, before);
  Set_Prev(f, p);
  if (p != Atree::Empty) {
    Set_Next(p, f);
  } else {
    Header_For_Change(l).First = f;
  }
  Header_For_Change(list).First = Atree::Empty;
  Lists[list].Last = Atree::Empty;
}

// Joins the two neighbours, or moves an end of the header where a neighbour is missing. For a sole
// member both p and x are Empty, so First and Last both become Empty.
void Remove_From_List(Node_Id n) {
  NLISTS_CHECK(Atree::In_List_Of(n));
  if (Tracing()) Trace("Remove node ", n);
  Node_Id p = Prev_Of(n);
  Node_Id x = Next_Of(n);
  List_Id l = Atree::Link_Of(n);
  if (p == Atree::Empty) {
    Header_For_Change(l).First = x;
  } else {
    Set_Next(p, x);
  }
  if (x == Atree::Empty) {
    Header_For_Change(l).Last = p;
  } else {
    Set_Prev(x, p);
  }
  // Only the mark and the list link are reset. The node's own next and previous links keep old
  // values until it is put in a list again.
  Set_Member(n, false, Atree::Empty);
}

// Both no list and an empty list give Empty, so a caller can loop until Empty to drain a list.
Node_Id Remove_List_Head(List_Id l) {
  if (l == 0) {
    if (Tracing()) Trace("Remove head of list ", 0);
    return Atree::Empty;
  }
  if (Tracing()) Trace("Remove head of list ", l);
  Node_Id f = First_Of_List(l);
  if (f == Atree::Empty) return Atree::Empty;
  Node_Id next = Next_Of(f);
  Header_For_Change(l).First = next;
  if (next == Atree::Empty) {
    Lists[l].Last = Atree::Empty;
  } else {
    Set_Prev(next, Atree::Empty);
  }
  Set_Member(f, false, Atree::Empty);
  return f;
}

// Returns the removed node, or Empty when n is the last member, in which case nothing changes.
Node_Id Remove_Next_In_List(Node_Id n) {
  Node_Id x = Next_Of(n);
  if (x != Atree::Empty) {
    if (Tracing()) Trace("Remove next node after ", n);
    Node_Id after = Next_Of(x);
    Set_Next(n, after);
    if (after == Atree::Empty) {
      // The removed node was the last, so n takes its place; n and x share a list, so the link of
      // n finds the header.
      Header_For_Change(Atree::Link_Of(n)).Last = n;
    } else {
      Set_Prev(after, n);
    }
    Set_Member(x, false, Atree::Empty);
  }
  return x;
}

namespace {

// The copy is a new list without a parent, even when the original has one. The walk holds node
// ids, not pointers, so nodes created by the copy function don't disturb it.
List_Id Copy_Members(List_Id l, bool source_only) {
  if (l == 0) return 0;
  List_Id copy = Create_Node_List();
  for (Node_Id n = First_Of_List(l); n != Atree::Empty; n = Next_Of(n)) {
    if (source_only && !Atree::Comes_From_Source_Of(n)) continue;
    // Tested per copied member, so an empty list can be copied with no function installed.
    NLISTS_CHECK(Copy_Function != nullptr);
    Append_To_List(Copy_Function(n), copy);
  }
  return copy;
}
}  // namespace

void Set_Node_Copy_Function(Node_Copy_Function function) { Copy_Function = function; }
List_Id Copy_Node_List(List_Id l) { return Copy_Members(l, false); }
List_Id Copy_Source_Members(List_Id l) { return Copy_Members(l, true); }

void Allocate_List_Links(Node_Id n) {
  // Nodes must be announced in rising order. If the last index is 5, then 7 adds entries for 6 and
  // 7, 5 adds none and 4 fails.
  NLISTS_CHECK(n >= Next_Node.Last_Index());
  while (Next_Node.Last_Index() < n) {
    Next_Node.Add_Item(Atree::Empty);
    Prev_Node.Add_Item(Atree::Empty);
  }
}

// The flag doesn't nest: forbidding twice, or allowing when not forbidden, fails.
void Forbid_List_Changes() {
  NLISTS_CHECK(!Lists_Frozen);
  Lists_Frozen = true;
}

void Allow_List_Changes() {
  NLISTS_CHECK(Lists_Frozen);
  Lists_Frozen = false;
}

bool List_Changes_Forbidden() { return Lists_Frozen; }

// Locks the growth of the tables, which is separate from Lists_Frozen: neither call sets the
// other's flag.
void Lock_List_Tables() {
  Lists.Trim_Storage();
  Next_Node.Trim_Storage();
  Prev_Node.Trim_Storage();
  Lists.Growth_Locked = Next_Node.Growth_Locked = Prev_Node.Growth_Locked = true;
}

void Unlock_List_Tables() {
  Lists.Growth_Locked = Next_Node.Growth_Locked = Prev_Node.Growth_Locked = false;
}

}  // namespace Nlists
