#include "compiler/cpp/lex.h"

#include <cstdlib>
#include <cstring>
// Block comments are passed 16 bytes at a time, except under the address
// sanitizer, whose checks the reads past a short text's end would trip.
#if defined(__SANITIZE_ADDRESS__)
#define VORN_COMMENT_SCAN_SCALAR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORN_COMMENT_SCAN_SCALAR 1
#endif
#endif
#if !defined(VORN_COMMENT_SCAN_SCALAR)
#include <emmintrin.h>
#endif

#include "compiler/cpp/bidi.h"
#include "compiler/cpp/charset.h"
#include "compiler/cpp/errors.h"
#include "compiler/cpp/lex-literals.h"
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

namespace {

constexpr int reason_comments = 2;

// Bytes of an undecodable UTF-8 sequence already reported, which the
// OTHER tokens of the bytes that follow do not report again.
uint32_t utf8_bytes_reported = 0;

inline bool is_nvspace(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\0';
}
inline bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
inline unsigned char lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

buffers::input_buffer* top(preproc_reader* reader) { return reader->lexer.buffers.top; }

uint32_t column_of(const buffers::input_buffer* buffer, const unsigned char* p) {
  return static_cast<uint32_t>(p - buffer->line_start);
}

bool notes_pending(const buffers::input_buffer* buffer) {
  return buffer->line_notes[buffer->next_note].where <= buffer->position;
}

// Skips horizontal white space; C (the first blank) is already read.
void skip_whitespace(preproc_reader* reader, unsigned char c, line_map::location_t at) {
  buffers::input_buffer* buffer = top(reader);
  bool saw_nul = false;
  for (;;) {
    if (c == '\0') {
      saw_nul = true;
    } else if ((c == '\f' || c == '\v') && reader->lexer.in_directive != 0 &&
               reader->options.pedantic_warnings) {
      errors::preproc_pedantic_warning_with_line(
          reader, 0, reader->line_maps->top_line_location, column_of(buffer, buffer->position),
          "%s in preprocessing directive", c == '\f' ? "form feed" : "vertical tab");
    }
    c = *buffer->position;
    if (!is_nvspace(c)) break;
    buffer->position++;
  }
  if (saw_nul) errors::preproc_warning_with_line(reader, 0, at, 0, "null character(s) ignored");
}

// The checks of the bytes of 0x80 and above in a comment's text.
bool comment_checks(const preproc_reader* reader) {
  return reader->options.invalid_utf8_warning != 0 || bidi::warnings_enabled(reader);
}

// Skips a block comment whose '*' is at the position; true when the
// buffer ends first.
bool pass_block_comment(preproc_reader* reader) {
  buffers::input_buffer* buffer = top(reader);
  const bool bidi = bidi::warnings_enabled(reader);
  const bool checks = comment_checks(reader);
  unsigned char* cur = buffer->position + 1;
  if (*cur == '/') ++cur;
#if !defined(VORN_COMMENT_SCAN_SCALAR)
  // The bytes that need nothing are passed 16 at a time: the loads stay
  // within the 15 readable bytes after the text's sentinel newline.
  const bool skip_blocks = !reader->expansion.plain_paths;
  const __m128i slash = _mm_set1_epi8('/');
  const __m128i newline = _mm_set1_epi8('\n');
#endif
  for (;;) {
#if !defined(VORN_COMMENT_SCAN_SCALAR)
    if (skip_blocks) {
      for (;;) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cur));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(block, slash), _mm_cmpeq_epi8(block, newline))));
        // The bytes from 0x80 up have their high bit set.
        if (checks) mask |= static_cast<unsigned>(_mm_movemask_epi8(block));
        if (mask != 0) {
          cur += __builtin_ctz(mask);
          break;
        }
        cur += 16;
      }
    }
