// The map from tree nodes to nodes of the analyser's intermediate language:
// 4096 buckets.  Carried by the binder beside the tree store; nothing in
// the binder calls it, and start-up does not initialise it.
#pragma once

#include "core/types.h"

namespace Zoza_LL {

using Types::Node_Id;

// Empties the map.
void Initialize();

// The analyser mode under which Copy_Zoza_Node copies; off at start.
extern bool Analyser_Mode;

Node_Id Get_Zoza_Node(Node_Id node);  // Empty when none
// Updates an entry, or puts a new one at the head of its chain.  ZOZA must
// be Empty or a node of one of the three ZOZA kinds (internal check, which
// names this file and line).
void Set_Zoza_Node(Node_Id node, Node_Id zoza);
// TARGET gets SOURCE's node when SOURCE is a node and the analyser mode is
// on, and none otherwise.
void Copy_Zoza_Node(Node_Id source, Node_Id target);

}  // namespace Zoza_LL
