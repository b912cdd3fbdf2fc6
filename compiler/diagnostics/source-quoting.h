// The source quoted under a diagnostic, printed from its layout
// (source-layout): for each span the lines with optional line numbers,
// under each line the carets and underlines of its ranges, stacked
// captions, and fix-it suggestions both as inserted lines and as
// replacements under the columns they change, all coloured; and the
// optional column ruler.
#pragma once

#include "compiler/diagnostics/source-layout.h"

namespace diagnostic {
struct diagnostic_engine;
}

namespace source_quoting {

using source_layout::locus_layout;
using source_layout::quoting_environment;

// The entry point after a diagnostic's message: quotes the source unless
// quoting is off, the primary location is unknown, or the same place was
// quoted just before (no fix-its, one range, no caption).  *LAST_QUOTED is
// the engine's last quoted location.
void maybe_quote_source(const quoting_environment& environment, line_map::location_t* last_quoted,
                        line_map::multi_range_location* location, int kind,
                        pretty_print::pp_writer* printer);

// maybe_quote_source with the engine's settings, printer, file cache,
// last quoted location and start-of-span callback.
void quote_source_for_engine(diagnostic::diagnostic_engine* engine,
                             line_map::multi_range_location* location, int kind);

// The environment of a layout for a diagnostic of KIND from the engine's
// settings (copied into *SETTINGS), printer, file cache and callback.
quoting_environment environment_of_engine(diagnostic::diagnostic_engine* engine, int kind,
                                          source_layout::quoting_settings* settings);
// source_layout::add_range_if_quotable with the engine's settings.
void add_range_if_quotable(diagnostic::diagnostic_engine* engine,
                           line_map::multi_range_location* location, line_map::location_t range,
                           bool restrict_to_spans, const line_map::range_caption* caption);

// Builds the layout of LOCATION and prints every span of it to PRINTER
// (the environment's when null).
void quote_source_lines(const quoting_environment& environment,
                        line_map::multi_range_location* location, int kind,
                        pretty_print::pp_writer* printer);

// The margin of a ruler, caption, annotation or correction line and of a
// leading fix-it's line: the printer's prefix, then with line numbers the
// width of the numbers in FILL (at most three, right-aligned) and " |".
void print_margin(const locus_layout& layout, char fill);
void print_ruler(locus_layout& layout);

}  // namespace source_quoting
