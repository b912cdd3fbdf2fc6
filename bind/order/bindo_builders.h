// Construction of the library graph from the collected units, their with
// clauses and the forced-order file, and of the invocation graph from their
// invocation constructs and relations.
#pragma once

#include <memory>

#include "bind/order/bindo_graphs.h"

namespace Bindo {

// Needs Collect_Units first.
std::unique_ptr<Library_Graph> Construct_Library_Graph();
std::unique_ptr<Invocation_Graph> Construct_Invocation_Graph(Library_Graph& graph);

// The vertex of the unit part that a placement names.
LGV_Id Placement_Vertex(const Library_Graph& graph, LGV_Id vertex, ALI::Placement_Kind placement);

}  // namespace Bindo
