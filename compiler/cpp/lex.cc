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
#include "compiler/cpp/buffers.h"
#include "compiler/cpp/charset.h"
#include "compiler/cpp/errors.h"
#include "compiler/cpp/lex-literals.h"
#include "compiler/cpp/reader.h"
#include "compiler/cpp/symtab.h"
#include "core/util.h"

namespace lex {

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
  bidi::release(s.bidi_contexts);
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

inline bool is_nvspace(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\0';
}
inline bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
inline unsigned char lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

buffers::input_buffer* top(preproc_reader* reader) { return reader->lexer.buffers.top; }

uint32_t column_of(const buffers::input_buffer* buffer, const unsigned char* p) {
  return static_cast<uint32_t>(p - buffer->line_start);
}

// The location of COLUMN on the current line: the line maps' own answer,
// without the call while the column fits the line's encoding (the
// shortcut that plain_paths turns off).
[[gnu::always_inline]] inline line_map::location_t column_location(preproc_reader* reader,
                                                                   uint32_t column) {
  line_map::location_maps* maps = reader->line_maps;
  // Without a map the hint is 0 and every column takes the call.
  if (reader->plain_paths || column >= maps->column_hint)
    return line_map::location_for_column(maps, column);
  const line_map::ordinary_map& map = maps->ordinary.maps[maps->ordinary.used - 1];
  const line_map::location_t r = maps->top_line_location + (column << map.range_bits);
  if (r >= maps->top_location) maps->top_location = r;
  return r;
}

// START with the range to FINISH packed into it, as the line maps pack a
// range of the last map's locations below the macro locations; 0 where
// the line maps must decide (an ad-hoc entry, another map).
line_map::location_t packed_token_range(const line_map::location_maps* maps,
                                        line_map::location_t start, line_map::location_t finish) {
  if (maps->ordinary.used == 0 || finish <= start || start < line_map::reserved_location_count ||
      start >= line_map::packed_range_limit)
    return 0;
  const line_map::ordinary_map& map = maps->ordinary.maps[maps->ordinary.used - 1];
  const line_map::location_t lowest = maps->macro.used == 0
                                          ? line_map::adhoc_bit
                                          : maps->macro.maps[maps->macro.used - 1].first_location;
  if (start < map.first_location || finish >= lowest) return 0;
  const unsigned bits = map.range_bits;
  const line_map::location_t difference = (finish - start) >> bits;
  return difference < (1u << bits) ? start | difference : 0;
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
  const bool skip_blocks = !reader->plain_paths;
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
      reader->lexer.utf8_bytes_reported = static_cast<uint32_t>(next - base - 1);
      buffer->position = const_cast<unsigned char*>(base + 1);
    }
  } else if (c >= 0x80 && check) {
    if (reader->lexer.utf8_bytes_reported != 0) {
      reader->lexer.utf8_bytes_reported--;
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

// What a step of lex_one_token leaves to do.
enum class lex_step : uint8_t {
  token_read,   // the token is complete but for its range
  token_final,  // the token is complete as it stands
  skipped,      // white space or a comment was skipped: read on in the line
  line_ended,   // the line has ended: go on at the next one
};

// The token lex_one_token fills and what it learns on the way.
struct token_scan {
  preproc_token* token;
  buffers::input_buffer* buffer;
  bool fallthrough = false;  // a fallthrough comment came before the token
  bool read_any = false;     // a character was read for the token
};

// The next slot of the current run, with its flags cleared.
preproc_token* take_token_slot(lexer_state& s) {
  if (s.current_token == s.current_run->end) {
    s.current_run = next_token_run(s.current_run);
    s.current_token = s.current_run->first;
  }
  preproc_token* token = s.current_token++;
  token->flags = 0;
  return token;
}

// TOKEN becomes the end of a deferred pragma's line.
void end_deferred_pragma(lexer_state& s, preproc_token* token) {
  token->kind = CPP_PRAGMA_EOL;
  s.in_deferred_pragma = false;
  if (!s.pragma_allows_expansion) s.prevent_expansion--;
}

// The input has ended: outside a directive and argument collection the
// end of file takes the buffer with it.
void lex_end_of_file(preproc_reader* reader, const token_scan& scan) {
  lexer_state& s = reader->lexer;
  preproc_token* token = scan.token;
  token->kind = CPP_EOF;
  if (s.in_directive == 0 && s.collecting_args == collecting_none) {
    token->flags = BOL;
    token->location = reader->line_maps->top_location;
    if (s.buffers.top != nullptr) buffers::pop_input_buffer(reader);
  } else if (!scan.read_any) {
    token->location = reader->line_maps->top_location;
  }
}

// The line is used up: the end of a deferred pragma, or the next line,
// where the token moves to the start of the base run unless tokens are
// kept.  True when the token ends here (a PRAGMA_EOL or the end of file).
bool token_ends_with_line(preproc_reader* reader, token_scan& scan) {
  lexer_state& s = reader->lexer;
  if (s.in_deferred_pragma) {
    end_deferred_pragma(s, scan.token);
    scan.token->location = reader->line_maps->top_location;
    return true;
  }
  if (!buffers::fetch_next_line(reader)) {
    lex_end_of_file(reader, scan);
    return true;
  }
  if (scan.buffer != s.buffers.top) scan.fallthrough = false;
  scan.buffer = s.buffers.top;
  if (s.keep_tokens == 0) {
    s.current_run = &s.base_run;
    scan.token = s.base_run.first;
    s.current_token = scan.token + 1;
  }
  scan.token->flags = BOL;
  if (s.collecting_args == collecting_arguments) scan.token->flags |= PREV_WHITE;
  return false;
}

// Reads the token's first character, after the line notes the position
// has reached, and gives the token the location of that character.
unsigned char read_first_char(preproc_reader* reader, token_scan& scan) {
  buffers::input_buffer* buffer = scan.buffer;
  if (notes_pending(buffer) && !reader->lexer.traditional_overlay)
    buffers::_cpp_process_line_notes(reader, false);
  const unsigned char c = *buffer->position++;
  scan.read_any = true;
  const line_map::location_t forced = reader->lexer.forced_token_location;
  scan.token->location =
      forced != 0 ? forced : column_location(reader, column_of(buffer, buffer->position));
  return c;
}

// The newline at the end of the line: in a deferred pragma the token is
// the pragma's PRAGMA_EOL.
lex_step lex_newline(preproc_reader* reader, token_scan& scan) {
  lexer_state& s = reader->lexer;
  buffers::input_buffer* buffer = scan.buffer;
  if (buffer->position < buffer->text_end ||
      (s.in_directive > 1 && !reader->options.traditional_mode))
    buffers::start_next_line(reader, 0);
  buffer->line_exhausted = 1;
  if (!s.in_deferred_pragma) return lex_step::line_ended;
  end_deferred_pragma(s, scan.token);
  scan.token->flags &= static_cast<uint16_t>(~PREV_WHITE);
  return lex_step::token_final;
}

// A preprocessing number from the character just read.
void lex_number(preproc_reader* reader, preproc_token* token) {
  lex_literals::normalization_state state{};
  lex_literals::scan_number(reader, token, &state);
  if (reader->options.normalization_warning_level < state.level && !reader->lexer.skipping)
    lex_literals::warn_normalization(reader, token, &state, false);
}

// An identifier or, with the prefixes the language has, a literal from
// BASE, the L, u, U or R just read.
lex_step lex_prefix_or_identifier(preproc_reader* reader, const token_scan& scan,
                                  const unsigned char* base) {
  if (!starts_literal(reader, base)) {
    lex_identifier_token(reader, scan.token, base, false, scan.fallthrough);
    return lex_step::token_read;
  }
  lex_literals::lex_literal(reader, scan.token, base);
  return scan.token->kind == CPP_EOF ? lex_step::token_final : lex_step::token_read;
}

// An identifier that begins with a character no other case takes ('$', a
// universal character name, an extended character), else an OTHER token
// of that character.
void lex_extended_start(preproc_reader* reader, const token_scan& scan, unsigned char* base) {
  lex_literals::normalization_state state{};
  scan.buffer->position = base;
  if (lex_literals::identifier_continues(reader, true, &state)) {
    lex_identifier_token(reader, scan.token, base, true, scan.fallthrough);
    return;
  }
  scan.buffer->position = base + 1;
  lex_other(reader, scan.token);
}

// A comment from BASE, its first '/', to the position is skipped: it may
// be a fallthrough comment and goes to the client's callback; when
// comments are saved it is the token, else white space before the token.
lex_step finish_comment(preproc_reader* reader, token_scan& scan, const unsigned char* base) {
  preproc_token* token = scan.token;
  if (fallthrough_comment_p(reader, base)) scan.fallthrough = true;
  if (reader->callbacks.on_comment != nullptr)
    reader->callbacks.on_comment(reader, token->location, base,
                                 static_cast<size_t>(scan.buffer->position - base));
  if (!reader->lexer.save_comments) {
    token->flags |= PREV_WHITE;
    return lex_step::skipped;
  }
  if (scan.fallthrough) token->flags |= PREV_FALLTHROUGH;
  save_comment(reader, token, base, base[1] == '/');
  return lex_step::token_read;
}

// '/' and what begins with it: a block or line comment, '/=' or '/'.
lex_step lex_slash(preproc_reader* reader, token_scan& scan) {
  buffers::input_buffer* buffer = scan.buffer;
  preproc_token* token = scan.token;
  const unsigned char* const base = buffer->position - 1;
  const unsigned char next = *buffer->position;
  if (next == '*') {
    if (pass_block_comment(reader))
      errors::preproc_error_with_line(reader, errors::level_error, token->location, 0,
                                      "unterminated comment");
  } else if (next == '/' && !reader->options.traditional_mode) {
    if (line_comment_is_division(reader)) {
      token->kind = CPP_DIV;
      return lex_step::token_read;
    }
    if (skip_line_comment(reader) && reader->options.warn_comment_nesting)
      errors::preproc_warning_with_line(reader, reason_comments, token->location, 0,
                                        "multi-line comment");
  } else if (next == '=') {
    buffer->position++;
    token->kind = CPP_DIV_EQ;
    return lex_step::token_read;
  } else {
    token->kind = CPP_DIV;
    return lex_step::token_read;
  }
  return finish_comment(reader, scan, base);
}

// The operator PLAIN, or ASSIGNED when '=' follows.
void lex_plain_or_assignment(buffers::input_buffer* buffer, preproc_token* token, token_kind plain,
                             token_kind assigned) {
  if (*buffer->position == '=') {
    buffer->position++;
    token->kind = assigned;
  } else {
    token->kind = plain;
  }
}

// The operator PLAIN, DOUBLED when it is repeated ("++", "&&", "||") or
// ASSIGNED when '=' follows.
void lex_doubled_or_assignment(buffers::input_buffer* buffer, preproc_token* token, unsigned char c,
                               token_kind plain, token_kind doubled, token_kind assigned) {
  token->kind = plain;
  if (*buffer->position == c) {
    buffer->position++;
    token->kind = doubled;
  } else if (*buffer->position == '=') {
    buffer->position++;
    token->kind = assigned;
  }
}

// A digraph of KIND, whose second character is at the position.
void lex_digraph(buffers::input_buffer* buffer, preproc_token* token, token_kind kind) {
  buffer->position++;
  token->flags |= DIGRAPH;
  token->kind = kind;
}

// From C, the '<' or '>' just read: the operator PLAIN, its form PLAIN_EQ
// with '=', the shift SHIFT when C is repeated, or SHIFT_EQ with '=' after
// the shift.
void lex_comparison_or_shift(buffers::input_buffer* buffer, preproc_token* token, unsigned char c,
                             token_kind plain, token_kind plain_eq, token_kind shift,
                             token_kind shift_eq) {
  token->kind = plain;
  if (*buffer->position == '=') {
    buffer->position++;
    token->kind = plain_eq;
  } else if (*buffer->position == c) {
    buffer->position++;
    token->kind = shift;
    if (*buffer->position == '=') {
      buffer->position++;
      token->kind = shift_eq;
    }
  }
}

// '<' and what begins with it: a header name where one is expected,
// '<=', in C++20 and later '<=>', '<<', '<<=', and the digraphs '<:' and
// '<%'.
void lex_less(preproc_reader* reader, buffers::input_buffer* buffer, preproc_token* token) {
  const unsigned char* const cur = buffer->position;
  const reader::reader_options& o = reader->options;
  if (reader->lexer.angled_headers) {
    lex_literals::lex_literal(reader, token, cur - 1);
    if (token->kind != CPP_LESS) return;
  }
  lex_comparison_or_shift(buffer, token, '<', CPP_LESS, CPP_LESS_EQ, CPP_LSHIFT, CPP_LSHIFT_EQ);
  if (token->kind == CPP_LESS_EQ) {
    if (*buffer->position == '>' && o.cxx_mode && o.language >= reader::cxx20_extended) {
      buffer->position++;
      token->kind = CPP_SPACESHIP;
    }
  } else if (token->kind == CPP_LESS && o.digraph_spellings) {
    if (*cur == ':') {
      // From C++11 on, <:: before anything but ':' and '>' is '<' '::'.
      if (o.cxx_mode && o.language != reader::cxx98_extended && o.language != reader::cxx98_iso &&
          cur[1] == ':' && cur[2] != ':' && cur[2] != '>')
        return;
      lex_digraph(buffer, token, CPP_OPEN_SQUARE);
    } else if (*cur == '%') {
      lex_digraph(buffer, token, CPP_OPEN_BRACE);
    }
  }
}

// '%' and what begins with it: '%=' and the digraphs '%:', '%:%:', '%>'.
void lex_percent(preproc_reader* reader, buffers::input_buffer* buffer, preproc_token* token) {
  const unsigned char* const cur = buffer->position;
  token->kind = CPP_MOD;
  if (*cur == '=') {
    buffer->position++;
    token->kind = CPP_MOD_EQ;
  } else if (reader->options.digraph_spellings) {
    if (*cur == ':') {
      lex_digraph(buffer, token, CPP_HASH);
      if (cur[1] == '%' && cur[2] == ':') {
        buffer->position += 2;
        token->kind = CPP_PASTE;
        token->val.token_number = 0;
      }
    } else if (*cur == '>') {
      lex_digraph(buffer, token, CPP_CLOSE_BRACE);
    }
  }
}

// '.' and what begins with it: a number, '...' and, in C++, '.*'.
void lex_dot(preproc_reader* reader, buffers::input_buffer* buffer, preproc_token* token) {
  const unsigned char* const cur = buffer->position;
  token->kind = CPP_DOT;
  if (is_digit(*cur)) {
    lex_number(reader, token);
  } else if (cur[0] == '.' && cur[1] == '.') {
    buffer->position += 2;
    token->kind = CPP_ELLIPSIS;
  } else if (*cur == '*' && reader->options.cxx_mode) {
    buffer->position++;
    token->kind = CPP_DOT_STAR;
  }
}

// '-' and what begins with it: '->', in C++ '->*', '--' and '-='.
void lex_minus(preproc_reader* reader, buffers::input_buffer* buffer, preproc_token* token) {
  if (*buffer->position != '>') {
    lex_doubled_or_assignment(buffer, token, '-', CPP_MINUS, CPP_MINUS_MINUS, CPP_MINUS_EQ);
    return;
  }
  buffer->position++;
  token->kind = CPP_DEREF;
  if (*buffer->position == '*' && reader->options.cxx_mode) {
    buffer->position++;
    token->kind = CPP_DEREF_STAR;
  }
}

// ':' and what begins with it: '::' where it is one token (else the ':'
// is marked as followed by another), and the digraph ':>'.
void lex_colon(preproc_reader* reader, buffers::input_buffer* buffer, preproc_token* token) {
  const unsigned char next = *buffer->position;
  token->kind = CPP_COLON;
  if (next == ':' && reader->options.scope_token) {
    buffer->position++;
    token->kind = CPP_SCOPE;
  } else if (next == ':') {
    token->flags |= COLON_SCOPE;
  } else if (next == '>' && reader->options.digraph_spellings) {
    lex_digraph(buffer, token, CPP_CLOSE_SQUARE);
  }
}

// The token that begins with C, the character just read, by the kind of
// character: white space, the end of the line, numbers, identifiers and
// literals, comments and operators.
lex_step lex_from_char(preproc_reader* reader, token_scan& scan, unsigned char c) {
  buffers::input_buffer* buffer = scan.buffer;
  preproc_token* token = scan.token;
  unsigned char* const base = buffer->position - 1;
  switch (c) {
    case ' ':
    case '\t':
    case '\f':
    case '\v':
    case '\0':
      token->flags |= PREV_WHITE;
      skip_whitespace(reader, c, token->location);
      return lex_step::skipped;

    case '\n':
      return lex_newline(reader, scan);

    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
      lex_number(reader, token);
      return lex_step::token_read;

    case 'L':
    case 'u':
    case 'U':
    case 'R':
      return lex_prefix_or_identifier(reader, scan, base);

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
      lex_identifier_token(reader, token, base, false, scan.fallthrough);
      return lex_step::token_read;

    case '\'':
    case '"':
      lex_literals::lex_literal(reader, token, base);
      return lex_step::token_read;

    case '/':
      return lex_slash(reader, scan);

    case '<':
      lex_less(reader, buffer, token);
      break;
    case '>':
      lex_comparison_or_shift(buffer, token, '>', CPP_GREATER, CPP_GREATER_EQ, CPP_RSHIFT,
                              CPP_RSHIFT_EQ);
      break;
    case '%':
      lex_percent(reader, buffer, token);
      break;
    case '.':
      lex_dot(reader, buffer, token);
      break;
    case '-':
      lex_minus(reader, buffer, token);
      break;
    case ':':
      lex_colon(reader, buffer, token);
      break;
    case '+':
      lex_doubled_or_assignment(buffer, token, '+', CPP_PLUS, CPP_PLUS_PLUS, CPP_PLUS_EQ);
      break;
    case '&':
      lex_doubled_or_assignment(buffer, token, '&', CPP_AND, CPP_AND_AND, CPP_AND_EQ);
      break;
    case '|':
      lex_doubled_or_assignment(buffer, token, '|', CPP_OR, CPP_OR_OR, CPP_OR_EQ);
      break;
    case '*':
      lex_plain_or_assignment(buffer, token, CPP_MULT, CPP_MULT_EQ);
      break;
    case '=':
      lex_plain_or_assignment(buffer, token, CPP_EQ, CPP_EQ_EQ);
      break;
    case '!':
      lex_plain_or_assignment(buffer, token, CPP_NOT, CPP_NOT_EQ);
      break;
    case '^':
      lex_plain_or_assignment(buffer, token, CPP_XOR, CPP_XOR_EQ);
      break;
    case '#':
      token->kind = *buffer->position == '#' ? (buffer->position++, CPP_PASTE) : CPP_HASH;
      token->val.token_number = 0;
      break;

    case '?':
      token->kind = CPP_QUERY;
      break;
    case '~':
      token->kind = CPP_COMPL;
      break;
    case ',':
      token->kind = CPP_COMMA;
      break;
    case '(':
      token->kind = CPP_OPEN_PAREN;
      break;
    case ')':
      token->kind = CPP_CLOSE_PAREN;
      break;
    case '[':
      token->kind = CPP_OPEN_SQUARE;
      break;
    case ']':
      token->kind = CPP_CLOSE_SQUARE;
      break;
    case '{':
      token->kind = CPP_OPEN_BRACE;
      break;
    case '}':
      token->kind = CPP_CLOSE_BRACE;
      break;
    case ';':
      token->kind = CPP_SEMICOLON;
      break;
    case '@':
      token->kind = CPP_ATSIGN;
      break;

    default:
      lex_extended_start(reader, scan, base);
      break;
  }
  return lex_step::token_read;
}

// Gives the token the range from its first to its last character.
void set_token_range(preproc_reader* reader, preproc_token* token) {
  buffers::input_buffer* buffer = reader->lexer.buffers.top;
  if (token->location < line_map::reserved_location_count || token->kind == CPP_EOF ||
      buffer == nullptr)
    return;
  if (notes_pending(buffer)) buffers::_cpp_process_line_notes(reader, false);
  line_map::location_maps* maps = reader->line_maps;
  const line_map::location_t finish = column_location(reader, column_of(buffer, buffer->position));
  if (!reader->plain_paths && !line_map::is_adhoc_location(token->location)) {
    // A token of one character keeps its bare location.
    if (finish == token->location) return;
    const line_map::location_t packed = packed_token_range(maps, token->location, finish);
    if (packed != 0) {
      maps->packed_count++;
      token->location = packed;
      return;
    }
  }
  token->location = line_map::combine_location_with_range(maps, token->location,
                                                          {token->location, finish}, nullptr, 0);
}

}  // namespace

// Takes a slot for the token; then, line by line, skips white space and
// comments up to the token's first character, reads the token that
// character begins, and gives it its range.
preproc_token* lex_one_token(preproc_reader* reader) {
  token_scan scan{take_token_slot(reader->lexer), reader->lexer.buffers.top};
  if (scan.buffer == nullptr) {
    scan.token->kind = CPP_EOF;
    scan.token->location = reader->line_maps->top_location;
    return scan.token;
  }
  for (;;) {
    if (scan.buffer->line_exhausted && token_ends_with_line(reader, scan)) return scan.token;
    lex_step step;
    do {
      step = lex_from_char(reader, scan, read_first_char(reader, scan));
    } while (step == lex_step::skipped);
    if (step == lex_step::token_final) return scan.token;
    if (step == lex_step::token_read) break;
  }
  set_token_range(reader, scan.token);
  return scan.token;
}

}  // namespace lex