#endif
    const unsigned char c = *cur++;
    if (c == '/') {
      if (cur[-2] == '*') {
        if (bidi) bidi::bidi_on_close(reader, cur);
        break;
      }
      if (reader->options.warn_comment_nesting && cur[0] == '*' && cur[1] != '/') {
        buffer->position = cur;
        errors::preproc_warning_with_line(reader, reason_comments,
                                          reader->line_maps->top_line_location,
                                          column_of(buffer, cur), "\"/*\" within comment");
      }
    } else if (c == '\n') {
      buffer->position = cur - 1;
      if (bidi) bidi::bidi_on_close(reader, cur);
      buffers::_cpp_process_line_notes(reader, true);
      if (buffer->next_line_start >= buffer->text_end) return true;
      buffers::prepare_line(reader);
      buffers::start_next_line(reader,
                               static_cast<uint32_t>(buffer->next_line_start - buffer->line_start));
      cur = buffer->position;
    } else if (c >= 0x80 && checks) {
      cur = const_cast<unsigned char*>(bidi::check_extended_char(reader, cur - 1, bidi));
    }
  }
  buffer->position = cur;
  buffers::_cpp_process_line_notes(reader, true);
  return false;
}

// Skips a line comment to its newline; true when a continued line made it
// span several lines.
bool skip_line_comment(preproc_reader* reader) {
  buffers::input_buffer* buffer = top(reader);
  const line_map::location_t line = reader->line_maps->top_line_location;
  unsigned char* cur = buffer->position;
  if (comment_checks(reader)) {
    const bool bidi = bidi::warnings_enabled(reader);
    bool saw_e2 = false;
    while (*cur != '\n') {
      if (*cur >= 0x80) {
        saw_e2 |= *cur == 0xE2;
        cur = const_cast<unsigned char*>(bidi::check_extended_char(reader, cur, bidi));
      } else {
        ++cur;
      }
    }
    if (bidi && (saw_e2 || reader->options.invalid_utf8_warning != 0))
      bidi::bidi_on_close(reader, cur);
  } else {
    // The prepared line ends in a newline at the latest at the text's
    // sentinel.
    cur = static_cast<unsigned char*>(
        std::memchr(cur, '\n', static_cast<size_t>(buffer->text_end + 1 - cur)));
  }
  buffer->position = cur;
  buffers::_cpp_process_line_notes(reader, true);
  return line != reader->line_maps->top_line_location;
}

bool prefix_at(const unsigned char* p, const unsigned char* end, const char* word) {
  const size_t length = std::strlen(word);
  return static_cast<size_t>(end - p) >= length && std::memcmp(p, word, length) == 0;
}

bool prefix_at_nocase(const unsigned char* p, const unsigned char* end, const char* word) {
  const size_t length = std::strlen(word);
  if (static_cast<size_t>(end - p) < length) return false;
  for (size_t i = 0; i < length; ++i)
    if (lower(p[i]) != static_cast<unsigned char>(word[i])) return false;
  return true;
}

// The level-3 word: fall, an optional s with a blank or a blank or a
// hyphen, then thru or through, in the case style that STYLE allows
// ('l' lower, 'u' upper, 0 either); the position after it, or null.
const unsigned char* fall_through_word(const unsigned char* p, const unsigned char* end,
                                       char style) {
  bool upper;
  bool capital;
  if (prefix_at(p, end, "fall")) {
    if (style == 'u') return nullptr;
    upper = capital = false;
  } else if (prefix_at(p, end, "FALL")) {
    if (style == 'l') return nullptr;
    upper = true;
    capital = false;
  } else if (prefix_at(p, end, "Fall")) {
    if (style == 'l') return nullptr;
    upper = false;
    capital = true;
  } else {
    return nullptr;
  }
  p += 4;
  if (prefix_at(p, end, upper ? "S " : "s ")) {
    p += 2;
  } else if (p < end && (*p == ' ' || *p == '-')) {
    ++p;
  }
  const char* thru = upper ? "THRU" : "thru";
  const char* through = upper ? "THROUGH" : "through";
  if (capital && p < end && *p == 'T') {
    thru = "Thru";
    through = "Through";
  }
  if (prefix_at(p, end, through)) return p + 7;
  if (prefix_at(p, end, thru)) return p + 4;
  return nullptr;
}

