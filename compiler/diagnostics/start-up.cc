#include "compiler/diagnostics/start-up.h"

#include "compiler/cpp/internal-error.h"
#include "compiler/cpp/line-map.h"
#include "compiler/diagnostics/diagnostic-format-json.h"
#include "compiler/diagnostics/diagnostic-format-sarif.h"
#include "compiler/diagnostics/diagnostic.h"
#include "compiler/diagnostics/input.h"
#include "compiler/diagnostics/mem-stats.h"
#include "compiler/diagnostics/memory-block.h"

namespace compiler_support {

namespace {
bool Initialized = false;
}

void initialize() {
  if (Initialized) return;
  Initialized = true;
  // The preprocessor library reports its failed checks through ours.
  internal_error::set_failure_handler(diagnostic::internal_assertion_failed);
  // Locations expand to the built-in file's name as the catalogue gives it.
  line_map::set_builtin_file_name(input::builtin_file_name);
  // The vectors' allocation statistics, released at exit.
  mem_stats::create_vector_statistics();
  memory_block::block_pool_clear();
  // The machine-readable output formats of the diagnostic engine.
  diagnostic_format_json::install_output_formats();
  diagnostic_format_sarif::install_output_formats();
}

}  // namespace compiler_support
