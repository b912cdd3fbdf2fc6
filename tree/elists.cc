/*
 * Keeps singly linked lists of node ids in two tables, one of list headers and one of elements,
 * with table indexes as ids. The last element's successor is the id of its list, and the range a
 * value lies in tells the two apart. Walks go through Elist_Head and Elmt_Successor, which turns
 * that end mark into No_Element. Code that changes a list must keep Head, Tail and the end mark in
 * agreement. Removal only unlinks an element; its entry stays in the table.
 */
#include "tree/elists.h"

#include <string>

#include "core/debug.h"
#include "core/output.h"

namespace Elists {

// Indexes start one above No_Element_List, so that value never names a header; Elmts is set up
// likewise against No_Element.
constinit Tables::Table<Elist_Header, -199'999'998, 200, 100> Elists{"Elists"};
constinit Tables::Table<Elmt_Entry, -299'999'998, 1'200, 100> Elmts{"Elmts"};

namespace {

[[noreturn]] void Check_Failed(int line) {
  Types::Raise(Types::Assert_Failure, "elists:" + std::to_string(line));
}
// A macro, so that __LINE__ gives the line of the failing check, which becomes part of the
// message.
#define ELISTS_CHECK(condition)               \
  do {                                        \
    if (!(condition)) Check_Failed(__LINE__); \
  } while (false)

// Tells an end mark from an element id: -199'999'998 is a list, -299'999'998 an element. This
// holds while element ids stay below the range, No_Element_List included.
constexpr bool Is_List_Id(Union_Id value) { return value >= -199'999'999 && value <= -100'000'000; }

Elist_Header& Header(Elist_Id l) {
  ELISTS_CHECK(l >= Elists.Low && l <= Elists.Last_Index());
  return Elists[l];
}

Elmt_Entry& Entry(Elmt_Id e) {
  ELISTS_CHECK(e >= Elmts.Low && e <= Elmts.Last_Index());
  return Elmts[e];
}

Elmt_Id New_Element(Node_Id n, Union_Id successor) {
  Elmts.Add_Item(Elmt_Entry{n, successor});
  return Elmts.Last_Index();
}

}  // namespace

void Initialize() {
  Elists.Reset_Table();
  Elmts.Reset_Table();
}

Elist_Id Create_Elist() {
  Elists.Add_Item(Elist_Header{No_Element, No_Element});
  Elist_Id l = Elists.Last_Index();
  if (Debug::Plain_Flag('n')) {
    Output::Put_String("Allocate new element list, returned ID = ");
    Output::Put_Int(l);
    Output::Put_Line_End();
  }
  return l;
}

Elist_Id New_Elist_Of(Node_Id n1) {
  Elist_Id l = Create_Elist();
  Append_To_Elist(n1, l);
  return l;
}
Elist_Id New_Elist_Of(Node_Id n1, Node_Id n2) {
  Elist_Id l = New_Elist_Of(n1);
  Append_To_Elist(n2, l);
  return l;
}
Elist_Id New_Elist_Of(Node_Id n1, Node_Id n2, Node_Id n3) {
  Elist_Id l = New_Elist_Of(n1, n2);
  Append_To_Elist(n3, l);
  return l;
}
Elist_Id New_Elist_Of(Node_Id n1, Node_Id n2, Node_Id n3, Node_Id n4) {
  Elist_Id l = New_Elist_Of(n1, n2, n3);
  Append_To_Elist(n4, l);
  return l;
}

void Append_To_Elist(Node_Id n, Elist_Id l) {
  // Called for its range check alone, before an element is added for a list that does not exist.
  Header(l);
  // The element is added before any link changes, so when the table refuses to grow the list stays
  // as it was.
  Elmt_Id e = New_Element(n, l);
  Elist_Header& h = Elists[l];
  if (h.Tail == No_Element) {
    h.Head = e;
  } else {
    Elmts[h.Tail].Successor = e;
  }
  h.Tail = e;
  if (Debug::Plain_Flag('n')) {
    Output::Put_String("Append new element Elmt_Id = ");
    Output::Put_Int(e);
    Output::Put_String(" to list Elist_Id = ");
    Output::Put_Int(l);
    Output::Put_String(" referencing Node_Or_Entity_Id = ");
    Output::Put_Int(n);
    Output::Put_Line_End();
  }
}

void Prepend_To_Elist(Node_Id n, Elist_Id l) {
  Header(l);
  Elmt_Id head = Elists[l].Head;
  // In an empty list the new element is also the last, so it must carry the list's id.
  Elmt_Id e = New_Element(n, head == No_Element ? l : head);
  if (head == No_Element) Elists[l].Tail = e;
  Elists[l].Head = e;
}

void Insert_After_Elmt(Node_Id n, Elmt_Id after) {
  ELISTS_CHECK(after != No_Element);
  // Inserting after the last element hands its end mark to the new one, and that mark also names
  // the header whose Tail must move. Hence no list parameter is needed.
  Union_Id old = Entry(after).Successor;
  Elmt_Id e = New_Element(n, old);
  Elmts[after].Successor = e;
  if (Is_List_Id(old)) Header(old).Tail = e;
}

void Append_Creating_Elist(Node_Id n, Elist_Id& l) {
  if (l == No_Element_List) l = Create_Elist();
  Append_To_Elist(n, l);
}

bool Elist_Contains(Elist_Id l, Node_Id n) {
  if (l == No_Element_List) return false;
  for (Elmt_Id e = Elist_Head(l); e != No_Element; e = Elmt_Successor(e)) {
    if (Elmts[e].Member == n) return true;
  }
  return false;
}

void Append_Unique_To_Elist(Node_Id n, Elist_Id l) {
  ELISTS_CHECK(l != No_Element_List);
  if (!Elist_Contains(l, n)) Append_To_Elist(n, l);
}

void Prepend_Unique_To_Elist(Node_Id n, Elist_Id l) {
  ELISTS_CHECK(l != No_Element_List);
  if (!Elist_Contains(l, n)) Prepend_To_Elist(n, l);
}

Elmt_Id Elist_Head(Elist_Id l) {
  ELISTS_CHECK(l != No_Element_List);
  return Header(l).Head;
}

Elmt_Id Elist_Last(Elist_Id l) { return Header(l).Tail; }

Elmt_Id Elmt_Successor(Elmt_Id e) {
  ELISTS_CHECK(e != No_Element);
  Union_Id next = Entry(e).Successor;
  return Is_List_Id(next) ? No_Element : next;
}

Node_Id Elmt_Node(Elmt_Id e) {
  if (e == No_Element) return 0;
  return Entry(e).Member;
}

void Replace_Elmt_Node(Elmt_Id e, Node_Id n) { Entry(e).Member = n; }

bool Elist_Is_Empty(Elist_Id l) { return Header(l).Head == No_Element; }

int32_t Elist_Length(Elist_Id l) {
  if (l == No_Element_List) return 0;
  int32_t count = 0;
  for (Elmt_Id e = Elist_Head(l); e != No_Element; e = Elmt_Successor(e)) ++count;
  return count;
}

void Remove_Elmt_From_Elist(Elist_Id l, Elmt_Id e) {
  Elist_Header& h = Header(l);
  ELISTS_CHECK(h.Head != No_Element);
  if (Is_List_Id(Entry(h.Head).Successor)) {
    ELISTS_CHECK(e == h.Head);
    h.Head = h.Tail = No_Element;
    return;
  }
  if (e == h.Head) {
    // Tail can stay, since a list of one element was dealt with above.
    h.Head = Elmts[e].Successor;
    return;
  }
  Elmt_Id p = h.Head;
  while (true) {
    Union_Id next = Elmts[p].Successor;
    // Meeting the end mark means that e is not in this list; going on would use a list id as an
    // element index.
    ELISTS_CHECK(!Is_List_Id(next));
    if (next == e) break;
    p = next;
  }
  // When e was last, p takes over the end mark and must become Tail.
  Elmts[p].Successor = Entry(e).Successor;
  if (Is_List_Id(Elmts[p].Successor)) h.Tail = p;
}

// Removes the first occurrence only: 1, 2, 1 without 1 becomes 2, 1. A node that is not in the
// list changes nothing.
void Remove_From_Elist(Elist_Id l, Node_Id n) {
  if (l == No_Element_List) return;
  for (Elmt_Id e = Elist_Head(l); e != No_Element; e = Elmt_Successor(e)) {
    if (Elmts[e].Member == n) {
      Remove_Elmt_From_Elist(l, e);
      return;
    }
  }
}

void Remove_Last_From_Elist(Elist_Id l) {
  Elist_Header& h = Header(l);
  ELISTS_CHECK(h.Head != No_Element);
  if (Is_List_Id(Entry(h.Head).Successor)) {
    h.Head = h.Tail = No_Element;
    return;
  }
  // Stops at the last element but one: for 1, 2, 3, 4 at 3. The loop looks two links ahead, which
  // is why a single element is handled first.
  Elmt_Id p = h.Head;
  while (!Is_List_Id(Elmts[Elmts[p].Successor].Successor)) p = Elmts[p].Successor;
  Elmts[p].Successor = Elmts[Elmts[p].Successor].Successor;
  h.Tail = p;
}

Elist_Id Duplicate_Elist(Elist_Id l) {
  if (l == No_Element_List) return No_Element_List;
  Elist_Id copy = Create_Elist();
  // The copy gets elements of its own, while the nodes are shared. Elmts grows during the walk,
  // which holds only an index.
  for (Elmt_Id e = Elist_Head(l); e != No_Element; e = Elmt_Successor(e)) {
    Append_To_Elist(Elmts[e].Member, copy);
  }
  return copy;
}

void Lock_Elist_Tables() {
  Elists.Trim_Storage();
  Elmts.Trim_Storage();
  Elists.Growth_Locked = Elmts.Growth_Locked = true;
}

void Unlock_Elist_Tables() { Elists.Growth_Locked = Elmts.Growth_Locked = false; }

}  // namespace Elists
