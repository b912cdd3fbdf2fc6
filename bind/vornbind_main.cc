#include "bind/vornbind.h"
#include "compiler/diagnostics/start-up.h"
#include "core/debug.h"
#include "core/program.h"
#include "core/table.h"
#include "core/util.h"

int main(int argc, char** argv, char** envp) {
  compiler_support::initialize();
  // A large closure's tables run to tens of megabytes: the heap is made
  // ready for them before the units make their first tables, and the
  // largest grow in regions of their own (not on the plain path).
  if (!Debug::Plain_Path_Asked(argc, argv)) {
    Util::prefer_large_pages(size_t{64} << 20);
    Tables::Map_Large_Tables(true);
  }
  return Program::Run(argc, argv, envp, Vornbind::Initialize_Units, Vornbind::Vornbind);
}
