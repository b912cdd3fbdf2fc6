// Entity kinds: the kind of an entity with its precondition, the per-kind
// entity field lists, and the membership tests of kinds, classes and sets.
#pragma once

#include <cstdint>

#include "core/types.h"
#include "tree/atree.h"
#include "tree/sinfo_nodes.h"
#include "tree/tree_tables.h"

namespace Einfo::Entities {

[[noreturn]] void Fail_Precondition(int32_t line);

// The entity kind of Id (bits 8-15 of header slot 0).  Id must be an entity.
inline Entity_Kind_Type Ekind(Types::Node_Id id) {
  if (!Atree::Is_Node_Value(id) || !Sinfo::Nodes::Node_Has_Etype(id) || !Sinfo::Nodes::Node_Is_Entity(id))
    Fail_Precondition(218);
  return static_cast<Entity_Kind_Type>(Atree::Ekind_Of(id));
}

// For the optional tests: N names a node (Empty is handled by the caller).
inline bool Optional_Node(Types::Node_Id n) { return Atree::Is_Node_Value(n); }

#include "tree/entity_tests.inc"

inline bool Kind_Is_Base_Type(Entity_Kind_Type kind) {
  return kind < Entity_Kind_Count && Kind_Is_Base_Type_Table[kind];
}

// The field list of every entity kind, filled at start-up.
extern Atree::Field_Sequence Entity_Field_Lists[Entity_Kind_Count];
void Build_Entity_Field_Table();

}  // namespace Einfo::Entities
