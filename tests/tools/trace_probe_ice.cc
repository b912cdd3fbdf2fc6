// "trace_probe ice OP": reaches the internal-error handler, with no engine,
// through a failed check inside the operation OP.
#include <cstring>
#include <string>

#include "compiler/cpp/line-map.h"
#include "compiler/cpp/multi-range-location.h"
#include "compiler/diagnostics/hash-table.h"
#include "compiler/diagnostics/hooks.h"
#include "compiler/diagnostics/mem-stats.h"
#include "compiler/diagnostics/qtm-none.h"
#include "compiler/diagnostics/vec.h"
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
    // Growth asked for without need.
    {"calculate_allocation_1", [] { vec::calculate_allocation_1(8, 8); }},
    // A size beyond the largest prime.
    {"hash_table_higher_prime_index",
     [] { hash_table::hash_table_higher_prime_index(uint64_t{1} << 33); }},
    // More released than was recorded.
    {"release_overhead",
     [] {
       static int vector;
       mem_stats::allocation_statistics* s = mem_stats::create_statistics();
       mem_stats::record_vector_allocation(s, &vector, 1, 8);
       mem_stats::release_overhead(s, &vector, 16, 1, false);
     }},
    {"hashtab_chk_error", [] { hash_table::hashtab_chk_error(); }},
    {"hook_int_rtx_insn_unreachable", [] { hooks::hook_int_rtx_insn_unreachable(); }},
    // A range asked for beyond those a location has (the preprocessor's).
    {"range_at",
     [] {
       static line_map::location_maps maps;
       line_map::init_location_maps(&maps, line_map::builtin_location);
       line_map::multi_range_location location(&maps, line_map::builtin_location);
       location.range_at(location.range_count());
     }},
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
