// Macro invocation: whether and how the name of an enabled macro expands.
// Built-in macros go to their own unit; a function-like macro needs a '(',
// after which its arguments are collected, counted, macro-expanded or
// stringified as the replacement list demands, and substituted.  The
// result is pushed as a new expansion context, with one macro location a
// token when expansion tracking is on.
#pragma once

#include <cstdint>

#include "compiler/cpp/line-map.h"

struct preproc_reader;
struct preproc_token;

namespace symtab {
struct ident_node;
}

namespace macro_args {

// Expands NODE named by TOKEN at LOCATION (its virtual location): 0 not
// expanded (the name is an ordinary token), 1 the expansion was pushed, 2
// pragma tokens met in the arguments were pushed (the caller reads on).
int enter_macro_expansion(preproc_reader* reader, symtab::ident_node* node,
                          const preproc_token* token, line_map::location_t location);

// A string-literal token spelling the COUNT tokens at TOKENS as the '#'
// operator does.
const preproc_token* make_string_of_tokens(preproc_reader* reader, const preproc_token** tokens,
                                           uint32_t count);

}  // namespace macro_args
