// The legacy elaboration-order model ("-H"): the order computed on a plain
// graph of the units read into the library tables, with its own
// circularity report and listings.
#pragma once

#include "bind/order/bindo.h"

namespace Bindo {

// Appends every unit of the bind to ORDER once, in elaboration order, and
// writes each unit's Order_Position.  Optimistic by default, pessimistic
// under "-p"; a circularity is reported and ends the binding by raising
// Unrecoverable_Error.  Under "-l" and "-R" (and no error counted) the
// order and closure listings follow on the current output.
void Legacy_Elaboration_Order(Elaboration_Order& order);

namespace Legacy {
// Start-up, once per program: the model's tables empty, no pass running.
void Initialize();
}  // namespace Legacy

}  // namespace Bindo
