#include "bind/order/order_options.h"

namespace Bindo {

Order_Options Order_Opt;

}  // namespace Bindo
