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
  if (!Atree::Is_Node_Value(id) || !Sinfo::Nodes::Node_Has_Etype(id) ||
      !Sinfo::Nodes::Node_Is_Entity(id))
    Fail_Precondition(218);
  return static_cast<Entity_Kind_Type>(Atree::Ekind_Of(id));
}

// For the optional tests: N names a node (Empty is handled by the caller).
inline bool Optional_Node(Types::Node_Id n) { return Atree::Is_Node_Value(n); }

#include "tree/entity_tests.inc"

inline bool Kind_Is_Base_Type(Entity_Kind_Type kind) {
  return kind < Entity_Kind_Count && Kind_Is_Base_Type_Table[kind];
}

// ---- Field accessors ----
enum Entity_Check_Kind : uint8_t { No_Check, Entity_Check, Kind_Check };
using Tree_Access::Component_Alignment_Kind;

// The entity of the predefined type Boolean (Empty until someone sets it).
extern Types::Node_Id Predefined_Boolean_Type;

// A failed check inside an accessor body: "einfo-entities:" and the line.
[[noreturn]] void Fail_Check(int32_t line);

// The checks some fields add to their precondition, one function a field;
// both are made before anything is read or stored.
template <Atree::Tree_Field F>
void Added_Getter_Check(Types::Node_Id id);
template <Atree::Tree_Field F>
void Added_Setter_Check(Types::Node_Id id);
#define TREE_ADDED_CHECKS_false(name)
#define TREE_ADDED_CHECKS_true(name)                           \
  template <>                                                  \
  void Added_Getter_Check<Atree::F_##name>(Types::Node_Id id); \
  template <>                                                  \
  void Added_Setter_Check<Atree::F_##name>(Types::Node_Id id);
#define TREE_ENTITY_FIELD(name, kind, offset, type_only, base_line, get, set, check, kinds, added) \
  TREE_ADDED_CHECKS_##added(name)
#include "tree/tree_fields.def"
#undef TREE_ENTITY_FIELD
#undef TREE_ADDED_CHECKS_false
#undef TREE_ADDED_CHECKS_true

namespace Access {

template <Entity_Check_Kind C, int32_t Line, Entity_Kind_Set Kinds>
inline void Check(Types::Node_Id id) {
  if constexpr (C == Entity_Check) {
    if (!Atree::Is_Node_Value(id) || !Sinfo::Nodes::Node_Has_Etype(id) ||
        !Sinfo::Nodes::Node_Is_Entity(id))
      Fail_Precondition(Line);
  } else if constexpr (C == Kind_Check) {
    if (!Atree::Is_Node_Value(id)) Fail_Precondition(Line);
    if (!Tree_Access::In_Entity_Kinds<Kinds>(Ekind(id))) Fail_Precondition(Line);
  }
}

template <Atree::Tree_Field F, Atree::Field_Kind K, int32_t Offset, Atree::Type_Only_Kind Type_Only,
          Entity_Check_Kind C, int32_t Line, Entity_Kind_Set Kinds, bool Added>
inline Tree_Access::Value<K> Get(Types::Node_Id id) {
  Check<C, Line, Kinds>(id);
  if constexpr (Added) Added_Getter_Check<F>(id);
  Types::Node_Id holder = id;
  if constexpr (Type_Only != Atree::No_Type_Only) holder = Atree::Type_Holder(id, Type_Only);
  return Tree_Access::From_Raw<K>(Tree_Access::Load<K, Offset>(holder));
}

// A type-only field is written on Id itself, which must be a base type.
template <Atree::Tree_Field F, Atree::Field_Kind K, int32_t Offset, Atree::Type_Only_Kind Type_Only,
          int32_t Base_Line, Entity_Check_Kind C, int32_t Line, Entity_Kind_Set Kinds, bool Added>
inline void Set(Types::Node_Id id, Tree_Access::Value<K> v) {
  Check<C, Line, Kinds>(id);
  if constexpr (Added) Added_Setter_Check<F>(id);
  if constexpr (Type_Only != Atree::No_Type_Only) {
    if (!Kind_Is_Base_Type(Ekind(id))) Fail_Check(Base_Line);
  }
  Tree_Access::Store<K, Offset>(id, Tree_Access::To_Raw<K>(v));
}

}  // namespace Access

#define TREE_ENTITY_FIELD(name, kind, offset, type_only, base_line, get, set, check, kinds, added) \
  inline Tree_Access::Value<Atree::kind> name(Types::Node_Id id) {                                 \
    return Access::Get<Atree::F_##name, Atree::kind, offset, Atree::type_only, check, get, kinds,  \
                       added>(id);                                                                 \
  }                                                                                                \
  inline void Set_##name(Types::Node_Id id, Tree_Access::Value<Atree::kind> v) {                   \
    Access::Set<Atree::F_##name, Atree::kind, offset, Atree::type_only, base_line, check, set,     \
                kinds, added>(id, v);                                                              \
  }
#include "tree/tree_fields.def"
#undef TREE_ENTITY_FIELD

// The field list of every entity kind, filled at start-up.
extern Atree::Field_Sequence Entity_Field_Lists[Entity_Kind_Count];
void Build_Entity_Field_Table();

}  // namespace Einfo::Entities
