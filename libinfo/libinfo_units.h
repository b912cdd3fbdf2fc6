// The start-up of the library-information units, in unit order, after the
// core's and the source-text units (and the tree's).
#pragma once

namespace Libinfo_Units {

void Initialize();

}  // namespace Libinfo_Units
