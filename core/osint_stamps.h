// Time stamps of files: 14 characters YYYYMMDDhhmmss in UTC, 14 blanks when
// there is no file.  The stamp type and its comparisons belong to Types; the
// OS interface names them here for its callers.
#pragma once

#include <cstdint>

#include "core/types.h"

namespace Osint {

using Types::Compose_Time_Stamp;
using Types::Empty_Time_Stamp;
using Types::Stamp_Before;
using Types::Stamps_Match;
using Types::Time_Stamp_Text;

// Seconds since the epoch; -1 is the invalid time.
using OS_Time = int64_t;
inline constexpr OS_Time Invalid_Time = -1;

}  // namespace Osint