// The case style a lead-in word at P allows the word after it: 'l' after
// a lower-case one, 'u' after an upper-case one, either after a
// capitalised one.
char lead_in_style(const unsigned char* p) {
  if (p[0] >= 'a') return 'l';
  return p[1] >= 'a' ? 0 : 'u';
}

// Whether the comment from FROM (its first '/') to the position counts as
// a fallthrough comment at the reader's level.
bool fallthrough_comment_p(preproc_reader* reader, const unsigned char* from) {
  const unsigned level = reader->options.fallthrough_comment_level;
  if (level == 0 || level >= 5) return false;
  if (level == 1) return true;
  const buffers::input_buffer* buffer = top(reader);
  const unsigned char* const cur = buffer->position;
  const bool block = from[1] == '*';
  const unsigned char* const end = block ? cur - 2 : cur;
  const unsigned char* p = from + 2;
  const auto remaining = [&](const unsigned char* q) { return cur - q; };
  if (level == 2) {
    for (; remaining(p) > 7; ++p) {
      if (!prefix_at_nocase(p, end, "fall")) continue;
      const unsigned char* q = p + 4;
      if (q < end && lower(*q) == 's') ++q;
      while (q < end && (*q == ' ' || *q == '\t' || *q == '-')) ++q;
      if (prefix_at_nocase(q, end, "thru") || prefix_at_nocase(q, end, "through")) return true;
    }
    return false;
  }
  // Levels 3 and 4.
  if ((*p == '-' || *p == '@') && remaining(p) > 10) {
    if (!prefix_at(p + 1, end, "fallthrough")) return false;
    p += 12;
    if (p[-12] == '@') {
      if (p >= end || *p != '@') return false;
      ++p;
    }
    return p == end;
  }
  if (*p == 'l' && remaining(p) > 15) {
    if (!prefix_at(p, end, "lint -fallthrough")) return false;
    p += 17;
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    return p == end;
  }
  if (level == 4) {
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    if (remaining(p) <= 7) return false;
    if (prefix_at(p, end, "FALLTHROUGH")) {
      p += 11;
    } else if (prefix_at(p, end, "FALLTHRU")) {
      p += 8;
    } else {
      return false;
    }
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    return p == end;
  }
  // Level 3.
  while (p < end && (*p == ' ' || *p == '\t' || *p == '!' || *p == '.')) ++p;
  char style = 0;
  if (remaining(p) >= 13 &&
      (prefix_at(p, end, "else") || prefix_at(p, end, "Else") || prefix_at(p, end, "ELSE"))) {
    style = lead_in_style(p);
    p += 4;
    if (p < end && *p == ',') ++p;
    if (p >= end || *p != ' ') return false;
    ++p;
  } else if (remaining(p) >= 20 &&
             (prefix_at(p, end, "intentional") || prefix_at(p, end, "Intentional") ||
              prefix_at(p, end, "INTENTIONAL"))) {
    style = lead_in_style(p);
    p += 11;
    if (prefix_at(p, end, style == 'u' ? "LY " : "ly ")) {
      p += 3;
    } else if (p < end && *p == ' ') {
      ++p;
    } else {
      return false;
    }
  }
  p = fall_through_word(p, end, style);
  if (p == nullptr) return false;
  while (p < end && (*p == ' ' || *p == '\t' || *p == '!' || *p == '.')) ++p;
  return p == end || *p == '-';
}

