// Global option variables that switch scanners set and every unit reads.
#pragma once

#include <cstdint>

namespace Opt {

extern int32_t Table_Size_Factor;  // multiplies the initial length of every table

void Initialize();

}  // namespace Opt
