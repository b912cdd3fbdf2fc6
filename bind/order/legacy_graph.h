// The legacy model's unit graph: one node for each unit of the library
// tables, one edge for each "must be elaborated before" relation found in
// the with lines, the elaboration pragmas, spec/body pairs, the closures of
// Elaborate_All and the forced-order file; with the ordering passes, the
// circularity report and the listings that work on it.
//
// Units are their ids in ALI::Unit (1 .. last, 0 none).  A body record is
// directly followed by its spec's, so the spec of an Is_Body unit U is
// U + 1 and the body of an Is_Spec unit U is U - 1.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "bind/order/bindo.h"
#include "bind/order/legacy_order.h"
#include "core/table.h"
#include "core/types.h"
#include "libinfo/ali.h"

namespace Bindo::Legacy {

using ALI::U_Id;
using Edge_Id = int32_t;  // in Succ, from 1; 0 none
using Link_Id = int32_t;  // in Elab_All_Entries, from 1; 0 none

enum Legacy_Edge_Reason : uint8_t {
  Withed,
  Forced,
  Elab,
  Elab_All,
  Elab_All_Desirable,
  Elab_Desirable,
  Spec_First
};
inline constexpr const char* Legacy_Edge_Reason_Images[] = {
    "WITHED", "FORCED", "ELAB", "ELAB_ALL", "ELAB_ALL_DESIRABLE", "ELAB_DESIRABLE", "SPEC_FIRST"};

struct Legacy_Unit_Node {
  Edge_Id Succ_List;  // newest outgoing edge first
  int32_t Num_Pred;   // incoming edges whose earlier unit is not placed
  U_Id Next_Ready;    // link of the ready list
  U_Id Prev_Ready;    // its backward link, for removal at once
  bool On_Ready_List;
  bool Mark;            // shared by the walks
  int32_t Order_Index;  // 0 until placed, then the 1-based position
  U_Id Component_Root;  // the representative of the unit's component
  // On a representative: its members, Component_Members[First_Member ..
  // First_Member + Member_Count - 1], representative first.
  int32_t First_Member;
  int32_t Member_Count;
  int32_t SCC_Num_Pred;  // on a representative: pending edges from outside
  bool Seen_In_Check;    // the order check only
};

struct Legacy_Edge {
  U_Id Earlier;
  U_Id Later;
  Edge_Id Next_Edge;
  Legacy_Edge_Reason Reason;
  bool Via_Body;  // aimed at a body, moved to its Elaborate_Body spec
  U_Id Pragma_Unit;
  Link_Id Chain;  // the with chain behind an Elaborate_All edge
};

struct Elab_All_Link_Entry {
  Types::Unit_Name_Id Needed_Unit;
  Link_Id Next_Link;
};

extern constinit Tables::Table<Legacy_Edge, 1, 500, 200> Succ;
extern constinit Tables::Table<Elab_All_Link_Entry, 1, 2000, 200> Elab_All_Entries;
extern constinit Tables::Table<Legacy_Unit_Node, 1, 500, 200> UNR;
// The member lists of the components, each one contiguous, from 0.
extern std::vector<U_Id> Component_Members;

// --- State of the running pass.
extern U_Id Current_Unit;       // copied into each new edge's Pragma_Unit
extern bool Component_Pass;     // the component pass is running
extern bool Older_Pass_Needed;  // the component pass could not decide
extern U_Id Ready_List;
extern int32_t Units_Left;
extern int32_t Units_Chosen;

// --- The graph.
void Reset_Legacy_Graph();
void Add_Successor_Edge(U_Id earlier, U_Id later, Legacy_Edge_Reason reason, Link_Id chain);
Link_Id Make_Elab_All_Entry(Types::Unit_Name_Id needed_unit, Link_Id next_link);
void Propagate_Elaborate_All(U_Id earlier, U_Id later, Legacy_Edge_Reason reason, Link_Id chain);
U_Id Unit_Id_Of(Types::Unit_Name_Id name);
void Collect_Unit_Dependencies();
void Apply_Forced_Order();

// --- Ordering.
void Elab_By_Components(Elaboration_Order& order);
void Elab_Old(Elaboration_Order& order);
void Select_Next_Unit(Elaboration_Order& order, U_Id u, std::string_view trace_text);
bool Better_Choice_Optimistic(U_Id u1, U_Id u2);
bool Better_Choice_Pessimistic(U_Id u1, U_Id u2);
void Find_Unit_Components();
void Count_Component_Preds();
void Check_Elab_All_In_Components();
void Validate_Legacy_Order(const Elaboration_Order& order, bool component_result);

// --- Reports and listings.
[[noreturn]] void Diagnose_Elaboration_Problem(Elaboration_Order& order);
void Explain_Elab_Edge(Edge_Id e);
void Explain_Unit_Dependency(Edge_Id e);
void List_Elab_Dependencies();
void List_Legacy_Order(const Elaboration_Order& order, std::string_view title);
void List_Closure_Sources(const Elaboration_Order& order);

// Helpers shared by the three parts.
inline bool Is_Placed(U_Id u) { return UNR[u].Order_Index != 0; }
// The ready list: new units go to its head.
void Push_Ready(U_Id u);
void Remove_Ready(U_Id u);  // nothing when U is not on the list
// Num_Pred of a unit id that may be out of range (for the partner of a
// unit whose partner record is missing): 0 there.
int32_t Num_Pred_Of(U_Id u);

}  // namespace Bindo::Legacy
