// Elaboration order: the one value the binder's order algorithms hand to
// the main-program generator, and the selector the binder's main procedure
// calls.
#pragma once

#include <vector>

#include "core/types.h"
#include "libinfo/ali.h"

namespace Bindo {

// Unit records in the order in which their elaboration code must run; a
// spec and a body of one unit are two elements.  The algorithms only
// append.  (Held 0-based; the listings number its elements from 1.)
using Elaboration_Order = std::vector<ALI::U_Id>;

// Computes the order of every unit of the closure read into the library
// tables: the legacy algorithm under "-H", the graph-based one otherwise.
// FIRST_MAIN_LIB_FILE is the library file of the first main given to the
// binder.  Each chosen algorithm also writes every unit's Order_Position.
void Select_Elaboration_Order(Elaboration_Order& order, Types::File_Name_Id first_main_lib_file);

}  // namespace Bindo
