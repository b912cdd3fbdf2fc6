// The failed consistency checks of the preprocessor library.  The library
// stands below the diagnostics machinery, which installs its own handler at
// start-up; until then a failed check prints the notice and aborts.
#pragma once

namespace internal_error {

using failure_handler = void (*)(const char* path, unsigned line, const char* operation);

// Reports a failed check of OPERATION at PATH:LINE through the handler in
// force; never returns (a handler that comes back is followed by abort).
[[noreturn]] void check_failed(const char* path, unsigned line, const char* operation);

// Installs HANDLER (null puts the default back): one handler for the
// process, installed at its start-up before any reader is made.
void set_failure_handler(failure_handler handler);

}  // namespace internal_error

// A consistency check: a false CONDITION reports OPERATION at this line.
#define CPP_CHECK(condition, operation) \
  ((condition) ? (void)0 : ::internal_error::check_failed(__FILE__, __LINE__, operation))
#define CPP_FAIL(operation) ::internal_error::check_failed(__FILE__, __LINE__, operation)
