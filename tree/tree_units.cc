/*
 * Runs the start-ups of the tree units in one fixed sequence and keeps no record of having run, so
 * the test fixture can call it again before each test.
 */
#include "tree/tree_units.h"

#include "tree/atree.h"
#include "tree/atree_copies.h"
#include "tree/einfo_entities.h"
#include "tree/einfo_utils.h"
#include "tree/elists.h"
#include "tree/lib.h"
#include "tree/nlists.h"
#include "tree/sem_aux.h"
#include "tree/sinfo_nodes.h"
#include "tree/sinfo_utils.h"
#include "tree/stand.h"
#include "tree/tree_messages.h"

namespace Tree_Units {

void Initialize() {
  Elists::Initialize();
  Sinfo::Nodes::Build_Node_Field_Table();
  Einfo::Entities::Build_Entity_Field_Table();
  // Atree starts in separate steps: Nlists and Sinfo::Utils run after its declarations but before
  // its body, and its copies come later still.
  Atree::Initialize_Declarations();
  Nlists::Initialize();
  Sinfo::Utils::Initialize();
  Atree::Initialize_Body();
  Stand::Initialize();
  Einfo::Utils::Initialize();
  Atree::Initialize_Copies();
  Sem_Aux::Initialize();
  Lib::Initialize();
  Tree_Messages::Initialize();
}

}  // namespace Tree_Units
