// "trace_probe ice OP": reaches the internal-error handler, with no engine,
// through a failed check inside the operation OP.
#include <cstring>
#include <string>

#include "compiler/diagnostics/qtm-none.h"
#include "tests/tools/trace_probe.h"

namespace trace_probe {

namespace {

void finalise(void*) {}

struct failing_operation {
  const char* name;
  void (*fail)();
};

const failing_operation Operations[] = {
    {"qtm_internal_alloc", [] { qtm_none::qtm_internal_alloc(16, finalise, 16, 1); }},
    {"qtm_internal_cleared_alloc",
     [] { qtm_none::qtm_internal_cleared_alloc(16, finalise, 16, 1); }},
};

}  // namespace

int ice_command(int argc, char** argv) {
  if (argc != 2) return usage_error("usage: trace_probe ice OP");
  for (const failing_operation& op : Operations)
    if (std::strcmp(argv[1], op.name) == 0) {
      op.fail();
      return 0;  // not reached: a failed check does not return
    }
  std::string known;
  for (const failing_operation& op : Operations) known += std::string(" ") + op.name;
  return usage_error(
      ("no failing check in \"" + std::string(argv[1]) + "\"; known:" + known).c_str());
}

}  // namespace trace_probe
