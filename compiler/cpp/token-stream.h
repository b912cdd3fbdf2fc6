// The token stream of macro expansion and directives: backed-up tokens
// re-read first, a '#' at the start of a line handed to the directive
// processor, module control lines recognised, the client told of each new
// line, and the tokens of skipped groups dropped; with lookahead that
// consumes nothing.
#pragma once

#include <cstdint>

struct preproc_reader;
struct preproc_token;

namespace token_stream {

// A '#' at the start of a line goes to directives::process_directive_line;
// the keyword of a module control line may be a function-like user macro
// only.

const preproc_token* _cpp_lex_token(preproc_reader* reader);
// Moves the current token back COUNT tokens of the lexer's runs, to be
// read again.
void _cpp_backup_tokens(preproc_reader* reader, uint32_t count);
const preproc_token* peek_token_ahead(preproc_reader* reader, uint32_t index);
preproc_token* make_temporary_token(preproc_reader* reader);

}  // namespace token_stream