// The language's messages about a line comment; true when it is lexed as
// the operator '/' instead.
bool line_comment_is_division(preproc_reader* reader) {
  buffers::input_buffer* buffer = top(reader);
  const reader::reader_options& o = reader->options;
  if (buffer->system_level != 0) return false;
  bool issued = false;
  bool reported = false;
  if (o.language == reader::c89_extended) {
    if (!buffer->cxx_comment_warned) {
      if (o.pedantic_warnings) {
        issued = errors::preproc_pedantic_warning(reader, 0,
                                                  "C++ style comments are not allowed in ISO C90");
        reported = true;
      } else if (!o.cxx_mode && o.warn_c90_c99_compat > 0) {
        issued = errors::preproc_warning(reader, 0, "C++ style comments are incompatible with C90");
        reported = true;
      }
    }
  } else if (!o.cxx_mode && o.warn_c90_c99_compat > 0) {
    if (!buffer->cxx_comment_warned) {
      issued = errors::preproc_warning(reader, 0, "C++ style comments are incompatible with C90");
      reported = true;
    }
  } else if (o.language == reader::c89_iso || o.language == reader::c94_iso) {
    if (buffer->position[1] == '*' || reader->lexer.in_directive != 0 || reader->lexer.skipping)
      return true;
    if (!buffer->cxx_comment_warned) {
      issued = errors::preproc_error(reader, errors::level_error,
                                     "C++ style comments are not allowed in ISO C90");
      reported = true;
    }
  }
  if (issued)
    errors::preproc_error(reader, errors::level_note,
                          "(this will be reported only once per input file)");
  if (reported) buffer->cxx_comment_warned = 1;
  return false;
}

// Makes TOKEN a COMMENT of the text from FROM to the position, and keeps a
// copy in the saved comments.
void save_comment(preproc_reader* reader, preproc_token* token, const unsigned char* from,
                  bool line_comment) {
  lexer_state& s = reader->lexer;
  const unsigned char* cur = top(reader)->position;
  size_t length = static_cast<size_t>(cur - from);
  if (cur[-1] == '\n' || cur[-1] == '\r') --length;
  const bool convert = line_comment && (s.in_directive != 0 || s.collecting_args != 0);
  const size_t total = convert ? length + 2 : length;
  unsigned char* text = buffers::spelling_alloc(reader, total + 1);
  std::memcpy(text, from, length);
  if (convert) {
    text[1] = '*';
    text[total - 2] = '*';
    text[total - 1] = '/';
    for (size_t i = 2; i + 2 < total; ++i)
      if (text[i] == '/' && (text[i - 1] == '*' || text[i + 1] == '*')) text[i] = '|';
  }
  text[total] = '\0';
  token->kind = CPP_COMMENT;
  token->val.str.text = text;
  token->val.str.length = static_cast<uint32_t>(total);
  if (s.comment_count == s.comment_capacity) {
    s.comment_capacity = s.comment_capacity == 0 ? 256 : s.comment_capacity * 2;
    s.comments = static_cast<saved_comment*>(
        Util::checked_realloc(s.comments, s.comment_capacity * sizeof(saved_comment)));
  }
  unsigned char* copy = static_cast<unsigned char*>(Util::checked_malloc(total + 1));
  std::memcpy(copy, text, total + 1);
  s.comments[s.comment_count++] = {copy, token->location};
}

// An OTHER token of the character just read at C's position.
void lex_other(preproc_reader* reader, preproc_token* token) {
  buffers::input_buffer* buffer = top(reader);
  const unsigned char* base = buffer->position - 1;
  const unsigned char c = *base;
  const bool check = reader->options.invalid_utf8_warning != 0;
  if (c >= 0xC0) {
    uint32_t code_point = 0;
    size_t bytes = 0;
    if (charset::decode_utf8_char(base, 8, code_point, bytes)) {
      if (code_point > 0x10FFFF && check) {
        buffer->position = const_cast<unsigned char*>(base);
        bidi::warn_invalid_utf8(reader);
      }
      buffer->position = const_cast<unsigned char*>(base + bytes);
    } else if (check) {
      buffer->position = const_cast<unsigned char*>(base);
      const unsigned char* next = bidi::warn_invalid_utf8(reader);
      utf8_bytes_reported = static_cast<uint32_t>(next - base - 1);
      buffer->position = const_cast<unsigned char*>(base + 1);
    }
  } else if (c >= 0x80 && check) {
    if (utf8_bytes_reported != 0) {
      utf8_bytes_reported--;
    } else {
      buffer->position = const_cast<unsigned char*>(base);
      bidi::warn_invalid_utf8(reader);
      buffer->position = const_cast<unsigned char*>(base + 1);
    }
  }
  token->kind = CPP_OTHER;
  const size_t length = static_cast<size_t>(buffer->position - base);
  token->val.str.text = buffers::copy_to_spelling_pool(reader, base, length);
  token->val.str.length = static_cast<uint32_t>(length);
}

