// The single funnel of the preprocessor's diagnostics: every message goes,
// translated in the library's own text domain, to the client's
// on_diagnostic callback, whose answer (whether it was issued) comes back.
// Levels say how grave a message is; a warning's reason names the option
// that governs it, for the client to map onto its own.
#pragma once

#include <cstdarg>

#include "compiler/cpp/line-map.h"

struct preproc_reader;

namespace line_map {
class multi_range_location;
}

namespace errors {

// Diagnostic levels.
enum diagnostic_level {
  level_warning = 0,
  level_warning_syshdr = 1,  // the text of #warning
  level_pedwarn = 2,
  level_error = 3,
  level_ice = 4,
  level_note = 5,
  level_fatal = 6,
};

// The reasons of warnings (0 for errors, notes and plain diagnostics).
enum warning_reason {
  reason_none = 0,
  reason_deprecated = 1,
  reason_comments = 2,
  reason_trigraphs = 4,
  reason_multichar = 5,
  reason_traditional = 6,
  reason_long_long = 7,
  reason_endif_labels = 8,
  reason_variadic_macros = 10,
  reason_builtin_redefined = 11,
  reason_undef = 13,
  reason_unused_macros = 14,
  reason_cxx_operator_names = 15,
  reason_normalize = 16,
  reason_warning_directive = 18,
  reason_literal_suffix = 19,
  reason_size_t_literals = 20,
  reason_date_time = 21,
  reason_pedantic = 22,
  reason_c90_c99_compat = 23,
  reason_c11_c23_compat = 24,
  reason_cxx11_compat = 25,
  reason_expansion_to_defined = 27,
  reason_bidirectional = 28,
  reason_invalid_utf8 = 29,
  reason_unicode = 30,
};

// Where a message without a location of its own points: in traditional
// mode the directive being read or else the newest line; otherwise the
// token most recently lexed, 0 before the first.
line_map::location_t current_diagnostic_location(preproc_reader* reader);

// At the current position.
bool preproc_error(preproc_reader* reader, int level, const char* message_id, ...);
bool preproc_warning(preproc_reader* reader, int reason, const char* message_id, ...);
bool preproc_pedantic_warning(preproc_reader* reader, int reason, const char* message_id, ...);
bool preproc_system_header_warning(preproc_reader* reader, int reason, const char* message_id, ...);

// At a location record of the caller's.
bool preproc_warning_at_range(preproc_reader* reader, int reason,
                              line_map::multi_range_location* where, const char* message_id, ...);
bool preproc_pedantic_warning_at_range(preproc_reader* reader, int reason,
                                       line_map::multi_range_location* where,
                                       const char* message_id, ...);
bool preproc_error_at_range(preproc_reader* reader, int level,
                            line_map::multi_range_location* where, const char* message_id, ...);

// At LOCATION.
bool preproc_error_at(preproc_reader* reader, int level, line_map::location_t location,
                      const char* message_id, ...);

// At LOCATION, its column replaced by COLUMN unless COLUMN is 0.
bool preproc_error_with_line(preproc_reader* reader, int level, line_map::location_t location,
                             unsigned column, const char* message_id, ...);
bool preproc_warning_with_line(preproc_reader* reader, int reason, line_map::location_t location,
                               unsigned column, const char* message_id, ...);
bool preproc_pedantic_warning_with_line(preproc_reader* reader, int reason,
                                        line_map::location_t location, unsigned column,
                                        const char* message_id, ...);
bool preproc_system_header_warning_with_line(preproc_reader* reader, int reason,
                                             line_map::location_t location, unsigned column,
                                             const char* message_id, ...);

// MESSAGE_ID translated, ": " and the system's text of the current errno,
// at the current position.
bool preproc_errno_error(preproc_reader* reader, int level, const char* message_id);
// FILE_NAME (the translation of "stdout" when empty), ": " and the system's
// text of the current errno, at LOCATION.
bool preproc_errno_file_error(preproc_reader* reader, int level, const char* file_name,
                              line_map::location_t location);

// The two cores the operations above end in.
bool cpp_report_at_current_position(preproc_reader* reader, int level, int reason,
                                    const char* message_id, va_list* arguments);
bool cpp_diagnostic_with_line(preproc_reader* reader, int level, int reason,
                              line_map::location_t location, unsigned column,
                              const char* message_id, va_list* arguments);

}  // namespace errors
