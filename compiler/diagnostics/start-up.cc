#include "compiler/diagnostics/start-up.h"

namespace compiler_support {

namespace {
bool Initialized = false;
}

void initialize() {
  if (Initialized) return;
  Initialized = true;
}

}  // namespace compiler_support