// Whether the letters at BASE (its first already read) begin a literal.
bool starts_literal(const preproc_reader* reader, const unsigned char* base) {
  const reader::reader_options& o = reader->options;
  const unsigned char* p = base;
  const auto quote = [](unsigned char c) { return c == '"' || c == '\''; };
  if (*p == 'L') {
    if (quote(p[1])) return true;
    return o.raw_string_prefixes && p[1] == 'R' && p[2] == '"';
  }
  if (!o.raw_string_prefixes && !o.unicode_string_prefixes) return false;
  if (*p == 'R') return o.raw_string_prefixes && p[1] == '"';
  // u, U, u8.
  ++p;
  if (*base == 'u' && *p == '8') {
    ++p;
    if (*p == '"') return true;
    if (*p == '\'') return o.utf8_char_prefix;
    return o.raw_string_prefixes && *p == 'R' && p[1] == '"';
  }
  if (quote(*p)) return true;
  return o.raw_string_prefixes && *p == 'R' && p[1] == '"';
}

void lex_identifier_token(preproc_reader* reader, preproc_token* token, const unsigned char* base,
                          bool extended, bool fallthrough) {
  lex_literals::normalization_state state{};
  token->kind = CPP_NAME;
  symtab::ident_node* spelling = nullptr;
  symtab::ident_node* node =
      lex_literals::scan_identifier(reader, base, extended, &state, &spelling);
  token->val.ident.node = node;
  token->val.ident.spelling = spelling;
  lex_literals::identifier_diagnostics(reader, node);
  if (reader->options.normalization_warning_level < state.level && !reader->lexer.skipping)
    lex_literals::warn_normalization(reader, token, &state, true);
  if (node->flags & symtab::NODE_OPERATOR) {
    token->flags |= NAMED_OP;
    token->kind = node->directive_index;
  }
  if (fallthrough) token->flags |= PREV_FALLTHROUGH;
}

}  // namespace

