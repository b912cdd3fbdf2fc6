// The explanation of an elaboration circularity: the cycles of the library
// graph are discovered and the most significant one (every one under
// "-d_C") is written as a binder error with its reason, its chain of
// dependencies and suggestions for breaking it.
#pragma once

#include "bind/order/bindo_graphs.h"

namespace Bindo {

enum Order_Status : uint8_t {
  Order_OK,
  Order_Has_Circularity,
  Order_Has_Elaborate_All_Circularity,
};

void Report_Cycles(const Invocation_Graph& graph, Order_Status status);

}  // namespace Bindo
