/*
 * Turns a location, an optional column and a printf-like message into one call of the reader's
 * diagnostics callback. The public functions differ in where the position comes from; they all
 * collect their variable arguments and pass them through report_va, whose result tells the caller
 * whether the message was issued.
 */
#include "compiler/cpp/lex-report.h"

#include <libintl.h>

#include <cstdarg>

#include "compiler/cpp/internal-error.h"
#include "compiler/cpp/multi-range-location.h"
#include "compiler/cpp/reader.h"

namespace lex_report {
namespace {

// Looks up the translation of MESSAGE_ID, so the id must be the exact untranslated text. The
// callback reads ARGUMENTS through the pointer, while the caller keeps the duty to end the list.
bool report_va(preproc_reader* reader, int level, int reason, line_map::multi_range_location* where,
               const char* message_id, va_list* arguments) {
  CPP_CHECK(reader->callbacks.on_diagnostic != nullptr, "cpp_diagnostic_with_line");
  return reader->callbacks.on_diagnostic(reader, level, reason, where,
                                         dgettext("morvet-14", message_id), arguments);
}

}  // namespace

bool report_with_line(preproc_reader* reader, int level, int reason, line_map::location_t location,
                      unsigned column, const char* message_id, ...) {
  // Lives on the stack, so the pointer the callback receives is valid only during the call.
  line_map::multi_range_location where(reader->line_maps, location);
  if (column != 0) where.set_column_override(static_cast<int>(column));
  va_list arguments;
  va_start(arguments, message_id);
  const bool issued = report_va(reader, level, reason, &where, message_id, &arguments);
  va_end(arguments);
  return issued;
}

// WHERE stays the caller's and is passed on as it is, with no column override applied here.
bool report_at_range(preproc_reader* reader, int level, int reason,
                     line_map::multi_range_location* where, const char* message_id, ...) {
  va_list arguments;
  va_start(arguments, message_id);
  const bool issued = report_va(reader, level, reason, where, message_id, &arguments);
  va_end(arguments);
  return issued;
}

bool report_at_column(preproc_reader* reader, int level, int reason, unsigned column,
                      const char* message_id, ...) {
  line_map::multi_range_location where(reader->line_maps, reader->line_maps->top_line_location);
  if (column != 0) where.set_column_override(static_cast<int>(column));
  va_list arguments;
  va_start(arguments, message_id);
  const bool issued = report_va(reader, level, reason, &where, message_id, &arguments);
  va_end(arguments);
  return issued;
}

}  // namespace lex_report
