// The lexer's state in the reader (reader.h refers to it): the input
// buffers, the token runs, the saved comments and the flags that the
// directives, macro expansion and diagnostics read and set.  The lexer's
// functions are lex.h.
#pragma once

#include <cstdint>

#include "compiler/cpp/bidi-state.h"
#include "compiler/cpp/buffers-state.h"
#include "compiler/cpp/line-map.h"
#include "compiler/cpp/token.h"

namespace lex {

struct saved_comment {
  unsigned char* text;
  line_map::location_t location;
};

// Argument-collection states.
enum : uint8_t { collecting_none = 0, collecting_open_paren = 1, collecting_arguments = 2 };

// The lexer's state in the reader.
struct lexer_state {
  buffers::buffer_state buffers;
  token_block base_run;
  token_block* current_run;
  preproc_token* current_token;
  uint32_t lookahead;
  uint32_t keep_tokens;
  line_map::location_t forced_token_location;
  saved_comment* comments;
  uint32_t comment_count;
  uint32_t comment_capacity;
  // The directive result token, filled by directive processing.
  preproc_token directive_result;
  // State bytes.
  uint8_t in_directive;
  bool skipping;
  bool angled_headers;
  bool save_comments;
  uint32_t prevent_expansion;
  uint8_t collecting_args;
  bool in_deferred_pragma;
  bool pragma_allows_expansion;
  bool poisoned_ok;
  bool va_args_ok;
  line_map::location_t directive_line;
  uint32_t module_directive_kind;
  // A fallthrough comment seen since the last token.
  bool seen_fallthrough;
  // Whether a traditional-mode overlay is active (the traditional lexer's).
  bool traditional_overlay;
  // The bidirectional-control contexts open in the current comment,
  // literal or identifier.
  bidi::bidi_state bidi_contexts;
  // Bytes of an undecodable UTF-8 sequence already reported, which the
  // OTHER tokens of the bytes that follow do not report again.
  uint32_t utf8_bytes_reported;
};

}  // namespace lex
