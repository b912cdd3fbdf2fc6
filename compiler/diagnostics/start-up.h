// The start-up of the compiler support libraries, which every program runs
// first: it makes the process-wide records ready and registers the routines
// that release them at exit.  Only the first call does anything.
#pragma once

namespace compiler_support {

void initialize();

}  // namespace compiler_support
