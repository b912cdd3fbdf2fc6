// The include family of directives (#include, #include_next, #import):
// the header-name operand in its three forms (a string, a header name, and
// a computed one glued from expanded tokens between '<' and '>'), the
// depth limit.
#pragma once

#include <cstdint>

#include "compiler/cpp/line-map.h"

struct preproc_reader;
struct preproc_token;

namespace directives {

// The handlers of #include, #include_next and #import.
void do_include(preproc_reader* reader);
void do_include_next(preproc_reader* reader);
void do_import(preproc_reader* reader);

// The header name of the directive being read (with ANGLE set for the
// <...> forms), null after the "expects" error.  A non-null COMMENTS
// receives the comments after the name (a null-terminated array to free,
// or null); the caller frees the name.  Under #pragma the rest of the line
// is left alone.
char* parse_header_operand(preproc_reader* reader, bool* angle, const preproc_token*** comments,
                           line_map::location_t* location);
// The spellings of the expanded tokens up to '>' (or the end of the line,
// after the error), a blank where a token had white space before it.
char* join_header_name_tokens(preproc_reader* reader);

// Whether the current buffer is the main source file as the include
// directives see it (the main file is not searched for).
bool in_main_source_file(preproc_reader* reader);

}  // namespace directives
