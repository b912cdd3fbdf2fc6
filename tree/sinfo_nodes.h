// Node kinds: the kind of a node, its image, the per-kind field lists and the
// membership tests of kinds, classes and sets in their strict form (an
// existing node), optional form (True for Empty, False for a value that is
// not a node) and kind form.
#pragma once

#include <cstdint>

#include "core/types.h"
#include "tree/atree.h"
#include "tree/tree_tables.h"

namespace Sinfo::Nodes {

// The kind of N (bits 0-7 of header slot 0); no check.
inline Node_Kind_Type Nkind(Types::Node_Id n) { return static_cast<Node_Kind_Type>(Atree::Nkind_Of(n)); }

// The optional form of a test.
template <typename Test>
inline bool Optional_Test(Types::Node_Id n, Test test) {
  if (n == Atree::Empty) return true;
  if (!Atree::Is_Node_Value(n)) return false;
  return test(Atree::Nkind_Of(n));
}

inline bool Node_Has_Etype(Types::Node_Id n) {
  uint8_t k = Atree::Nkind_Of(n);
  return k >= Etype_Bearing_Kinds_First && k <= Etype_Bearing_Kinds_Last;
}
inline bool Node_Is_Entity(Types::Node_Id n) { return Atree::Is_Defining_Kind(Atree::Nkind_Of(n)); }

#include "tree/node_tests.inc"

// The field list of every node kind, filled at start-up.
extern Atree::Field_Sequence Node_Field_Lists[Node_Kind_Count];
void Build_Node_Field_Table();

}  // namespace Sinfo::Nodes
