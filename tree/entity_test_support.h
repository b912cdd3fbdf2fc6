// Tests only: a fresh tree with universal numbers, and small builders of
// entities and nodes for the entity utilities and semantic queries.
#pragma once

#include <string_view>

#include "core/namet.h"
#include "core/snames.h"
#include "source/uintp.h"
#include "source/urealp.h"
#include "tree/atree.h"
#include "tree/einfo_entities.h"
#include "tree/sinfo_nodes.h"
#include "tree/tree_test_support.h"

namespace Tree_Testing {

class Entity_Test : public Tree_Test {
 protected:
  void SetUp() override {
    Tree_Test::SetUp();
    Snames::Initialize();
    Uintp::Initialize();
    Uintp::Reset_Uint_Tables();
    Urealp::Initialize();
    Urealp::Initialize_Ureals();
    Atree::Atree_Initialize();
  }
  // An entity of kind K whose Etype is ETYPE (itself when Empty).
  static Types::Node_Id Make(Einfo::Entities::Entity_Kind_Type k,
                             Types::Node_Id etype = Atree::Empty) {
    Types::Node_Id e = Atree::Create_Entity(Sinfo::Nodes::N_DEFINING_IDENTIFIER, 0);
    Atree::Write_8_Bit_Field(e, 1, k);
    Sinfo::Nodes::Set_Etype(e, etype == Atree::Empty ? e : etype);
    return e;
  }
  static Types::Node_Id Named(Einfo::Entities::Entity_Kind_Type k, std::string_view name,
                              Types::Node_Id etype = Atree::Empty) {
    Types::Node_Id e = Make(k, etype);
    Sinfo::Nodes::Set_Chars(e, Namet::Find_Name_For_Text(name));
    return e;
  }
  static Types::Node_Id Node(Sinfo::Nodes::Node_Kind_Type k) { return Atree::Create_Node(k, 0); }
  // Makes N the parent of E without a field of N holding E.
  static void Hang(Types::Node_Id e, Types::Node_Id n) { Atree::Set_Parent_Of(e, n); }
};

}  // namespace Tree_Testing
