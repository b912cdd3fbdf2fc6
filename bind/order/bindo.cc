#include "bind/order/bindo.h"

#include "bind/bind_opt.h"
#include "bind/order/bindo_elaborators.h"
#include "bind/order/legacy_order.h"

namespace Bindo {

// The legacy model reads the main's library file from the tables it was
// read into; only the order is handed over.
void Select_Elaboration_Order(Elaboration_Order& order, Types::File_Name_Id) {
  if (Bind_Opt::Legacy_Order_Requested)
    Legacy_Elaboration_Order(order);
  else
    Graph_Elaboration_Order(order);
}

}  // namespace Bindo