preproc_token* lex_one_token(preproc_reader* reader) {
  lexer_state& s = reader->lexer;
  line_map::location_maps* maps = reader->line_maps;
  if (s.current_token == s.current_run->end) {
    s.current_run = next_token_run(s.current_run);
    s.current_token = s.current_run->first;
  }
  preproc_token* result = s.current_token++;
  result->flags = 0;
  bool fallthrough = false;
  bool read_any = false;
  buffers::input_buffer* buffer = s.buffers.top;
  if (buffer == nullptr) {
    result->kind = CPP_EOF;
    result->location = maps->top_location;
    return result;
  }

fresh_line:
  if (buffer->line_exhausted) {
    if (s.in_deferred_pragma) {
      result->kind = CPP_PRAGMA_EOL;
      s.in_deferred_pragma = false;
      if (!s.pragma_allows_expansion) s.prevent_expansion--;
      result->location = maps->top_location;
      return result;
    }
    if (!buffers::fetch_next_line(reader)) {
      result->kind = CPP_EOF;
      if (s.in_directive == 0 && s.collecting_args == collecting_none) {
        result->flags = BOL;
        result->location = maps->top_location;
        if (s.buffers.top != nullptr) buffers::pop_input_buffer(reader);
      } else if (!read_any) {
        result->location = maps->top_location;
      }
      return result;
    }
    if (buffer != s.buffers.top) fallthrough = false;
    buffer = s.buffers.top;
    if (s.keep_tokens == 0) {
      s.current_run = &s.base_run;
      result = s.base_run.first;
      s.current_token = result + 1;
    }
    result->flags = BOL;
    if (s.collecting_args == collecting_arguments) result->flags |= PREV_WHITE;
  }

skip : {
  if (notes_pending(buffer) && !s.traditional_overlay)
    buffers::_cpp_process_line_notes(reader, false);
  const unsigned char c = *buffer->position++;
  read_any = true;
  result->location = s.forced_token_location != 0
                         ? s.forced_token_location
                         : line_map::location_for_column(maps, column_of(buffer, buffer->position));
  unsigned char* const base = buffer->position - 1;
  unsigned char* const cur = buffer->position;
  switch (c) {
    case ' ':
    case '\t':
    case '\f':
    case '\v':
    case '\0':
      result->flags |= PREV_WHITE;
      skip_whitespace(reader, c, result->location);
      goto skip;

    case '\n':
      if (buffer->position < buffer->text_end ||
          (s.in_directive > 1 && !reader->options.traditional_mode))
        buffers::start_next_line(reader, 0);
      buffer->line_exhausted = 1;
      if (s.in_deferred_pragma) {
        result->kind = CPP_PRAGMA_EOL;
        result->flags &= static_cast<uint16_t>(~PREV_WHITE);
        s.in_deferred_pragma = false;
        if (!s.pragma_allows_expansion) s.prevent_expansion--;
        return result;
      }
      goto fresh_line;

    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9': {
      lex_literals::normalization_state state{};
      lex_literals::scan_number(reader, result, &state);
      if (reader->options.normalization_warning_level < state.level && !s.skipping)
        lex_literals::warn_normalization(reader, result, &state, false);
      break;
    }

    case 'L':
    case 'u':
    case 'U':
    case 'R':
      if (starts_literal(reader, base)) {
        lex_literals::lex_literal(reader, result, base);
        if (result->kind == CPP_EOF) return result;
        break;
      }
      lex_identifier_token(reader, result, base, false, fallthrough);
      break;

    case '_':
    case 'a':
    case 'b':
    case 'c':
    case 'd':
    case 'e':
    case 'f':
    case 'g':
    case 'h':
    case 'i':
    case 'j':
    case 'k':
    case 'l':
    case 'm':
    case 'n':
    case 'o':
    case 'p':
    case 'q':
    case 'r':
    case 's':
    case 't':
    case 'v':
    case 'w':
    case 'x':
    case 'y':
    case 'z':
    case 'A':
    case 'B':
    case 'C':
    case 'D':
    case 'E':
    case 'F':
    case 'G':
    case 'H':
    case 'I':
    case 'J':
    case 'K':
    case 'M':
    case 'N':
    case 'O':
    case 'P':
    case 'Q':
    case 'S':
    case 'T':
    case 'V':
    case 'W':
    case 'X':
    case 'Y':
    case 'Z':
      lex_identifier_token(reader, result, base, false, fallthrough);
      break;

    case '\'':
    case '"':
      lex_literals::lex_literal(reader, result, base);
      break;

    case '/':
      if (*cur == '*') {
        if (pass_block_comment(reader))
          errors::preproc_error_with_line(reader, errors::level_error, result->location, 0,
                                          "unterminated comment");
      } else if (*cur == '/' && !reader->options.traditional_mode) {
        if (line_comment_is_division(reader)) {
          result->kind = CPP_DIV;
          break;
        }
        if (skip_line_comment(reader) && reader->options.warn_comment_nesting)
          errors::preproc_warning_with_line(reader, reason_comments, result->location, 0,
                                            "multi-line comment");
      } else if (*cur == '=') {
        buffer->position++;
        result->kind = CPP_DIV_EQ;
        break;
      } else {
        result->kind = CPP_DIV;
        break;
      }
      if (fallthrough_comment_p(reader, base)) fallthrough = true;
      if (reader->callbacks.on_comment != nullptr)
        reader->callbacks.on_comment(reader, result->location, base,
                                     static_cast<size_t>(buffer->position - base));
      if (!s.save_comments) {
        result->flags |= PREV_WHITE;
        goto skip;
      }
      if (fallthrough) result->flags |= PREV_FALLTHROUGH;
      save_comment(reader, result, base, base[1] == '/');
      break;

    case '<':
      if (s.angled_headers) {
        lex_literals::lex_literal(reader, result, base);
        if (result->kind != CPP_LESS) break;
      }
      result->kind = CPP_LESS;
      if (*cur == '=') {
        buffer->position++;
        result->kind = CPP_LESS_EQ;
        if (buffer->position[0] == '>' && reader->options.cxx_mode &&
            reader->options.language >= reader::cxx20_extended) {
          buffer->position++;
          result->kind = CPP_SPACESHIP;
        }
      } else if (*cur == '<') {
        buffer->position++;
        result->kind = CPP_LSHIFT;
        if (buffer->position[0] == '=') {
          buffer->position++;
          result->kind = CPP_LSHIFT_EQ;
        }
      } else if (reader->options.digraph_spellings) {
        if (*cur == ':') {
          const int language = reader->options.language;
          if (reader->options.cxx_mode && language != reader::cxx98_extended &&
              language != reader::cxx98_iso && cur[1] == ':' && cur[2] != ':' && cur[2] != '>')
            break;
          buffer->position++;
          result->flags |= DIGRAPH;
          result->kind = CPP_OPEN_SQUARE;
        } else if (*cur == '%') {
          buffer->position++;
          result->flags |= DIGRAPH;
          result->kind = CPP_OPEN_BRACE;
        }
      }
      break;

    case '>':
      result->kind = CPP_GREATER;
      if (*cur == '=') {
        buffer->position++;
        result->kind = CPP_GREATER_EQ;
      } else if (*cur == '>') {
        buffer->position++;
        result->kind = CPP_RSHIFT;
        if (buffer->position[0] == '=') {
          buffer->position++;
          result->kind = CPP_RSHIFT_EQ;
        }
      }
      break;

    case '%':
      result->kind = CPP_MOD;
      if (*cur == '=') {
        buffer->position++;
        result->kind = CPP_MOD_EQ;
      } else if (reader->options.digraph_spellings) {
        if (*cur == ':') {
          buffer->position++;
          result->flags |= DIGRAPH;
          result->kind = CPP_HASH;
          if (cur[1] == '%' && cur[2] == ':') {
            buffer->position += 2;
            result->kind = CPP_PASTE;
            result->val.token_number = 0;
          }
        } else if (*cur == '>') {
          buffer->position++;
          result->flags |= DIGRAPH;
          result->kind = CPP_CLOSE_BRACE;
        }
      }
      break;

    case '.':
      result->kind = CPP_DOT;
      if (is_digit(*cur)) {
        lex_literals::normalization_state state{};
        lex_literals::scan_number(reader, result, &state);
        if (reader->options.normalization_warning_level < state.level && !s.skipping)
          lex_literals::warn_normalization(reader, result, &state, false);
      } else if (cur[0] == '.' && cur[1] == '.') {
        buffer->position += 2;
        result->kind = CPP_ELLIPSIS;
      } else if (*cur == '*' && reader->options.cxx_mode) {
        buffer->position++;
        result->kind = CPP_DOT_STAR;
      }
      break;

    case '+':
      result->kind = CPP_PLUS;
      if (*cur == '+') {
        buffer->position++;
        result->kind = CPP_PLUS_PLUS;
      } else if (*cur == '=') {
        buffer->position++;
        result->kind = CPP_PLUS_EQ;
      }
      break;

    case '-':
      result->kind = CPP_MINUS;
      if (*cur == '>') {
        buffer->position++;
        result->kind = CPP_DEREF;
        if (buffer->position[0] == '*' && reader->options.cxx_mode) {
          buffer->position++;
          result->kind = CPP_DEREF_STAR;
        }
      } else if (*cur == '-') {
        buffer->position++;
        result->kind = CPP_MINUS_MINUS;
      } else if (*cur == '=') {
        buffer->position++;
        result->kind = CPP_MINUS_EQ;
      }
      break;

    case '&':
      result->kind = CPP_AND;
      if (*cur == '&') {
        buffer->position++;
        result->kind = CPP_AND_AND;
      } else if (*cur == '=') {
        buffer->position++;
        result->kind = CPP_AND_EQ;
      }
      break;

    case '|':
      result->kind = CPP_OR;
      if (*cur == '|') {
        buffer->position++;
        result->kind = CPP_OR_OR;
      } else if (*cur == '=') {
        buffer->position++;
        result->kind = CPP_OR_EQ;
      }
      break;

    case ':':
      result->kind = CPP_COLON;
      if (*cur == ':' && reader->options.scope_token) {
        buffer->position++;
        result->kind = CPP_SCOPE;
      } else if (*cur == ':') {
        result->flags |= COLON_SCOPE;
      } else if (*cur == '>' && reader->options.digraph_spellings) {
        buffer->position++;
        result->flags |= DIGRAPH;
        result->kind = CPP_CLOSE_SQUARE;
      }
      break;

    case '*':
      result->kind = *cur == '=' ? (buffer->position++, CPP_MULT_EQ) : CPP_MULT;
      break;
    case '=':
      result->kind = *cur == '=' ? (buffer->position++, CPP_EQ_EQ) : CPP_EQ;
      break;
    case '!':
      result->kind = *cur == '=' ? (buffer->position++, CPP_NOT_EQ) : CPP_NOT;
      break;
    case '^':
      result->kind = *cur == '=' ? (buffer->position++, CPP_XOR_EQ) : CPP_XOR;
      break;
    case '#':
      result->kind = *cur == '#' ? (buffer->position++, CPP_PASTE) : CPP_HASH;
      result->val.token_number = 0;
      break;

    case '?':
      result->kind = CPP_QUERY;
      break;
    case '~':
      result->kind = CPP_COMPL;
      break;
    case ',':
      result->kind = CPP_COMMA;
      break;
    case '(':
      result->kind = CPP_OPEN_PAREN;
      break;
    case ')':
      result->kind = CPP_CLOSE_PAREN;
      break;
    case '[':
      result->kind = CPP_OPEN_SQUARE;
      break;
    case ']':
      result->kind = CPP_CLOSE_SQUARE;
      break;
    case '{':
      result->kind = CPP_OPEN_BRACE;
      break;
    case '}':
      result->kind = CPP_CLOSE_BRACE;
      break;
    case ';':
      result->kind = CPP_SEMICOLON;
      break;
    case '@':
      result->kind = CPP_ATSIGN;
      break;

    default: {
      lex_literals::normalization_state state{};
      buffer->position = base;
      if (lex_literals::identifier_continues(reader, true, &state)) {
        lex_identifier_token(reader, result, base, true, fallthrough);
        break;
      }
      buffer->position = base + 1;
      lex_other(reader, result);
      break;
    }
  }
}

  // The token's range, from its first to its last character.
  buffer = s.buffers.top;
  if (result->location >= line_map::reserved_location_count && result->kind != CPP_EOF &&
      buffer != nullptr) {
    if (notes_pending(buffer)) buffers::_cpp_process_line_notes(reader, false);
    const line_map::location_t finish =
        line_map::location_for_column(maps, column_of(buffer, buffer->position));
    result->location = line_map::combine_location_with_range(
        maps, result->location, {result->location, finish}, nullptr, 0);
  }
  return result;
}

}  // namespace lex
