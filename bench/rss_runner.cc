// A small static parent for resident-memory figures: runs PROGRAM ARGS...
// with standard output on /dev/null and writes the child's peak resident
// size in KB into OUTFILE.  Usage: rss_runner OUTFILE PROGRAM [ARGS...]
#include <sys/resource.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/process_services.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  Process_Services::Spawn_Options options;
  options.Stdout_File = "/dev/null";
  std::vector<std::string> arguments(argv + 3, argv + argc);
  options.Argv0 = argv[2];
  if (Process_Services::Spawn_And_Wait(argv[2], arguments, options) != 0) return 1;
  // The one child waited for: its peak is the children's peak.
  struct rusage usage {};
  if (getrusage(RUSAGE_CHILDREN, &usage) != 0) return 2;
  FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) return 2;
  std::fprintf(out, "%ld\n", usage.ru_maxrss);
  std::fclose(out);
  return 0;
}
