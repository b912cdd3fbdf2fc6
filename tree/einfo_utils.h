// Entity utilities: the type views through which the type-only entity
// fields are read (base, implementation base, root and underlying types).
#pragma once

#include "core/types.h"
#include "tree/einfo_entities.h"

namespace Einfo::Utils {

using Types::Node_Id;

// Installs the type views into the node store.
void Initialize();

inline bool Kind_Is_Base_Type(Node_Id e) {
  return Einfo::Entities::Kind_Is_Base_Type(Einfo::Entities::Ekind(e));
}
// E itself for a base kind, else its Etype.
Node_Id Base_Type_Of(Node_Id e);
// The base type of the full view of an incomplete or private base type.
Node_Id Implementation_Base_Type_Of(Node_Id e);
// The first type of the derivation chain; E must be an entity node.
Node_Id Root_Type_Of(Node_Id e);
// The full view of a private or incomplete type, or Empty when it is not known.
Node_Id Underlying_Type_Of(Node_Id t);

}  // namespace Einfo::Utils
