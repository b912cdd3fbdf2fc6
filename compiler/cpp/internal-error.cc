/*
 * Reports a failed check through one process-wide handler, then aborts even if that handler
 * returns.
 */
#include "compiler/cpp/internal-error.h"

#include <cstdio>
#include <cstdlib>

namespace internal_error {

namespace {

void default_handler(const char* path, unsigned line, const char* operation) {
  std::fprintf(stderr, "internal compiler error: in %s, at %s:%u\n", operation, path, line);
}

// Never null, since set_failure_handler replaces null by the default; check_failed therefore calls
// it untested.
failure_handler current_handler = default_handler;

}  // namespace

void check_failed(const char* path, unsigned line, const char* operation) {
  current_handler(path, line, operation);
  std::abort();
}

void set_failure_handler(failure_handler handler) {
  current_handler = handler != nullptr ? handler : default_handler;
}

}  // namespace internal_error
