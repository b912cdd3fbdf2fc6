// The node store's kind changes, copies and rewrites: every kind change is
// guarded by a check that no nonzero field is lost.
#pragma once

#include "tree/atree.h"

namespace Atree {

// The option that makes Duplicate_Keeping_Parent take over the actuals of a
// call (False; nothing sets it).
extern bool Reparent_Call_Actuals;

// Installs the node duplication used by the list copies.
void Initialize_Copies();

void Check_Dropped_Fields(Node_Id n, Node_Kind_Type new_kind);
void Check_Dropped_Entity_Fields(Entity_Id e, Entity_Kind_Type new_ekind);
void Change_Node_Kind(Node_Id n, Node_Kind_Type new_kind);
void Change_Node_Kind(Node_Id n, Node_Kind_Type new_kind, int32_t old_count);
void Change_Entity_Kind(Entity_Id e, Entity_Kind_Type new_ekind);
void Change_To_Defining_Kind(Node_Id n);
void Reinitialize_Node_As(Node_Id n, Node_Kind_Type new_kind);
void Transfer_Slots(Node_Id source, Node_Id target);
void Copy_Node_Contents(Node_Id source, Node_Id target);
void Copy_Paren_Count(Node_Id target, Node_Id source);
Node_Id Duplicate_Node(Node_Id source);
Node_Id Duplicate_Keeping_Parent(Node_Id source);
Node_Id Duplicate_Subtree(Node_Id source);
List_Id Duplicate_List_Subtrees(List_Id l);
void Reparent_Children(Node_Id ref, Node_Id fix);
bool Is_Direct_Child(Node_Id parent, Node_Id child);
void Replace_Node(Node_Id old_node, Node_Id new_node);
void Rewrite_Node(Node_Id old_node, Node_Id new_node);
void Swap_Entities(Entity_Id e1, Entity_Id e2);
void Clear_Slot_Range(int32_t first, int32_t last);
void Clear_Header(Node_Id n);
void Clear_Node(Node_Id n);

}  // namespace Atree
