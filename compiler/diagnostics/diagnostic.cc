#include "compiler/diagnostics/diagnostic.h"

#include <cxxabi.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "compiler/diagnostics/stack-trace/pellory.h"
#include "core/util_text.h"

namespace diagnostic {

internal_error_reporter engine_internal_error = nullptr;
machine_readable_query stderr_machine_readable = nullptr;

namespace {

constexpr int Backtrace_Skip = 2;

// No message catalogue is bound in this system: a message id is its own
// text.
const char* translate(const char* message_id) { return message_id; }

const char* skip_parent_steps(const char* path) {
  while (std::strncmp(path, "../", 3) == 0) path += 3;
  return path;
}

}  // namespace

const char* own_source_path() { return __FILE__; }

const char* trim_source_path_against(const char* path, const char* own_path) {
  const char* start = skip_parent_steps(path);
  const char* p = start;
  const char* q = skip_parent_steps(own_path);
  while (*p != '\0' && *p == *q) {
    ++p;
    ++q;
  }
  if (p == start) return start;
  while (p > start && p[-1] != '/') --p;
  return p;
}

const char* trim_source_path(const char* path) {
  return trim_source_path_against(path, own_source_path());
}

int print_backtrace_frame(void* counter_pointer, uintptr_t pc, const char* file, int line,
                          const char* function) {
  int& counter = *static_cast<int*>(counter_pointer);
  if (file == nullptr && function == nullptr) return 0;
  if (counter == 0 && file != nullptr &&
      std::strcmp(Util::base_name_of(file), Util::base_name_of(own_source_path())) == 0)
    return 0;
  if (counter >= backtrace_frame_limit) return 1;
  ++counter;
  const char* shown_file = file != nullptr ? file : "???";
  if (function == nullptr) {
    std::fprintf(stderr, "0x%lx %s\n\t%s:%d\n", static_cast<unsigned long>(pc), "???", shown_file,
                 line);
    return 0;
  }
  int status = 0;
  char* demangled = abi::__cxa_demangle(function, nullptr, nullptr, &status);
  const char* name = demangled != nullptr ? demangled : function;
  for (const char* stop : backtrace_stop_names) {
    const size_t length = std::strlen(stop);
    if (std::strncmp(name, stop, length) == 0 && (name[length] == '\0' || name[length] == '(')) {
      std::free(demangled);
      return 1;
    }
  }
  std::fprintf(stderr, "0x%lx %s\n\t%s:%d\n", static_cast<unsigned long>(pc), name, shown_file,
               line);
  std::free(demangled);
  return 0;
}

void report_backtrace_error(void*, const char* message, int error_number) {
  if (error_number < 0) return;
  std::fprintf(stderr, "%s%s%s\n", message, error_number != 0 ? ": " : "",
               error_number != 0 ? Util::error_text(error_number) : "");
}

void print_notice(FILE* stream, const char* message_id, ...) {
  if (stream == stderr && stderr_machine_readable != nullptr && stderr_machine_readable()) return;
  va_list arguments;
  va_start(arguments, message_id);
  std::vfprintf(stream, translate(message_id), arguments);
  va_end(arguments);
}

void internal_assertion_failed(const char* path, unsigned line, const char* operation) {
  const char* trimmed = trim_source_path(path);
  if (engine_internal_error != nullptr) {
    engine_internal_error(operation, trimmed, line);
    std::abort();  // the engine's report does not come back
  }
  print_notice(stderr, "internal compiler error: ");
  print_notice(stderr, "in %s, at %s:%d", operation, trimmed, static_cast<int>(line));
  std::fputc('\n', stderr);
  pellory::pellory_state* state =
      pellory::pellory_new_state(nullptr, 0, report_backtrace_error, nullptr);
  int counter = 0;
  if (state != nullptr)
    pellory::pellory_walk_stack(state, Backtrace_Skip, print_backtrace_frame,
                                report_backtrace_error, &counter);
  std::abort();
}

}  // namespace diagnostic
