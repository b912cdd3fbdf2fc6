// Self-checks of the graph-based elaboration order, run only under "-d_V":
// each writes a report for every inconsistency it finds on the current
// output and then raises its own condition, which ends the bind.
#pragma once

#include "bind/order/bindo.h"
#include "bind/order/bindo_graphs.h"

namespace Bindo {

inline constexpr Types::Exception_Id Invalid_Library_Graph{
    Types::Exception_Kind::Invalid_Library_Graph,
    "DIRAR.VALIDATORS.LIBRARY_GRAPH_VALIDATORS.INVALID_LIBRARY_GRAPH"};
inline constexpr Types::Exception_Id Invalid_Invocation_Graph{
    Types::Exception_Kind::Invalid_Invocation_Graph,
    "DIRAR.VALIDATORS.INVOCATION_GRAPH_VALIDATORS.INVALID_INVOCATION_GRAPH"};
inline constexpr Types::Exception_Id Invalid_Cycle{
    Types::Exception_Kind::Invalid_Cycle, "DIRAR.VALIDATORS.CYCLE_VALIDATORS.INVALID_CYCLE"};
inline constexpr Types::Exception_Id Invalid_Elaboration_Order{
    Types::Exception_Kind::Invalid_Elaboration_Order,
    "DIRAR.VALIDATORS.ELABORATION_ORDER_VALIDATORS.INVALID_ELABORATION_ORDER"};

void Check_Library_Graph(const Library_Graph& graph);
void Check_Invocation_Graph(const Invocation_Graph& graph);
void Check_All_Cycles(const Library_Graph& graph);
void Check_Elaboration_Order(const Elaboration_Order& order);

}  // namespace Bindo
