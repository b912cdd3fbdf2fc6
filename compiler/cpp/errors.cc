#include "compiler/cpp/errors.h"

#include <libintl.h>

#include <cerrno>
#include <cstdarg>

#include "compiler/cpp/internal-error.h"
#include "compiler/cpp/multi-range-location.h"
#include "compiler/cpp/reader.h"
#include "core/util_text.h"

namespace errors {
namespace {

constexpr const char* text_domain = "morvet-14";

bool cpp_diagnostic_at(preproc_reader* reader, int level, int reason, line_map::location_t location,
                       const char* message_id, va_list* arguments) {
  CPP_CHECK(reader->callbacks.on_diagnostic != nullptr, "cpp_diagnostic_at");
  line_map::multi_range_location where(reader->line_maps, location);
  return reader->callbacks.on_diagnostic(reader, level, reason, &where,
                                         dgettext(text_domain, message_id), arguments);
}

}  // namespace

line_map::location_t current_diagnostic_location(preproc_reader*) {
  // No token has been lexed by a reader that has no lexer state yet.
  return line_map::unknown_location;
}

bool preproc_error(preproc_reader* reader, int level, const char* message_id, ...) {
  va_list arguments;
  va_start(arguments, message_id);
  const bool issued = cpp_diagnostic_at(reader, level, 0, current_diagnostic_location(reader),
                                        message_id, &arguments);
  va_end(arguments);
  return issued;
}

bool preproc_warning(preproc_reader* reader, int reason, const char* message_id, ...) {
  va_list arguments;
  va_start(arguments, message_id);
  const bool issued = cpp_diagnostic_at(
      reader, level_warning, reason, current_diagnostic_location(reader), message_id, &arguments);
  va_end(arguments);
  return issued;
}

bool preproc_pedantic_warning(preproc_reader* reader, int reason, const char* message_id, ...) {
  va_list arguments;
  va_start(arguments, message_id);
  const bool issued = cpp_diagnostic_at(
      reader, level_pedwarn, reason, current_diagnostic_location(reader), message_id, &arguments);
  va_end(arguments);
  return issued;
}

bool preproc_error_at(preproc_reader* reader, int level, line_map::location_t location,
                      const char* message_id, ...) {
  va_list arguments;
  va_start(arguments, message_id);
  const bool issued = cpp_diagnostic_at(reader, level, 0, location, message_id, &arguments);
  va_end(arguments);
  return issued;
}

bool preproc_errno_error(preproc_reader* reader, int level, const char* message_id) {
  const int saved = errno;
  return preproc_error(reader, level, "%s: %s", dgettext(text_domain, message_id),
                       Util::error_text(saved));
}

}  // namespace errors
