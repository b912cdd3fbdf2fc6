// The listings of the graph-based elaboration order ("-e", "-l", "-R",
// "-Ra", plain under "-Z") and its debugging dumps ("-d_A", "-d_I", "-d_L",
// "-d_P").  Each writes on the current output, and only when its switch or
// flag is set.
#pragma once

#include "bind/order/bindo.h"
#include "bind/order/bindo_graphs.h"

namespace Bindo {

void List_Order_Dependencies(const Library_Graph& graph);
void List_Elaboration_Order(const Elaboration_Order& order);
void Write_Closure_Sources(const Elaboration_Order& order);
void Dump_ALI_Tables();
void Dump_Invocation_Graph(const Invocation_Graph& graph);
void Dump_Library_Graph(const Library_Graph& graph);
void Dump_Cycles(const Library_Graph& graph);

}  // namespace Bindo
