// The directives that renumber and rename the source and those that speak
// to the user or the client: #line, the line markers of preprocessed
// output ("# 33 \"file\" 1 3"), #error, #warning, #ident and #sccs; and the
// change of file that records a new line map and tells the client.
#pragma once

#include <cstddef>
#include <cstdint>

struct preproc_reader;

namespace directives {

// The handlers of #line, line markers, #error, #warning, and of #ident
// and #sccs (one handler).
void do_line(preproc_reader* reader);
void do_linemarker(preproc_reader* reader);
void do_error(preproc_reader* reader);
void do_warning(preproc_reader* reader);
void do_ident(preproc_reader* reader);

// Reads the LENGTH characters of DIGITS as a line number: decimal digits,
// a "'" followed by another character skipped.  True for any other
// character.  A value past 32 bits sets *WRAPPED and goes on modulo 2^32.
bool parse_line_number(const unsigned char* digits, size_t length, uint32_t* value, bool* wrapped);

}  // namespace directives
