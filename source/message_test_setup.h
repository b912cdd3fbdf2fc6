// The start-up of the units that the message units read, in unit order,
// for the message units' tests and benchmark.
#pragma once

#include "core/core_units.h"
#include "core/csets.h"
#include "source/source_units.h"

namespace Message_Testing {

inline void Initialize_Message_Units() {
  Core_Units::Initialize();
  Csets::Build_Character_Tables();
  Source_Units::Initialize();
}

}  // namespace Message_Testing
