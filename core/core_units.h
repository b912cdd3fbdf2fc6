// The start-up of the core units, in unit order: every program's entry calls
// this once before the units of the other subsystems it links.
#pragma once

namespace Core_Units {

void Initialize();

}  // namespace Core_Units
