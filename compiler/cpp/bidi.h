// The lexer's stack of open bidirectional-control contexts, one a reader
// (in its lexer's state): 16 contexts held inline, more in a heap array
// whose capacity starts at 16 and doubles.  The heap array is released
// with the reader.
//
// The lexer tracks the embeddings, overrides and isolates that a comment,
// literal or identifier opens, spelled as UTF-8 or as universal character
// names, and warns of those left open at its end, of closing controls with
// nothing to close and (on request) of every such character; it also
// reports invalid UTF-8.
#pragma once

#include <cstdint>

#include "compiler/cpp/bidi-state.h"
#include "compiler/cpp/line-map.h"

struct preproc_reader;

namespace bidi {

// Frees the heap array; the stack is empty again.
void release(bidi_state& stack);

// "U+202A (LEFT-TO-RIGHT EMBEDDING)" and the like; none is a failed check.
const char* to_str(control_kind kind);

// The stack alone.
void on_char(bidi_state& stack, control_kind kind, bool by_ucn, line_map::location_t location);
void reset(bidi_state& stack);
void pop(bidi_state& stack);
control_kind closing_kind_at(bidi_state& stack, uint32_t index);
control_kind closing_kind_of_top(bidi_state& stack);
bool top_opened_by_ucn(bidi_state& stack);
line_map::location_t top_location(bidi_state& stack);

// The control spelled by the three UTF-8 bytes at BYTES, its location (the
// three bytes' range on the current line) in LOCATION.
control_kind bidi_kind_of_utf8(preproc_reader* reader, const unsigned char* bytes,
                               line_map::location_t* location);
// The control spelled by the escape whose digits start at DIGITS (after
// \u, or \U when IS_LONG); END receives the position after the escape.
control_kind bidi_kind_of_ucn(const unsigned char* digits, bool is_long, const unsigned char** end);
// The control named by the \N escape whose '{' is at TEXT; LOCATION
// receives the range of the escape from its backslash.
control_kind bidi_kind_of_named(preproc_reader* reader, const unsigned char* text,
                                line_map::location_t* location);
// The location of LENGTH characters at START on the current line.
line_map::location_t range_location_in_line(preproc_reader* reader, const unsigned char* start,
                                            unsigned length);
// Whether the reader warns of bidirectional controls at all.
bool warnings_enabled(const preproc_reader* reader);
// A control met: the warnings, then the stack.
void bidi_on_char(preproc_reader* reader, control_kind kind, bool by_ucn,
                  line_map::location_t location);
// The end of a comment, literal, identifier or line at POSITION.
void bidi_on_close(preproc_reader* reader, const unsigned char* position);
// Reports the invalid UTF-8 at the top buffer's position; the position
// after the bytes reported.
const unsigned char* warn_invalid_utf8(preproc_reader* reader);
// The checks of the character whose first byte (0x80 or above) is at P:
// a bidirectional control spelled in UTF-8 when BIDI, the UTF-8 validity
// when the reader checks it.  The position after what was checked.
const unsigned char* check_extended_char(preproc_reader* reader, const unsigned char* p, bool bidi);
// The checks of an escape whose backslash is at P (followed by u, U or N):
// a bidirectional control spelled as a universal character name.
void check_escape(preproc_reader* reader, const unsigned char* p);

}  // namespace bidi
