#include "tree/einfo_utils.h"

#include <string>

#include "tree/atree.h"
#include "tree/sinfo_nodes.h"

namespace Einfo::Utils {

using namespace Einfo::Entities;
using Atree::Empty;
using Sinfo::Nodes::Etype;

namespace {

[[noreturn]] void Fail_Check(int line) {
  Types::Raise(Types::Assert_Failure, "einfo-utils:" + std::to_string(line));
}

// Every walk below is bounded by the number of nodes, so a cyclic chain ends.
Node_Id Walk_Limit() { return Atree::Highest_Node_Id() + 1; }

}  // namespace

void Initialize() {
  Atree::Set_Type_View_Function(Atree::Base_Type_Only, Base_Type_Of);
  Atree::Set_Type_View_Function(Atree::Impl_Base_Type_Only, Implementation_Base_Type_Of);
  Atree::Set_Type_View_Function(Atree::Root_Type_Only, Root_Type_Of);
}

Node_Id Base_Type_Of(Node_Id e) { return Kind_Is_Base_Type(e) ? e : Etype(e); }

Node_Id Implementation_Base_Type_Of(Node_Id e) {
  Node_Id b = Base_Type_Of(e);
  if (Is_Incomplete_Or_Private_Type_Kinds(b)) {
    Node_Id u = Underlying_Type_Of(b);
    if (u != Empty) return Base_Type_Of(u);
  }
  return b;
}

Node_Id Root_Type_Of(Node_Id e) {
  if (!Atree::Is_Node_Value(e) || !Sinfo::Nodes::Node_Is_Entity(e)) Fail_Check(2506);
  Node_Id start = Base_Type_Of(e);
  Node_Id t = start;
  if (Ekind(t) == E_CLASS_WIDE_TYPE) return Etype(t);
  for (Node_Id steps = 0; steps <= Walk_Limit(); ++steps) {
    Node_Id etyp = Etype(t);
    if (etyp == t) return t;
    if (etyp == Empty) {
      Atree::Require_Previous_Error();
      return t;
    }
    if (Is_Private_Type_Kinds(t) && Full_View(t) == etyp) return t;
    if (Is_Private_Type_Kinds(etyp) && Full_View(etyp) == t) return t;
    t = etyp;
    if (t == start) return t;
  }
  return t;
}

Node_Id Underlying_Type_Of(Node_Id t) {
  for (Node_Id steps = 0; steps <= Walk_Limit(); ++steps) {
    Entity_Kind_Type kind = Ekind(t);
    if (kind == E_RECORD_TYPE_WITH_PRIVATE) return Full_View(t);
    if (kind == E_CLASS_WIDE_TYPE && From_Limited_With(t) && Non_Limited_View(t) != Empty) {
      t = Non_Limited_View(t);
      continue;
    }
    if (!Is_Incomplete_Or_Private_Type_Kinds(t)) return t;
    Node_Id full = Full_View(t);
    if (full != Empty) {
      if (full == t) return Empty;
      t = full;
      continue;
    }
    if (Is_Private_Type_Kinds(t) && Underlying_Full_View(t) != Empty) {
      t = Underlying_Full_View(t);
    } else if (From_Limited_With(t) && Non_Limited_View(t) != Empty) {
      t = Non_Limited_View(t);
    } else if (Etype(t) != Empty && Etype(t) != t) {
      t = Etype(t);
    } else {
      return Empty;
    }
  }
  return Empty;
}

}  // namespace Einfo::Utils
