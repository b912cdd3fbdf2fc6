#include "bind/order/bindo.h"

#include "bind/order/bindo_elaborators.h"
#include "bind/order/legacy_order.h"
#include "bind/order/order_options.h"

namespace Bindo {

// The legacy model reads the main's library file from the tables it was
// read into; only the order is handed over.
void Select_Elaboration_Order(Elaboration_Order& order, Types::File_Name_Id) {
  if (Bindo::Order_Opt.Legacy_Order_Requested)
    Legacy_Elaboration_Order(order);
  else
    Graph_Elaboration_Order(order);
}

}  // namespace Bindo
