// Definitions from text: what a client defines and undefines before the
// main file is read (built-in macros, -D and -U).  Until the lexer runs
// directive lines, the text is read here with the rules of a definition
// line: a name, an optional parameter list right after it, and the
// replacement with its white space runs taken as single blanks.
#pragma once

struct preproc_reader;

namespace directives {

// TEXT is the name, a blank and the replacement.
void define_builtin_text(preproc_reader* reader, const char* text);
// TEXT is a name or a function-like head, optionally followed by '=' and
// the replacement; without '=' the macro is defined as 1.
void define_macro_from_text(preproc_reader* reader, const char* text);
// The same with warn_unused_macros off for the duration.
void define_macro_quietly(preproc_reader* reader, const char* text);
void undefine_macro_by_name(preproc_reader* reader, const char* name);
// define_macro_from_text and define_macro_quietly over a printf-style text.
void define_macro_formatted(preproc_reader* reader, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
void define_macro_formatted_quietly(preproc_reader* reader, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// Every identifier becomes plain: macro definitions and assertion answers
// are dropped, and the poisoned, being-expanded and used marks cleared.
void undefine_all_macros(preproc_reader* reader);

}  // namespace directives
