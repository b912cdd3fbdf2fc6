/*
 * Looks up the first argument in a table and runs the matching function, after the support
 * libraries are initialized. The same table prints the help, so a new row is both runnable and
 * listed.
 */
#include <cstdio>
#include <cstring>

#include "compiler/diagnostics/start-up.h"
#include "tests/tools/trace_probe.h"

namespace trace_probe {

namespace {

const command Commands[] = {
    {"ice", ice_command, "OP"},
    {"decompress", decompress_command, "zlib|zstd|xz FILE [--size N]"},
    {"symbolize", symbolize_command, "[--debug-root=DIR] FILE ADDR..."},
    {"walk", walk_command, ""},
};

int list_commands(FILE* stream) {
  std::fputs("usage: trace_probe COMMAND ...\n", stream);
  for (const command& c : Commands) std::fprintf(stream, "  %s %s\n", c.word, c.usage);
  // Help that was asked for goes to standard output and succeeds; the listing after a mistake does
  // not.
  return stream == stdout ? 0 : 2;
}

}  // namespace

int usage_error(const char* message) {
  std::fprintf(stderr, "trace_probe: %s\n", message);
  return 2;
}

}  // namespace trace_probe

int main(int argc, char** argv) {
  compiler_support::initialize();
  if (argc < 2) return trace_probe::list_commands(stderr);
  if (std::strcmp(argv[1], "--help") == 0) return trace_probe::list_commands(stdout);
  // The shift by one makes the command word the function's argv[0], so "walk" alone arrives with
  // argc 1.
  for (const trace_probe::command& c : trace_probe::Commands)
    if (std::strcmp(argv[1], c.word) == 0) return c.run(argc - 1, argv + 1);
  std::fprintf(stderr, "trace_probe: unknown command \"%s\"\n", argv[1]);
  return trace_probe::list_commands(stderr);
}
