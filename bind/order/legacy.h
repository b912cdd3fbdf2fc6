// The legacy elaboration-order algorithm, selected by "-H".
#pragma once

#include "bind/order/bindo.h"

namespace Bindo {

// Fills ORDER and writes every unit's Order_Position.  FIRST_MAIN_LIB_FILE
// is the library file of the first main given to the binder.
void Legacy_Elaboration_Order(Elaboration_Order& order, Types::File_Name_Id first_main_lib_file);

}  // namespace Bindo
