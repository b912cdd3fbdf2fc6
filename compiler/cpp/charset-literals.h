// String literals and character constants: turning their spellings (prefix,
// quotes, escapes, raw forms) into the code units of the execution
// character sets, recording for each resulting character the source range
// it came from, and the value of a character constant under the target's
// widths and signedness.
#pragma once

#include <cstddef>
#include <cstdint>

#include "compiler/cpp/charset-conversion.h"
#include "compiler/cpp/charset-ucn.h"
#include "compiler/cpp/line-map.h"

struct preproc_reader;
struct preproc_token;

namespace line_map {
class multi_range_location;
}

namespace charset {

// A spelling handed in, or the interpreted code units handed back (then
// owned by the caller, released with free).
struct literal_string {
  uint32_t length;
  const unsigned char* text;
};

// The source ranges of the characters of an interpreted literal, one per
// code-unit group, its terminator last.
struct substring_range_list {
  substring_range_list() = default;
  substring_range_list(const substring_range_list&) = delete;
  substring_range_list& operator=(const substring_range_list&) = delete;
  ~substring_range_list();
  line_map::source_span* ranges = nullptr;
  uint32_t count = 0;
  uint32_t capacity = 0;
};
// Gives LIST its first room, for 8 ranges.
void init_substring_range_list(substring_range_list* list);
void add_substring_range(substring_range_list* list, line_map::source_span range);
// N ranges, each a single location taken from WALKER.
void add_substring_ranges(substring_range_list* list, int n, literal_location_walker* walker);

// WALKER starts at the spelling location of the start of LOCATION's range.
void init_literal_location_walker(literal_location_walker* walker, line_map::location_t location,
                                  const line_map::location_maps* maps);

// Concatenates the COUNT spellings FROM of token kind KIND into TO (when
// given); WALKERS (one a spelling) and RANGES come together or not at all.
// False after a conversion failure (nothing is handed back then).
bool cpp_interpret_string_1(preproc_reader* reader, const literal_string* from, size_t count,
                            literal_string* to, int kind, literal_location_walker* walkers,
                            substring_range_list* ranges);
bool interpret_string(preproc_reader* reader, const literal_string* from, size_t count,
                      literal_string* to, int kind);
// The same in the source character set (plain strings; unevaluated ones
// stay so).
bool interpret_string_untranslated(preproc_reader* reader, const literal_string* from, size_t count,
                                   literal_string* to, int kind);
// The source range of every character of the literal, quietly: null on
// success, else why not.
const char* literal_substring_ranges(preproc_reader* reader, const literal_string* from,
                                     literal_location_walker* walkers, size_t count,
                                     substring_range_list* ranges, int kind);

// The value of the character constant TOKEN: how many characters it holds
// and whether the value is unsigned come back too.
uint32_t interpret_char_constant(preproc_reader* reader, const preproc_token* token,
                                 unsigned* characters, int* is_unsigned);

// The source characters of a spelling plus one for its terminator, or 0
// when it cannot be interpreted (quietly).
size_t count_literal_chars(preproc_reader* reader, size_t length, const unsigned char* spelling,
                           int kind);

// Appends VALUE as one code unit of WIDTH bits in the target's byte order.
void emit_code_unit(preproc_reader* reader, uint32_t value, conversion_buffer* out, int width);

// An on_diagnostic callback that reports nothing.
bool silent_diagnostic(preproc_reader* reader, int level, int reason,
                       line_map::multi_range_location* where, const char* message,
                       va_list* arguments);

}  // namespace charset
