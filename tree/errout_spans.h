// Where a construct's text lies: the first and last nodes of a node's
// original subtree in its own source, the locations of the construct's first
// and last characters (enclosing parentheses included), and the depth-first
// traversal of syntactic children that these searches use.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

#include "core/types.h"

namespace Errout {

using Types::Node_Id;
using Types::Source_Ptr;

// What a visit tells the traversal: go on into the node's children, go on
// into the children of its original node, leave its children out, or end
// the whole traversal.
enum class Traverse_Result : uint8_t { Descend, Descend_Original, Skip, Abandon };

using Visit_Function = Traverse_Result (*)(Node_Id n, void* context);

// Visits N, then (unless told otherwise) its syntactic children in the
// order of their kind, node children as subtrees and list children member
// by member.  The walk keeps its place in storage of its own, never on the
// call stack, so the depth of a tree costs no stack.  Answers Abandon when
// a visit abandoned the walk, else Descend.  A child slot that holds
// neither a node nor a list raises Program_Error ("atree:2644").
Traverse_Result Traverse_Syntactic_Tree(Node_Id n, Visit_Function visit, void* context);

template <typename Visit>
Traverse_Result Traverse_Syntactic_Tree(Node_Id n, Visit&& visit) {
  return Traverse_Syntactic_Tree(
      n,
      [](Node_Id node, void* context) {
        return (*static_cast<std::remove_reference_t<Visit>*>(context))(node);
      },
      const_cast<void*>(static_cast<const void*>(&visit)));
}

// The nodes of the original subtree of N at the lowest and the highest
// location in N's own source; N's original node for both when none is
// lower or higher.
std::pair<Node_Id, Node_Id> First_And_Last_Nodes_Of(Node_Id n);
Node_Id First_Node_Of(Node_Id n);
Node_Id Last_Node_Of(Node_Id n);

// The first and the last character of the construct of N.
Source_Ptr Node_Start_Location(Node_Id n);
Source_Ptr Node_End_Location(Node_Id n);

}  // namespace Errout
