// Augmentation of the library graph: every unit part reached from an
// elaboration root through invocations gets an invocation edge to the part
// whose elaboration started the walk.
#pragma once

#include <cstdint>

#include "bind/order/bindo_graphs.h"

namespace Bindo {

void Library_Graph_Augmentation(Invocation_Graph* graph);

// The statistics of the last augmentation.
extern int32_t Vertices_Visited;
extern int32_t Longest_Path;

}  // namespace Bindo
