// Node kinds: the kind of a node, its image, the per-kind field lists and the
// membership tests of kinds, classes and sets in their strict form (an
// existing node), optional form (True for Empty, False for a value that is
// not a node) and kind form.
#pragma once

#include <cstdint>

#include "core/types.h"
#include "tree/atree.h"
#include "tree/nlists.h"
#include "tree/tree_access.h"
#include "tree/tree_tables.h"

namespace Sinfo::Nodes {

// The kind of N (bits 0-7 of header slot 0); no check.
inline Node_Kind_Type Nkind(Types::Node_Id n) {
  return static_cast<Node_Kind_Type>(Atree::Nkind_Of(n));
}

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

// ---- Field accessors ----
// A failed kind check of a node accessor: "failed precondition from
// sinfo-nodes:" and the accessor's declaration line.
[[noreturn]] void Fail_Precondition(int32_t line);

namespace Access {

// Line is 0 for an accessor without a check.
template <int32_t Line, Node_Kind_Set Kinds>
inline void Check(Types::Node_Id n) {
  if constexpr (Line != 0) {
    const Atree::Node_Header_Entry* entry = Tree_Access::Entry_Of(n);
    uint32_t kind = entry == nullptr ? 0 : entry->Header_Slots[0] & 0xFF;
    if (!Atree::Is_Node_Value(n) || !Tree_Access::In_Node_Kinds<Kinds>(kind))
      Fail_Precondition(Line);
  }
}

// The header entry is looked up once for the check and the read.
template <Atree::Field_Kind K, int32_t Offset, int32_t Line, Node_Kind_Set Kinds>
inline Tree_Access::Value<K> Get(Types::Node_Id n) {
  if (!Tree_Access::Exists(n)) {
    // Beyond the last node: a node value reads as kind N_EMPTY and zero.
    Check<Line, Kinds>(n);
    return Tree_Access::From_Raw<K>(0);
  }
  const Atree::Node_Header_Entry& entry = Atree::Node_Offsets[n];
  // An existing node is a node value; only its kind is left to test.
  if constexpr (Line != 0) {
    if (!Tree_Access::In_Node_Kinds<Kinds>(entry.Header_Slots[0] & 0xFF)) Fail_Precondition(Line);
  }
  return Tree_Access::From_Raw<K>(Tree_Access::Load_From<K, Offset>(entry));
}

// A child field makes N the parent of its new child (a node already in a
// list is refused before anything is stored).
template <Atree::Field_Kind K, int32_t Offset, bool Child, int32_t Line, Node_Kind_Set Kinds>
inline void Set(Types::Node_Id n, Tree_Access::Value<K> v) {
  Check<Line, Kinds>(n);
  if constexpr (Child && K == Atree::Node_Id_Field) {
    if (v != Atree::Empty && v != Atree::Error_Node) Atree::Set_Parent_Of(v, n);
  } else if constexpr (Child && K == Atree::List_Id_Field) {
    if (v != Atree::No_Node_List && v != Atree::Error_Node_List) Nlists::Set_Parent_Of_List(v, n);
  }
  Tree_Access::Store<K, Offset>(n, Tree_Access::To_Raw<K>(v));
}

}  // namespace Access

// One getter and one setter a field; Nkind has its getter above and no setter.
#define TREE_NODE_ACCESSORS(name, kind, offset, child, get, set, kinds)         \
  inline Tree_Access::Value<Atree::kind> name(Types::Node_Id n) {               \
    return Access::Get<Atree::kind, offset, get, kinds>(n);                     \
  }                                                                             \
  inline void Set_##name(Types::Node_Id n, Tree_Access::Value<Atree::kind> v) { \
    Access::Set<Atree::kind, offset, child, set, kinds>(n, v);                  \
  }
#define TREE_NODE_WITH_ACCESSORS_Flag_Field(m, ...) m(__VA_ARGS__)
#define TREE_NODE_WITH_ACCESSORS_Node_Id_Field(m, ...) m(__VA_ARGS__)
#define TREE_NODE_WITH_ACCESSORS_List_Id_Field(m, ...) m(__VA_ARGS__)
#define TREE_NODE_WITH_ACCESSORS_Elist_Id_Field(m, ...) m(__VA_ARGS__)
#define TREE_NODE_WITH_ACCESSORS_Name_Id_Field(m, ...) m(__VA_ARGS__)
#define TREE_NODE_WITH_ACCESSORS_String_Id_Field(m, ...) m(__VA_ARGS__)
#define TREE_NODE_WITH_ACCESSORS_Uint_Field(m, ...) m(__VA_ARGS__)
#define TREE_NODE_WITH_ACCESSORS_Valid_Uint_Field(m, ...) m(__VA_ARGS__)
#define TREE_NODE_WITH_ACCESSORS_Unat_Field(m, ...) m(__VA_ARGS__)
#define TREE_NODE_WITH_ACCESSORS_Upos_Field(m, ...) m(__VA_ARGS__)
#define TREE_NODE_WITH_ACCESSORS_Nonzero_Uint_Field(m, ...) m(__VA_ARGS__)
#define TREE_NODE_WITH_ACCESSORS_Ureal_Field(m, ...) m(__VA_ARGS__)
#define TREE_NODE_WITH_ACCESSORS_Source_Ptr_Field(m, ...) m(__VA_ARGS__)
#define TREE_NODE_WITH_ACCESSORS_Small_Paren_Count_Type_Field(m, ...) m(__VA_ARGS__)
#define TREE_NODE_WITH_ACCESSORS_Union_Id_Field(m, ...) m(__VA_ARGS__)
#define TREE_NODE_WITH_ACCESSORS_Node_Kind_Type_Field(m, ...)
// Applies m to the line of a field with accessors (every field but Nkind).
#define TREE_NODE_IF_ACCESSED(m, name, kind, ...) \
  TREE_NODE_WITH_ACCESSORS_##kind(m, name, kind, __VA_ARGS__)
#define TREE_NODE_FIELD(...) TREE_NODE_IF_ACCESSED(TREE_NODE_ACCESSORS, __VA_ARGS__)
#include "tree/tree_fields.def"
#undef TREE_NODE_FIELD
#undef TREE_NODE_ACCESSORS

// The field list of every node kind, filled at start-up.
extern Atree::Field_Sequence Node_Field_Lists[Node_Kind_Count];
void Build_Node_Field_Table();

}  // namespace Sinfo::Nodes
