/*
 * Brings every diagnostic to the reader's on_diagnostic callback and returns the callback's
 * answer. The variadic operations fix a level or a reason, gather their arguments and choose a
 * place: the current position, a given location, a location with another column, or a record the
 * caller built. All of these paths end in cpp_diagnostic_at, which translates the format and makes
 * the call. The two errno operations go through the same paths with a fixed format. A callback
 * must be set before anything is reported, or the check on it fails.
 */
#include "compiler/cpp/errors.h"

#include <libintl.h>

#include <cerrno>
#include <cstdarg>

#include "compiler/cpp/internal-error.h"
#include "compiler/cpp/lexer-state.h"
#include "compiler/cpp/multi-range-location.h"
#include "compiler/cpp/reader.h"
#include "core/util_text.h"

namespace errors {
namespace {

constexpr const char* text_domain = "morvet-14";

// The domain is named in each call, so the program's own default domain plays no part. Without a
// translation dgettext returns MESSAGE_ID itself.
const char* translate(const char* message_id) { return dgettext(text_domain, message_id); }

// The form of the system-error messages, the one text not translated.
constexpr const char errno_format[] = "%s: %s";

// The core every operation ends in: WHERE is the caller's, or one built
// here on LOCATION (its column replaced by a non-zero COLUMN).
bool cpp_diagnostic_at(preproc_reader* reader, int level, int reason,
                       line_map::multi_range_location* where, const char* message_id,
                       va_list* arguments) {
  CPP_CHECK(reader->callbacks.on_diagnostic != nullptr, "cpp_diagnostic_at");
  // The comparison is by address, not by content: a caller must pass errno_format itself to skip
  // the translation, and an equal string from elsewhere would still be looked up.
  const char* message = message_id == errno_format ? message_id : translate(message_id);
  return reader->callbacks.on_diagnostic(reader, level, reason, where, message, arguments);
}

// Builds the location record for operations that have just a location.
bool diagnostic_at_location(preproc_reader* reader, int level, int reason,
                            line_map::location_t location, const char* message_id,
                            va_list* arguments) {
  // Checked before the record is built, and under the same name as the core's own check, so the
  // failure reads alike on both paths.
  CPP_CHECK(reader->callbacks.on_diagnostic != nullptr, "cpp_diagnostic_at");
  // The record lives on this stack frame, so the callback must not keep a pointer to it after
  // returning.
  line_map::multi_range_location where(reader->line_maps, location);
  return cpp_diagnostic_at(reader, level, reason, &where, message_id, arguments);
}

}  // namespace

line_map::location_t current_diagnostic_location(preproc_reader* reader) {
  const lex::lexer_state& lexer = reader->lexer;
  if (reader->options.traditional_mode) {
    // A directive may span several lines, so its own line is used rather than the newest one.
    if (lexer.in_directive) return lexer.directive_line;
    return reader->line_maps->top_line_location;
  }
  // The run is tested for null before its first token is read. At the first slot of a run there is
  // no element before current_token, so the answer is unknown_location instead of a read in front
  // of the array.
  if (lexer.current_run == nullptr || lexer.current_token == lexer.current_run->first)
    return line_map::unknown_location;
  // current_token is the slot after the token last lexed, hence the step back by one.
  return lexer.current_token[-1].location;
}

bool cpp_report_at_current_position(preproc_reader* reader, int level, int reason,
                                    const char* message_id, va_list* arguments) {
  return diagnostic_at_location(reader, level, reason, current_diagnostic_location(reader),
                                message_id, arguments);
}

// Has its own check, under its own name, because it builds its record here instead of going
// through diagnostic_at_location.
bool cpp_diagnostic_with_line(preproc_reader* reader, int level, int reason,
                              line_map::location_t location, unsigned column,
                              const char* message_id, va_list* arguments) {
  CPP_CHECK(reader->callbacks.on_diagnostic != nullptr, "cpp_diagnostic_with_line");
  line_map::multi_range_location where(reader->line_maps, location);
  if (column != 0) where.set_column_override(static_cast<int>(column));
  return cpp_diagnostic_at(reader, level, reason, &where, message_id, arguments);
}

// Each operation gathers its arguments and hands them to one core.
#define CPP_REPORT(call)           \
  va_list arguments;               \
  va_start(arguments, message_id); \
  const bool issued = (call);      \
  va_end(arguments);               \
  return issued

// The macro expands to declarations followed by a return, so it must be the whole body, and the
// last named parameter must be called message_id for va_start. The result is held in a variable so
// that va_end runs before the return.
bool preproc_error(preproc_reader* reader, int level, const char* message_id, ...) {
  CPP_REPORT(cpp_report_at_current_position(reader, level, reason_none, message_id, &arguments));
}

bool preproc_warning(preproc_reader* reader, int reason, const char* message_id, ...) {
  CPP_REPORT(cpp_report_at_current_position(reader, level_warning, reason, message_id, &arguments));
}

bool preproc_pedantic_warning(preproc_reader* reader, int reason, const char* message_id, ...) {
  CPP_REPORT(cpp_report_at_current_position(reader, level_pedwarn, reason, message_id, &arguments));
}

bool preproc_system_header_warning(preproc_reader* reader, int reason, const char* message_id,
                                   ...) {
  CPP_REPORT(
      cpp_report_at_current_position(reader, level_warning_syshdr, reason, message_id, &arguments));
}

// WHERE is passed on untouched, so settings the caller made on it, such as escape_on_output, reach
// the callback.
bool preproc_warning_at_range(preproc_reader* reader, int reason,
                              line_map::multi_range_location* where, const char* message_id, ...) {
  CPP_REPORT(cpp_diagnostic_at(reader, level_warning, reason, where, message_id, &arguments));
}

bool preproc_pedantic_warning_at_range(preproc_reader* reader, int reason,
                                       line_map::multi_range_location* where,
                                       const char* message_id, ...) {
  CPP_REPORT(cpp_diagnostic_at(reader, level_pedwarn, reason, where, message_id, &arguments));
}

// The level is the caller's choice, but the reason is always reason_none; the error operations
// have no reason parameter.
bool preproc_error_at_range(preproc_reader* reader, int level,
                            line_map::multi_range_location* where, const char* message_id, ...) {
  CPP_REPORT(cpp_diagnostic_at(reader, level, reason_none, where, message_id, &arguments));
}

bool preproc_error_at(preproc_reader* reader, int level, line_map::location_t location,
                      const char* message_id, ...) {
  CPP_REPORT(diagnostic_at_location(reader, level, reason_none, location, message_id, &arguments));
}

bool preproc_error_with_line(preproc_reader* reader, int level, line_map::location_t location,
                             unsigned column, const char* message_id, ...) {
  CPP_REPORT(cpp_diagnostic_with_line(reader, level, reason_none, location, column, message_id,
                                      &arguments));
}

bool preproc_warning_with_line(preproc_reader* reader, int reason, line_map::location_t location,
                               unsigned column, const char* message_id, ...) {
  CPP_REPORT(cpp_diagnostic_with_line(reader, level_warning, reason, location, column, message_id,
                                      &arguments));
}

bool preproc_pedantic_warning_with_line(preproc_reader* reader, int reason,
                                        line_map::location_t location, unsigned column,
                                        const char* message_id, ...) {
  CPP_REPORT(cpp_diagnostic_with_line(reader, level_pedwarn, reason, location, column, message_id,
                                      &arguments));
}

bool preproc_system_header_warning_with_line(preproc_reader* reader, int reason,
                                             line_map::location_t location, unsigned column,
                                             const char* message_id, ...) {
  CPP_REPORT(cpp_diagnostic_with_line(reader, level_warning_syshdr, reason, location, column,
                                      message_id, &arguments));
}

#undef CPP_REPORT

bool preproc_errno_error(preproc_reader* reader, int level, const char* message_id) {
  // Taken first, before the calls below have a chance to change errno.
  const int saved = errno;
  // MESSAGE_ID is an argument here, not the format, so it is translated by hand and a '%' in it is
  // printed as it stands. "opening" with ENOENT gives "opening: No such file or directory".
  return preproc_error(reader, level, errno_format, translate(message_id), Util::error_text(saved));
}

bool preproc_errno_file_error(preproc_reader* reader, int level, const char* file_name,
                              line_map::location_t location) {
  const int saved = errno;
  if (file_name[0] == '\0') file_name = translate("stdout");
  return preproc_error_at(reader, level, location, errno_format, file_name,
                          Util::error_text(saved));
}

}  // namespace errors
