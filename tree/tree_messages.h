// The tree-aware poster under the name that the scanners' callers start it
// by: a thin forward to Errout (tree/errout.h).
#pragma once

#include <cstdint>

#include "source/erroutc.h"
#include "tree/errout.h"

namespace Tree_Messages {

// The message table's counters.
inline int32_t& Error_Count = Erroutc::Error_Count;
inline int32_t& Serious_Error_Count = Erroutc::Serious_Error_Count;

// Starts the poster: the shared table, chain and counters empty, and the
// poster's own tables and state (Errout::Initialize).
void Initialize();

}  // namespace Tree_Messages
