// Preprocessing tokens: their kinds and flags, the record of one token, and
// the runs tokens are stored in.  What units that read or make tokens need;
// the lexer, which reads them from the input, is lex.h.
#pragma once

#include <cstdint>

#include "compiler/cpp/line-map.h"

namespace symtab {
struct ident_node;
}

namespace lex {

// The 86 token kinds, in their fixed order (token-kinds.def).
enum token_kind : uint8_t {
#define TOKEN_KIND(kind, category, text) kind,
#include "compiler/cpp/token-kinds.def"
  token_kind_count
};
// The numbering is fixed, and the code relies on its order: the
// operators that form a longer one with a following '=' come first, and
// the user-defined-literal kinds follow the plain character and string
// kinds in the same order.
static_assert(token_kind_count == 86);
static_assert(CPP_LSHIFT == 13 && CPP_EOF == 22 && CPP_PADDING == 85);
static_assert(CPP_CHAR_USERDEF - CPP_CHAR == 14 && CPP_UTF8CHAR_USERDEF - CPP_UTF8CHAR == 14);
static_assert(CPP_STRING_USERDEF - CPP_STRING == 13 &&
              CPP_UTF8STRING_USERDEF - CPP_UTF8STRING == 13);

enum token_category : uint8_t {
  category_operator,
  category_identifier,
  category_literal,
  category_none
};

struct token_kind_info {
  token_category category;
  const char* text;
};
extern const token_kind_info token_kind_table[token_kind_count];

// The digraph spelling of a kind that has one (CPP_HASH .. CPP_CLOSE_BRACE),
// else null.
const char* digraph_spelling(int kind);

// Token flags.
enum : uint16_t {
  PREV_WHITE = 1 << 0,
  DIGRAPH = 1 << 1,
  STRINGIFY_ARG = 1 << 2,
  PASTE_LEFT = 1 << 3,
  NAMED_OP = 1 << 4,
  PREV_FALLTHROUGH = 1 << 5,
  COLON_SCOPE = 1 << 7,
  SP_DIGRAPH = 1 << 8,
  SP_PREV_WHITE = 1 << 9,
  NO_EXPAND = 1 << 10,
  PRAGMA_OP = 1 << 11,
  BOL = 1 << 12,
};

}  // namespace lex

struct preproc_token {
  line_map::location_t location;
  uint8_t kind;
  uint16_t flags;
  union {
    struct {
      symtab::ident_node* node;
      symtab::ident_node* spelling;
    } ident;
    struct {
      uint32_t length;
      const unsigned char* text;
    } str;
    struct {
      uint32_t index;
      symtab::ident_node* spelling;
    } macro_arg;
    uint32_t token_number;
    const preproc_token* source;
    uint32_t pragma;
  } val;
};

namespace lex {

// Which payload member of a token is live.
enum payload_kind {
  payload_identifier = 0,
  payload_source = 1,
  payload_text = 2,
  payload_parameter = 3,
  payload_token_number = 4,
  payload_pragma = 5,
  payload_nothing = 6,
};
int token_payload_kind(const preproc_token* token);

inline constexpr uint32_t tokens_per_run = 250;

struct token_block {
  token_block* chain_next;
  token_block* chain_prev;
  preproc_token* first;
  preproc_token* end;
};

}  // namespace lex
