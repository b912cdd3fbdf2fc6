#include "bind/order/bindo.h"

namespace Bindo {

// Until the order algorithms exist: the units in the reverse of the order
// they were read, which puts the main's dependencies before it.
void Select_Elaboration_Order(Elaboration_Order& order, Types::File_Name_Id) {
  for (ALI::U_Id u = ALI::Units_Last_Used(); u >= 1; --u) {
    order.push_back(u);
    ALI::Unit[u].Order_Position = static_cast<int32_t>(order.size());
  }
}

}  // namespace Bindo
