// The start-up of the source-text units, in unit order, after the core's.
#pragma once

namespace Source_Units {

void Initialize();

}  // namespace Source_Units
