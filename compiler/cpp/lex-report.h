// The lexer's reports that carry an explicit column or several ranges,
// through the reader's diagnostics callback like every other message.
#pragma once

#include "compiler/cpp/line-map.h"

struct preproc_reader;

namespace line_map {
class multi_range_location;
}

namespace lex_report {

// At LOCATION, its column replaced by COLUMN when that is not 0.
bool report_with_line(preproc_reader* reader, int level, int reason, line_map::location_t location,
                      unsigned column, const char* message_id, ...);
bool report_at_range(preproc_reader* reader, int level, int reason,
                     line_map::multi_range_location* where, const char* message_id, ...);
// At the line table's current line and COLUMN.
bool report_at_column(preproc_reader* reader, int level, int reason, unsigned column,
                      const char* message_id, ...);

}  // namespace lex_report
