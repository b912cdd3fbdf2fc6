// The token lexer: lex_one_token, which reads one token from the prepared
// lines of the top input buffer, the token runs and the saved comments.
// The tokens themselves are token.h, the lexer's state lexer-state.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "compiler/cpp/lexer-state.h"
#include "compiler/cpp/line-map.h"
#include "compiler/cpp/token.h"

struct preproc_reader;

namespace lex {

// Creating and releasing the lexer's state with the reader.
void init_lexer(preproc_reader* reader);
void release_lexer(preproc_reader* reader);

preproc_token* lex_one_token(preproc_reader* reader);
void set_forced_token_location(preproc_reader* reader, line_map::location_t location);
void clear_forced_token_location(preproc_reader* reader);
// The saved comments and their count.
const saved_comment* saved_comments(preproc_reader* reader, uint32_t* count);

// The run after RUN, created when there is none.
token_block* next_token_run(token_block* run);

}  // namespace lex
