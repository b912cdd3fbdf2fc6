// The single funnel of the preprocessor's diagnostics: every message goes,
// translated in the library's own text domain, to the client's
// on_diagnostic callback, whose answer (whether it was issued) comes back.
#pragma once

#include "compiler/cpp/line-map.h"

struct preproc_reader;

namespace errors {

// Diagnostic levels.
enum diagnostic_level {
  level_warning = 0,
  level_warning_syshdr = 1,
  level_pedwarn = 2,
  level_error = 3,
  level_ice = 4,
  level_note = 5,
  level_fatal = 6,
};

// The location of the token most recently lexed, 0 before the first.
line_map::location_t current_diagnostic_location(preproc_reader* reader);

bool preproc_error(preproc_reader* reader, int level, const char* message_id, ...);
bool preproc_warning(preproc_reader* reader, int reason, const char* message_id, ...);
bool preproc_pedantic_warning(preproc_reader* reader, int reason, const char* message_id, ...);
bool preproc_error_at(preproc_reader* reader, int level, line_map::location_t location,
                      const char* message_id, ...);
// MESSAGE_ID translated, ": " and the system's text of the current errno.
bool preproc_errno_error(preproc_reader* reader, int level, const char* message_id);

}  // namespace errors
