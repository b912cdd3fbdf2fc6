// The rest of a line, macro-expanded, as text: for the message
// directives, the pragmas that print their operands and a client that
// prints a line of expanded tokens.  It reads through macro expansion, so
// it sits above it; spelling one token is spelling.h.
#pragma once

#include <cstdio>

struct preproc_reader;

namespace spelling {

// Prints the tokens up to the end of input on one line.
void print_token_line(preproc_reader* reader, FILE* stream);
// The rest of the current line's tokens as a new heap string (the caller
// frees it), after "#NAME " when DIRECTIVE is given.
char* line_as_text(preproc_reader* reader, const char* directive);

}  // namespace spelling
