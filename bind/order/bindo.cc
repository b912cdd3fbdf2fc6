#include "bind/order/bindo.h"

#include "bind/bind_opt.h"
#include "bind/order/bindo_elaborators.h"
#include "bind/order/legacy.h"

namespace Bindo {

void Select_Elaboration_Order(Elaboration_Order& order, Types::File_Name_Id first_main_lib_file) {
  if (Bind_Opt::Legacy_Order_Requested)
    Legacy_Elaboration_Order(order, first_main_lib_file);
  else
    Graph_Elaboration_Order(order);
}

}  // namespace Bindo
