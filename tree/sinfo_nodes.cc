/*
 * Fills the per-kind field lists as views into one shared field table and raises failed accessor
 * kind checks.
 */
#include "tree/sinfo_nodes.h"

#include <string>

namespace Sinfo::Nodes {

Atree::Field_Sequence Node_Field_Lists[Node_Kind_Count];

void Fail_Precondition(int32_t line) {
  Types::Raise(Types::Assert_Failure,
               "failed precondition from sinfo-nodes:" + std::to_string(line));
}

void Build_Node_Field_Table() {
  for (int32_t k = 0; k < Node_Kind_Count; ++k) {
    Node_Field_Lists[k].Items = &Atree::Node_Field_Data[Atree::Node_Field_Starts[k]];
    // A list ends where the next kind's begins: starts 5 and 9 give 4.
    Node_Field_Lists[k].Last = Atree::Node_Field_Starts[k + 1] - Atree::Node_Field_Starts[k];
  }
}

}  // namespace Sinfo::Nodes
