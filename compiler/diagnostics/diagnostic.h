// Internal errors of the compiler support code: the handler that every
// failed consistency check calls, the notice printer it shares with the
// diagnostic engine, and the stack-trace handlers that print its backtrace.
#pragma once

#include <cstdint>
#include <cstdio>

namespace diagnostic {

// Called by a failed check with the source path of its unit, the line of
// the check and the operation's name; never returns.  With an engine the
// error is reported through it; without one the notice and a backtrace go
// to standard error and the process aborts.
[[noreturn]] void internal_assertion_failed(const char* path, unsigned line, const char* operation);

// PATH relative to the root of the compiler support sources: a pointer into
// PATH, past its leading "../" steps and the directories it shares with this
// unit's own path.  The second form trims against OWN_PATH instead.
const char* trim_source_path(const char* path);
const char* trim_source_path_against(const char* path, const char* own_path);
// This unit's source path as the build records it.
const char* own_source_path();

// A frame handler of the stack-trace library: COUNTER points to the
// caller's frame count (0 before the walk).  Prints the frames of an
// internal-error backtrace, at most 20, dropping the leading frames of this
// unit and ending at the program's main procedures; 1 ends the walk.
int print_backtrace_frame(void* counter, uintptr_t pc, const char* file, int line,
                          const char* function);
// The error handler of such a walk: prints the message and the system's
// text of a positive error number; nothing for absent information (-1).
void report_backtrace_error(void* data, const char* message, int error_number);

// The notice MESSAGE_ID, translated, formatted with the arguments onto
// STREAM; nothing when STREAM is standard error and it carries only
// machine-readable output.
void print_notice(FILE* stream, const char* message_id, ...) __attribute__((format(printf, 2, 3)));

// The engine's side, set once an engine is initialised (none is in this
// system): the report of an internal error, which does not come back, and
// whether standard error carries machine-readable output only.
using internal_error_reporter = void (*)(const char* operation, const char* trimmed_path,
                                         unsigned line);
extern internal_error_reporter engine_internal_error;
using machine_readable_query = bool (*)();
extern machine_readable_query stderr_machine_readable;

// The frame limit and the names that end a backtrace.
inline constexpr int backtrace_frame_limit = 20;
inline constexpr const char* backtrace_stop_names[4] = {"main", "toplev::main", "execute_one_pass",
                                                        "compile_file"};

}  // namespace diagnostic

// A consistency check: a false CONDITION reports the operation OPERATION
// (a text) at this file and line.
#define ICE_CHECK(condition, operation) \
  ((condition) ? (void)0 : ::diagnostic::internal_assertion_failed(__FILE__, __LINE__, operation))
// A check that has failed.
#define ICE_FAIL(operation) ::diagnostic::internal_assertion_failed(__FILE__, __LINE__, operation)
