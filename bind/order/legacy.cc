#include "bind/order/legacy.h"

#include "bind/order/bindo_elaborators.h"

namespace Bindo {

// Until the legacy unit-graph algorithm is written, "-H" computes the graph
// order; this file is that algorithm's place.
void Legacy_Elaboration_Order(Elaboration_Order& order, Types::File_Name_Id) {
  Graph_Elaboration_Order(order);
}

}  // namespace Bindo
