#include "compiler/cpp/lex.h"

#include <cstdlib>
#include <cstring>

#include "compiler/cpp/reader.h"
#include "core/util.h"

namespace lex {

const token_kind_info token_kind_table[token_kind_count] = {
    {category_operator, "="},
    {category_operator, "!"},
    {category_operator, ">"},
    {category_operator, "<"},
    {category_operator, "+"},
    {category_operator, "-"},
    {category_operator, "*"},
    {category_operator, "/"},
    {category_operator, "%"},
    {category_operator, "&"},
    {category_operator, "|"},
    {category_operator, "^"},
    {category_operator, ">>"},
    {category_operator, "<<"},
    {category_operator, "~"},
    {category_operator, "&&"},
    {category_operator, "||"},
    {category_operator, "?"},
    {category_operator, ":"},
    {category_operator, ","},
    {category_operator, "("},
    {category_operator, ")"},
    {category_none, "EOF"},
    {category_operator, "=="},
    {category_operator, "!="},
    {category_operator, ">="},
    {category_operator, "<="},
    {category_operator, "<=>"},
    {category_operator, "+="},
    {category_operator, "-="},
    {category_operator, "*="},
    {category_operator, "/="},
    {category_operator, "%="},
    {category_operator, "&="},
    {category_operator, "|="},
    {category_operator, "^="},
    {category_operator, ">>="},
    {category_operator, "<<="},
    {category_operator, "#"},
    {category_operator, "##"},
    {category_operator, "["},
    {category_operator, "]"},
    {category_operator, "{"},
    {category_operator, "}"},
    {category_operator, ";"},
    {category_operator, "..."},
    {category_operator, "++"},
    {category_operator, "--"},
    {category_operator, "->"},
    {category_operator, "."},
    {category_operator, "::"},
    {category_operator, "->*"},
    {category_operator, ".*"},
    {category_operator, "@"},
    {category_identifier, "NAME"},
    {category_identifier, "AT_NAME"},
    {category_literal, "NUMBER"},
    {category_literal, "CHAR"},
    {category_literal, "WCHAR"},
    {category_literal, "CHAR16"},
    {category_literal, "CHAR32"},
    {category_literal, "UTF8CHAR"},
    {category_literal, "OTHER"},
    {category_literal, "STRING"},
    {category_literal, "WSTRING"},
    {category_literal, "STRING16"},
    {category_literal, "STRING32"},
    {category_literal, "UTF8STRING"},
    {category_literal, "OBJC_STRING"},
    {category_literal, "HEADER_NAME"},
    {category_literal, "UNEVAL_STRING"},
    {category_literal, "CHAR_USERDEF"},
    {category_literal, "WCHAR_USERDEF"},
    {category_literal, "CHAR16_USERDEF"},
    {category_literal, "CHAR32_USERDEF"},
    {category_literal, "UTF8CHAR_USERDEF"},
    {category_literal, "STRING_USERDEF"},
    {category_literal, "WSTRING_USERDEF"},
    {category_literal, "STRING16_USERDEF"},
    {category_literal, "STRING32_USERDEF"},
    {category_literal, "UTF8STRING_USERDEF"},
    {category_literal, "COMMENT"},
    {category_none, "MACRO_ARG"},
    {category_none, "PRAGMA"},
    {category_none, "PRAGMA_EOL"},
    {category_none, "PADDING"},
};

const char* digraph_spelling(int kind) {
  static const char* const spellings[] = {"%:", "%:%:", "<:", ":>", "<%", "%>"};
  if (kind < CPP_HASH || kind > CPP_CLOSE_BRACE) return nullptr;
  return spellings[kind - CPP_HASH];
}

int token_payload_kind(const preproc_token* token) {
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

namespace {

token_block* new_token_run(token_block* previous) {
  token_block* run = static_cast<token_block*>(Util::checked_calloc(1, sizeof(token_block)));
  run->first =
      static_cast<preproc_token*>(Util::checked_calloc(tokens_per_run, sizeof(preproc_token)));
  run->end = run->first + tokens_per_run;
  run->chain_prev = previous;
  return run;
}

}  // namespace

token_block* next_token_run(token_block* run) {
  if (run->chain_next == nullptr) run->chain_next = new_token_run(run);
  return run->chain_next;
}

void init_lexer(preproc_reader* reader) {
  lexer_state& s = reader->lexer;
  s.base_run.first =
      static_cast<preproc_token*>(Util::checked_calloc(tokens_per_run, sizeof(preproc_token)));
  s.base_run.end = s.base_run.first + tokens_per_run;
  s.current_run = &s.base_run;
  s.current_token = s.base_run.first;
  s.save_comments = !reader->options.drop_comments;
  buffers::init_buffer_state(reader);
}

void release_lexer(preproc_reader* reader) {
  lexer_state& s = reader->lexer;
  buffers::release_buffer_state(reader);
  for (token_block* run = s.base_run.chain_next; run != nullptr;) {
    token_block* next = run->chain_next;
    std::free(run->first);
    std::free(run);
    run = next;
  }
  std::free(s.base_run.first);
  s.base_run = {};
  for (uint32_t i = 0; i < s.comment_count; ++i) std::free(s.comments[i].text);
  std::free(s.comments);
  s.comments = nullptr;
  s.comment_count = s.comment_capacity = 0;
}

void set_forced_token_location(preproc_reader* reader, line_map::location_t location) {
  reader->lexer.forced_token_location = location;
}

void clear_forced_token_location(preproc_reader* reader) {
  reader->lexer.forced_token_location = 0;
}

const saved_comment* saved_comments(preproc_reader* reader, uint32_t* count) {
  *count = reader->lexer.comment_count;
  return reader->lexer.comments;
}

}  // namespace lex
