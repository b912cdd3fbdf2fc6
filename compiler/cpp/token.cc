/*
 * Holds the per-kind data generated from token-kinds.def, and tells from a token's flags and kind
 * which member of its payload may be read.
 */
#include "compiler/cpp/token.h"

namespace lex {

const token_kind_info token_kind_table[token_kind_count] = {
#define TOKEN_KIND(kind, category, text) {category, text},
#include "compiler/cpp/token-kinds.def"
};

const char* digraph_spelling(int kind) {
  switch (kind) {
#define TOKEN_KIND_DIGRAPH(kind, text, digraph) \
  case kind:                                    \
    return digraph;
#include "compiler/cpp/token-kinds.def"
    default:
      return nullptr;
  }
}

int token_payload_kind(const preproc_token* token) {
  // The flag is tested before the kind, because an operator spelled as a word has an operator's
  // kind but carries an identifier.
  if (token->flags & NAMED_OP) return payload_identifier;
  switch (token->kind) {
    case CPP_NAME:
    case CPP_AT_NAME:
      return payload_identifier;
    case CPP_PADDING:
      return payload_source;
    case CPP_MACRO_ARG:
      return payload_parameter;
    case CPP_PASTE:
      return payload_token_number;
    case CPP_PRAGMA:
      return payload_pragma;
    default:
      return token_kind_table[token->kind].category == category_literal ? payload_text
                                                                        : payload_nothing;
  }
}

}  // namespace lex
