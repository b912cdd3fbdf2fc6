/*
 * Collects the macro-expanded tokens up to CPP_EOF into one line, either on a stream or in a
 * growing heap string. Both functions take the tokens from the reader, so what they have read is
 * gone for the next caller. A space is written where a token carries PREV_WHITE.
 */
#include "compiler/cpp/spelling-lines.h"

#include <cstdio>
#include <cstring>

#include "compiler/cpp/macro-expand.h"
#include "compiler/cpp/spelling.h"
#include "compiler/cpp/symtab.h"
#include "compiler/cpp/token.h"
#include "core/util.h"

namespace spelling {

void print_token_line(preproc_reader* reader, FILE* stream) {
  bool first = true;
  for (;;) {
    const preproc_token* token = macro_expand::expanded_token(reader);
    if (!first && (token->flags & lex::PREV_WHITE)) std::fputc(' ', stream);
    if (token->kind == lex::CPP_EOF) break;
    print_token(token, stream);
    first = false;
  }
  std::fputc('\n', stream);
}

char* line_as_text(preproc_reader* reader, const char* directive) {
  size_t capacity = directive != nullptr ? std::strlen(directive) + 120 : 120;
  char* text = static_cast<char*>(Util::checked_malloc(capacity));
  size_t length = 0;
  if (directive != nullptr)
    length = static_cast<size_t>(std::snprintf(text, capacity, "#%s ", directive));
  const preproc_token* token = macro_expand::expanded_token(reader);
  while (token->kind != lex::CPP_EOF) {
    // The 2 is for a following space and the final NUL. The bound allows an operator 6 bytes, so a
    // named one adds ten for each byte of its name: "and" needs 30 more.
    const size_t need = length + token_spelling_bound(token) + 2 +
                        ((token->flags & lex::NAMED_OP) ? 10 * token->val.ident.node->length : 0);
    if (need > capacity) {
      capacity = capacity * 2 > need ? capacity * 2 : need;
      text = static_cast<char*>(Util::checked_realloc(text, capacity));
    }
    // Worked out after the realloc, which may have moved the text.
    unsigned char* out = reinterpret_cast<unsigned char*>(text + length);
    length =
        static_cast<size_t>(reinterpret_cast<char*>(spell_token(reader, token, out, false)) - text);
    token = macro_expand::expanded_token(reader);
    if (token->flags & lex::PREV_WHITE) text[length++] = ' ';
  }
  text[length] = '\0';
  return text;
}

}  // namespace spelling
