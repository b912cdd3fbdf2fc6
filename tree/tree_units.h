// The start-up of the tree units, in unit order.  Every program that carries
// the tree calls this once, after the core and source units.
#pragma once

namespace Tree_Units {

void Initialize();

}  // namespace Tree_Units
