// Element lists: lists of references to nodes.  An element list does not own
// its nodes: a node may appear in any number of lists, and in one list more
// than once.  The last element's Successor is the id of its list.
#pragma once

#include <cstdint>

#include "core/table.h"
#include "core/types.h"

namespace Elists {

using Types::Elist_Id;
using Types::Elmt_Id;
using Types::Node_Id;
using Types::Union_Id;

inline constexpr Elist_Id No_Element_List = -199'999'999;
inline constexpr Elmt_Id No_Element = -299'999'999;

struct Elist_Header {
  Elmt_Id Head;
  Elmt_Id Tail;
};

struct Elmt_Entry {
  Node_Id Member;
  Union_Id Successor;  // the next element, or in the last one the list's id
};

extern Tables::Table<Elist_Header, -199'999'998, 200, 100> Elists;
extern Tables::Table<Elmt_Entry, -299'999'998, 1'200, 100> Elmts;

// Start-up: both tables emptied, locks off.
void Initialize();
inline void Elists_Initialize() { Initialize(); }

Elist_Id Create_Elist();
Elist_Id New_Elist_Of(Node_Id n1);
Elist_Id New_Elist_Of(Node_Id n1, Node_Id n2);
Elist_Id New_Elist_Of(Node_Id n1, Node_Id n2, Node_Id n3);
Elist_Id New_Elist_Of(Node_Id n1, Node_Id n2, Node_Id n3, Node_Id n4);

void Append_To_Elist(Node_Id n, Elist_Id l);
void Prepend_To_Elist(Node_Id n, Elist_Id l);
void Insert_After_Elmt(Node_Id n, Elmt_Id after);
void Append_Creating_Elist(Node_Id n, Elist_Id& l);
void Append_Unique_To_Elist(Node_Id n, Elist_Id l);
void Prepend_Unique_To_Elist(Node_Id n, Elist_Id l);
bool Elist_Contains(Elist_Id l, Node_Id n);

Elmt_Id Elist_Head(Elist_Id l);
Elmt_Id Elist_Last(Elist_Id l);
Elmt_Id Elmt_Successor(Elmt_Id e);
inline void Advance_Elmt(Elmt_Id& e) { e = Elmt_Successor(e); }
Node_Id Elmt_Node(Elmt_Id e);
void Replace_Elmt_Node(Elmt_Id e, Node_Id n);
bool Elist_Is_Empty(Elist_Id l);
int32_t Elist_Length(Elist_Id l);
inline bool Elist_Present(Elist_Id l) { return l != No_Element_List; }
inline bool Elist_Absent(Elist_Id l) { return l == No_Element_List; }
inline bool Elmt_Present(Elmt_Id e) { return e != No_Element; }
inline bool Elmt_Absent(Elmt_Id e) { return e == No_Element; }

void Remove_Elmt_From_Elist(Elist_Id l, Elmt_Id e);
void Remove_From_Elist(Elist_Id l, Node_Id n);
void Remove_Last_From_Elist(Elist_Id l);
Elist_Id Duplicate_Elist(Elist_Id l);

inline Elist_Id Highest_Elist_Id() { return Elists.Last_Index(); }
inline Elmt_Id Highest_Elmt_Id() { return Elmts.Last_Index(); }
inline int32_t Elmt_Count() { return Elmts.Last_Index() + 299'999'999; }
inline Elist_Header* Elists_Address() { return Elists.Data(); }
inline Elmt_Entry* Elmts_Address() { return Elmts.Data(); }

void Lock_Elist_Tables();
void Unlock_Elist_Tables();

}  // namespace Elists
