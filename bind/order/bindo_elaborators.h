// The graph elaborator: runs every phase of the graph-based elaboration
// order and elaborates the library graph component by component, treating
// invocation edges as weak constraints for units of the dynamic model and
// keeping the parts of an Elaborate_Body unit together.
#pragma once

#include "bind/order/bindo.h"

namespace Bindo {

// Appends every collected unit to ORDER and writes each unit's
// Order_Position; after a circularity diagnoses it and raises the
// unrecoverable-error condition.
void Graph_Elaboration_Order(Elaboration_Order& order);

}  // namespace Bindo
