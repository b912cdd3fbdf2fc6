/*
 * Turns the characters at the top buffer's position into identifiers, numbers and literals and
 * moves the position past them. lex_literal reads the encoding prefix and hands raw strings to
 * lex_raw_string, which alone reads on over line ends; a well-formed literal of either kind
 * finishes in literal_suffix, which runs scan_identifier on what follows the closing quote.
 * Identifiers and numbers share identifier_continues for '$', UTF-8 and escapes, and record in a
 * normalization_state what warn_normalization later reports. The scanning loops rely on the
 * newline that ends each prepared line and check no length.
 */
#include "compiler/cpp/lex-literals.h"

#include <cstdlib>
#include <cstring>

#include "compiler/cpp/bidi.h"
#include "compiler/cpp/buffers.h"
#include "compiler/cpp/charset-ucn.h"
#include "compiler/cpp/errors.h"
#include "compiler/cpp/identifiers.h"
#include "compiler/cpp/internal-error.h"
#include "compiler/cpp/lexer-state.h"
#include "compiler/cpp/reader.h"
#include "compiler/cpp/spelling.h"
#include "compiler/cpp/symtab.h"
#include "core/util.h"

namespace lex_literals {
namespace {

constexpr int reason_cxx_operator_names = 15;
constexpr int reason_normalize = 16;
constexpr int reason_literal_suffix = 19;
constexpr int reason_cxx11_compat = 25;

// Plain ASCII ranges, independent of the locale. '$' and extended characters are left to
// identifier_continues, because options decide whether they are accepted.
inline bool is_idstart(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
inline bool is_idchar(unsigned char c) { return is_idstart(c) || (c >= '0' && c <= '9'); }
// Null once no buffer is left. The scanners here dereference it untested, so they need a buffer to
// be pushed.
buffers::input_buffer* top(preproc_reader* reader) { return reader->lexer.buffers.top; }

// The end of the prepared line: its newline.
const unsigned char* line_limit(const buffers::input_buffer* buffer) {
  // The last note is a sentinel that stands one past the newline.
  return buffer->line_notes[buffer->note_count - 1].where - 1;
}

// One extended identifier character at the top buffer's position (a UTF-8
// character, or with UCN the escape whose letter is just before it): steps
// over it and answers true when the identifier takes it.
bool accept_extended_char(preproc_reader* reader, bool ucn, int identifier_position,
                          normalization_state* state) {
  buffers::input_buffer* buffer = top(reader);
  const unsigned char* p = buffer->position;
  uint32_t code_point = 0;
  const bool taken =
      ucn ? charset::_cpp_valid_ucn(reader, &p, line_limit(buffer), identifier_position, state,
                                    &code_point, nullptr, nullptr)
          : charset::read_utf8_identifier_char(reader, &p, line_limit(buffer), identifier_position,
                                               state, &code_point);
  // Only the copy p was advanced, so a refused character leaves the buffer where it was.
  if (taken) buffer->position = const_cast<unsigned char*>(p);
  return taken;
}

symtab::ident_node* lookup(preproc_reader* reader, const unsigned char* text, size_t length) {
  return identifiers::lookup_identifier(reader->tables, text, static_cast<uint32_t>(length));
}

bool is_macro_at(preproc_reader* reader, const unsigned char* p) {
  if (!is_idstart(*p)) return false;
  const unsigned char* q = p;
  while (is_idchar(*q)) ++q;
  // The false argument keeps a mere peek at the following text from entering a name in the table.
  symtab::ident_header* entry =
      symtab::ident_table_lookup(reader->tables.hash_table, p, static_cast<uint32_t>(q - p), false);
  return entry != nullptr && symtab::node_is_macro(static_cast<symtab::ident_node*>(entry));
}

// Text that grows, freed by its owner.
struct growing_text {
  unsigned char* data = nullptr;
  size_t length = 0;
  size_t capacity = 0;
  void add(const unsigned char* bytes, size_t count) {
    if (length + count > capacity) {
      // Growing to double the need keeps single-byte adds cheap: adding 3 bytes to an empty text
      // gives capacity 70, and the 71st byte raises it to 206. The bytes added must not lie in
      // data itself, which the reallocation may move.
      capacity = (length + count) * 2 + 64;
      data = static_cast<unsigned char*>(Util::checked_realloc(data, capacity));
    }
    std::memcpy(data + length, bytes, count);
    length += count;
  }
  void add(const char* text) {
    add(reinterpret_cast<const unsigned char*>(text), std::strlen(text));
  }
  void add(unsigned char c) { add(&c, 1); }
  ~growing_text() { std::free(data); }
};

// Relies on the order of the token kinds: the character kinds and the string kinds must each be
// contiguous, with their user-defined counterparts in the same order 14 and 13 places further on.
// Other kinds come back unchanged.
int userdef_kind(int kind) {
  if (kind >= lex::CPP_CHAR && kind <= lex::CPP_UTF8CHAR) return kind + 14;
  if (kind >= lex::CPP_STRING && kind <= lex::CPP_UTF8STRING) return kind + 13;
  return kind;
}

// The user-defined suffix or the spacing warnings after a literal that
// ends just before CUR: the end of the token.
const unsigned char* literal_suffix(preproc_reader* reader, preproc_token* token,
                                    const unsigned char* cur, int* kind) {
  const reader::reader_options& o = reader->options;
  lex::lexer_state& s = reader->lexer;
  buffers::input_buffer* buffer = top(reader);
  if (o.user_literal_suffixes) {
    normalization_state state{};
    symtab::ident_node* spelling = nullptr;
    symtab::ident_node* node = nullptr;
    // scan_identifier works at the buffer's position, so the position is moved to the suffix for
    // the scan and put back after it. The caller advances the buffer by the end returned.
    unsigned char* saved = buffer->position;
    buffer->position = const_cast<unsigned char*>(cur);
    if (is_idstart(*cur)) {
      // For an ordinary first character scan_identifier expects the position one past it. In the
      // other branch identifier_continues has already stepped over the extended character.
      buffer->position++;
      node = scan_identifier(reader, cur, false, &state, &spelling);
    } else if (identifier_continues(reader, true, &state)) {
      node = scan_identifier(reader, cur, true, &state, &spelling);
    }
    const unsigned char* end = buffer->position;
    buffer->position = saved;
    if (node == nullptr) return cur;
    // A single leading underscore makes a suffix even of a macro's name, as in "x"_s. Any other
    // macro name stays a token of its own, so that PRId64 straight after "%" still expands; a name
    // that is no macro is taken as the suffix.
    if ((cur[0] == '_' && cur[1] != '_') || !symtab::node_is_macro(node)) {
      *kind = userdef_kind(*kind);
      if (o.normalization_warning_level < state.level && !s.skipping) {
        // The suffix alone is what the message names.
        preproc_token suffix{};
        suffix.kind = lex::CPP_NAME;
        suffix.location = token->location;
        suffix.val.ident.node = node;
        suffix.val.ident.spelling = spelling;
        warn_normalization(reader, &suffix, &state, true);
      }
      return end;
    }
    if (o.warn_literal_suffix_spacing && !s.skipping)
      errors::preproc_warning_with_line(
          reader, reason_literal_suffix, token->location, 0,
          "invalid suffix on literal; C++11 requires a space between literal and string macro");
    return cur;
  }
  if (o.warn_cxx11_compat && !s.skipping && is_macro_at(reader, cur))
    errors::preproc_warning_with_line(reader, reason_cxx11_compat, token->location, 0,
                                      "C++11 requires a space between string literal and macro");
  return cur;
}

// The token needs its own copy, because the text may belong to a growing_text that is freed when
// the caller returns.
void set_text(preproc_reader* reader, preproc_token* token, const unsigned char* text,
              size_t length) {
  token->val.str.text = buffers::copy_to_spelling_pool(reader, text, length);
  token->val.str.length = static_cast<uint32_t>(length);
}

// The double quote passes, as C++ allows it in a delimiter: R"a"b(x)a"b" is one literal whose
// delimiter is a"b.
bool allowed_in_delimiter(unsigned char c) {
  if (c <= ' ' || c >= 0x7F) return false;
  return c != '(' && c != ')' && c != '\\' && c != '$' && c != '@' && c != '`';
}

// A raw literal whose opening double quote is at QUOTE.
void lex_raw_string(preproc_reader* reader, preproc_token* token, const unsigned char* base,
                    unsigned char* quote, int kind) {
  lex::lexer_state& s = reader->lexer;
  const reader::reader_options& o = reader->options;
  buffers::input_buffer* buffer = top(reader);
  const bool bidi = bidi::warnings_enabled(reader);
  const bool checks = bidi || o.invalid_utf8_warning != 0;
  const line_map::location_t start = token->location;
  // The spelling is rebuilt here instead of being taken from the buffer, because line preparation
  // has altered the buffer and the literal may span several lines. It starts with the prefix and
  // the opening quote.
  growing_text out;
  out.add(base, static_cast<size_t>(quote + 1 - base));
  unsigned char* pos = quote + 1;
  // After a bad delimiter the failed phase reads on to the next double quote, so that the rest of
  // the literal is not lexed as ordinary tokens. The kind is CPP_OTHER by then.
  enum { delimiter, body, failed } phase = delimiter;
  unsigned char delim[16];
  unsigned delim_length = 0;
  int matched = -1;  // characters of ")delimiter" matched
  bool skip_backslash = false;
  // Notes before pos belong to the prefix. Passing them here lets the loop below compare just the
  // next note with pos.
  uint32_t ni = buffer->next_note;
  while (ni < buffer->note_count && buffer->line_notes[ni].where < pos) ++ni;
  for (;;) {
    bool skip_output = false;
    // Undo in the text what line preparation changed here.
    for (; ni < buffer->note_count; ++ni) {
      buffers::line_note* note = &buffer->line_notes[ni];
      if (note->where != pos || note->kind == buffers::note_sentinel) break;
      if (note->kind == buffers::note_backslash_newline ||
          note->kind == buffers::note_backslash_space_newline) {
        // Line preparation removed the splice and a raw literal gets it back: ab, backslash,
        // newline, cd lies in the buffer as abcd with a note at the c. Space between backslash and
        // newline comes back as one space.
        if (!skip_backslash) out.add('\\');
        skip_backslash = false;
        if (note->kind == buffers::note_backslash_space_newline) out.add(' ');
        out.add('\n');
      } else if (note->kind == buffers::note_consumed) {
      } else if (note->kind < 256 && reader::trigraph_map[note->kind] != 0) {
        // With replacement on, the buffer holds the replacement character, so the original three
        // are restored. With it off the buffer still holds them and nothing is added.
        if (o.trigraph_replacement) {
          out.add("??");
          out.add(static_cast<unsigned char>(note->kind));
          const buffers::line_note* next = note + 1;
          if (note->kind == '/' && ni + 1 < buffer->note_count && next->where == pos) {
            CPP_CHECK(next->kind == buffers::note_backslash_newline ||
                          next->kind == buffers::note_backslash_space_newline,
                      "lex_raw_string");
            skip_backslash = true;
          } else {
            // The character at pos replaces the three just added, so adding it as well would spell
            // it twice.
            skip_output = true;
          }
        }
        note->kind = buffers::note_consumed;
      } else {
        CPP_FAIL("lex_raw_string");
      }
    }
    const unsigned char c = *pos;
    if (c == '\n') {
      if (phase == delimiter) {
        errors::preproc_error_with_line(reader, errors::level_error, start,
                                        static_cast<unsigned>(pos - buffer->line_start + 1),
                                        "invalid new-line in raw string delimiter");
        kind = lex::CPP_OTHER;
        phase = failed;
      }
      // A directive ends with its line, and while macro arguments are collected the literal may
      // not run off the end of the buffer. In both cases the text read so far becomes a CPP_OTHER
      // token and the newline stays unread.
      if (s.in_directive != 0 || (s.collecting_args != lex::collecting_none &&
                                  buffer->next_line_start >= buffer->text_end)) {
        errors::preproc_error_at(reader, errors::level_error, start, "unterminated raw string");
        buffer->position = pos;
        bidi::reset(reader->lexer.bidi_contexts);
        token->kind = lex::CPP_OTHER;
        set_text(reader, token, out.data, out.length);
        return;
      }
      out.add('\n');
      buffer->position = pos;
      // Notes belong to one prepared line, so those of the finished line are dealt with before the
      // next line is fetched.
      buffers::_cpp_process_line_notes(reader, false);
      if (buffer->next_line_start < buffer->text_end) buffers::start_next_line(reader, 0);
      buffer->line_exhausted = 1;
      if (!buffers::fetch_next_line(reader)) {
        // With no line left the collected text is dropped: the caller receives an end-of-file
        // token, and the ended buffer is popped here.
        token->kind = lex::CPP_EOF;
        token->flags = lex::BOL;
        token->location = reader->line_maps->top_location;
        bidi::reset(reader->lexer.bidi_contexts);
        errors::preproc_error_at(reader, errors::level_error, start, "unterminated raw string");
        buffers::pop_input_buffer(reader);
        return;
      }
      // The position and the notes now describe a new line, so the values held from the old one
      // are read again.
      buffer = top(reader);
      pos = buffer->position;
      ni = buffer->next_note;
      continue;
    }
    if (!skip_output) out.add(c);
    ++pos;
    if (c >= 0x80 && checks) {
      const unsigned char* next = bidi::check_extended_char(reader, pos - 1, bidi);
      // Stops at the next note, because the note loop acts only on a note exactly at pos and would
      // stall at one that had been passed.
      if (ni < buffer->note_count && next > buffer->line_notes[ni].where)
        next = buffer->line_notes[ni].where;
      if (next > pos) {
        out.add(pos, static_cast<size_t>(next - pos));
        pos = const_cast<unsigned char*>(next);
      }
      continue;
    }
    if (phase == delimiter) {
      // The '(' is tested first, so a delimiter of exactly 16 characters is accepted. A
      // seventeenth character fails before it could be written past the end of delim.
      if (c == '(') {
        phase = body;
      } else if (delim_length == 16 || !allowed_in_delimiter(c)) {
        const unsigned column = static_cast<unsigned>(pos - 1 - buffer->line_start + 1);
        if (delim_length == 16)
          errors::preproc_error_with_line(reader, errors::level_error, start, column,
                                          "raw string delimiter longer than 16 characters");
        else
          errors::preproc_error_with_line(reader, errors::level_error, start, column,
                                          "invalid character '%c' in raw string delimiter", c);
        kind = lex::CPP_OTHER;
        phase = failed;
        // A quote reaches this point only as the seventeenth character, since it is otherwise
        // allowed in a delimiter. It then closes the failed literal at once.
        if (c == '"') break;
      } else {
        delim[delim_length++] = c;
      }
    } else if (phase == body) {
      // With the delimiter ab, the text )a)ab" takes matched through 0, 1, 0, 1, 2 and then
      // closes. Restarting at a ')' is enough, as no delimiter contains one.
      if (matched >= 0 && static_cast<unsigned>(matched) < delim_length && c == delim[matched]) {
        ++matched;
      } else if (matched >= 0 && static_cast<unsigned>(matched) == delim_length && c == '"') {
        break;
      } else {
        matched = c == ')' ? 0 : -1;
      }
    } else if (c == '"') {
      break;
    }
  }
  if (bidi) bidi::bidi_on_close(reader, pos - 1);
  const unsigned char* end = pos;
  // The suffix belongs to the same token, so its characters join the text: R"(x)"_s keeps its _s.
  // A failed literal takes none.
  if (kind != lex::CPP_OTHER) {
    end = literal_suffix(reader, token, pos, &kind);
    out.add(pos, static_cast<size_t>(end - pos));
  }
  buffer->position = const_cast<unsigned char*>(end);
  token->kind = static_cast<uint8_t>(kind);
  set_text(reader, token, out.data, out.length);
}

}  // namespace

// FIRST tells whether the character would begin the name, which the character checks receive as 1,
// or as 2 further on. On true the position is past the character; on false it is unchanged.
bool identifier_continues(preproc_reader* reader, bool first, normalization_state* state) {
  buffers::input_buffer* buffer = top(reader);
  reader::reader_options& o = reader->options;
  unsigned char* p = buffer->position;
  if (*p == '$') {
    if (!o.dollars_in_identifiers) return false;
    buffer->position++;
    if (o.warn_dollar_identifiers && !reader->lexer.skipping) {
      // Clearing the option limits this to one warning per reader.
      o.warn_dollar_identifiers = false;
      errors::preproc_pedantic_warning(reader, 0, "'$' in identifier or number");
    }
    state->previous = '$';
    state->previous_class = 0;
    return true;
  }
  // This option governs UTF-8 characters and escapes alike.
  if (!o.ucn_in_identifiers) return false;
  const bool bidi = bidi::warnings_enabled(reader);
  // A character the identifier does not take is no control of it: it is
  // checked once taken, so that it is not checked again as what follows.
  if (*p >= 0xC0) {
    if (!accept_extended_char(reader, false, first ? 1 : 2, state)) return false;
    // Directional controls such as U+202E, which is E2 80 AE in UTF-8, start with this byte. The
    // pointer p still stands on it, although the buffer's position has moved on.
    if (bidi && *p == 0xE2) {
      line_map::location_t location = 0;
      const bidi::control_kind kind = bidi::bidi_kind_of_utf8(reader, p, &location);
      if (kind != bidi::control_kind::none) bidi::bidi_on_char(reader, kind, false, location);
    }
    return true;
  }
  if (*p == '\\' && (p[1] == 'N' || p[1] == 'U' || p[1] == 'u')) {
    // accept_extended_char wants the position just after the escape's letter. If the escape is
    // refused the two steps are taken back, so that the backslash is still there for the caller.
    buffer->position += 2;
    if (accept_extended_char(reader, true, first ? 1 : 2, state)) {
      if (bidi) bidi::check_escape(reader, p);
      return true;
    }
    buffer->position -= 2;
  }
  return false;
}

// BASE is the first byte of the name, and the position must already be past its first character.
// The result and *SPELLING are the same node on the short path; on the long one *SPELLING is the
// node of the bytes as written, and the result comes from intern_ucn_identifier.
symtab::ident_node* scan_identifier(preproc_reader* reader, const unsigned char* base,
                                    bool starts_extended, normalization_state* state,
                                    symtab::ident_node** spelling) {
  buffers::input_buffer* buffer = top(reader);
  if (!starts_extended) {
    const unsigned char* cur = buffer->position;
    // Hashing during the scan saves a second pass over the name. The steps and the final mix must
    // agree with the table's own hash, or one name could be entered twice.
    uint32_t hash = symtab::hash_step(0, *base);
    while (is_idchar(*cur)) hash = symtab::hash_step(hash, *cur++);
    const uint32_t length = static_cast<uint32_t>(cur - base);
    buffer->position = const_cast<unsigned char*>(cur);
    state->previous = cur[-1];
    state->previous_class = 0;
    // Only '$', a backslash or a byte of a multi-byte character can
    // continue the identifier; anything else ends it without the check.
    const unsigned char next = *cur;
    const bool may_continue = next == '$' || next == '\\' || next >= 0xC0 || reader->plain_paths;
    if (!may_continue || !identifier_continues(reader, false, state)) {
      symtab::ident_node* node =
          static_cast<symtab::ident_node*>(symtab::ident_table_lookup_with_hash(
              reader->tables.hash_table, base, length, symtab::hash_finish(hash, length), true));
      *spelling = node;
      return node;
    }
  }
  // The position is past an extended character here. Runs of plain characters and single extended
  // ones alternate until neither fits, and the hash begun above is abandoned.
  for (;;) {
    while (is_idchar(*buffer->position)) {
      state->previous = *buffer->position++;
      state->previous_class = 0;
    }
    if (!identifier_continues(reader, false, state)) break;
  }
  if (bidi::warnings_enabled(reader)) bidi::bidi_on_close(reader, buffer->position);
  const size_t length = static_cast<size_t>(buffer->position - base);
  *spelling = lookup(reader, base, length);
  return charset::intern_ucn_identifier(reader, base, static_cast<uint32_t>(length));
}

void scan_number(preproc_reader* reader, preproc_token* token, normalization_state* state) {
  buffers::input_buffer* buffer = top(reader);
  const reader::reader_options& o = reader->options;
  const bool separators = o.digit_separator_quotes;
  // The caller has already consumed the first character, which also makes cur[-1] readable on the
  // first step.
  const unsigned char* base = buffer->position - 1;
  for (;;) {
    const unsigned char* cur = buffer->position;
    const unsigned char* adjacent = nullptr;
    for (;;) {
      const unsigned char c = *cur;
      const unsigned char before = cur[-1];
      bool accept = false;
      if (is_idchar(c)) {
        accept = true;
      } else if (c == '.') {
        accept = !(separators && before == '\'');
      } else if (c == '\'') {
        accept = separators;
      } else if ((c == '+' || c == '-') &&
                 (before == 'e' || before == 'E' ||
                  (o.extended_pp_numbers && (before == 'p' || before == 'P')))) {
        // A sign belongs to the number only straight after an exponent letter, so 1e+5 and 0xe+1
        // are each one number. A letter that follows a separator does not count: 1'e+5 ends after
        // 1'e. The comparison with base keeps cur[-2] inside the token.
        accept = !(separators && cur - 1 > base && cur[-2] == '\'');
      }
      if (!accept) break;
      if (separators && c == '\'' && before == '\'' && adjacent == nullptr) adjacent = cur;
      state->previous = c;
      state->previous_class = 0;
      ++cur;
    }
    // A quote at the end separates no digits, so it is given back and may open a character
    // literal.
    if (separators)
      while (cur[-1] == '\'') --cur;
    // Only a doubled quote that stays in the number is an error: 1''2 is reported, while 1'' has
    // just been cut back to 1.
    if (adjacent != nullptr && adjacent < cur)
      errors::preproc_error(reader, errors::level_error, "adjacent digit separators");
    buffer->position = const_cast<unsigned char*>(cur);
    if (!identifier_continues(reader, false, state)) break;
  }
  token->kind = lex::CPP_NUMBER;
  set_text(reader, token, base, static_cast<size_t>(buffer->position - base));
}

void lex_literal(preproc_reader* reader, preproc_token* token, const unsigned char* base) {
  buffers::input_buffer* buffer = top(reader);
  lex::lexer_state& s = reader->lexer;
  const reader::reader_options& o = reader->options;
  unsigned char* cur = const_cast<unsigned char*>(base);
  unsigned char terminator = *cur++;
  int string_kind = lex::CPP_STRING;
  int char_kind = lex::CPP_CHAR;
  // For u8R"(x)" the u and the 8 select the UTF-8 kinds, then R is read as the terminator. That
  // leaves cur on the opening quote, where lex_raw_string expects it.
  if (terminator == 'L' || terminator == 'U' || terminator == 'u') {
    if (terminator == 'L') {
      string_kind = lex::CPP_WSTRING;
      char_kind = lex::CPP_WCHAR;
    } else if (terminator == 'U') {
      string_kind = lex::CPP_STRING32;
      char_kind = lex::CPP_CHAR32;
    } else if (*cur == '8') {
      ++cur;
      string_kind = lex::CPP_UTF8STRING;
      char_kind = lex::CPP_UTF8CHAR;
    } else {
      string_kind = lex::CPP_STRING16;
      char_kind = lex::CPP_CHAR16;
    }
    terminator = *cur++;
  }
  if (terminator == 'R') {
    lex_raw_string(reader, token, base, cur, string_kind);
    return;
  }
  int kind;
  if (terminator == '"') {
    kind = string_kind;
  } else if (terminator == '\'') {
    kind = char_kind;
  } else {
    // Whatever is not a quote is taken for the '<' of a header name, so the caller must have
    // checked that a quote follows a prefix.
    kind = lex::CPP_HEADER_NAME;
    terminator = '>';
  }
  const bool bidi = bidi::warnings_enabled(reader);
  const bool checks = bidi || o.invalid_utf8_warning != 0;
  bool saw_nul = false;
  for (;;) {
    const unsigned char c = *cur++;
    // The character after a backslash is skipped, so that an escaped quote does not end the
    // literal. A newline is not, or the scan would run out of the prepared line. With
    // angled_headers set a backslash is an ordinary character.
    if (c == '\\' && !s.angled_headers && *cur != '\n') {
      if (bidi && (*cur == 'u' || *cur == 'U' || (*cur == 'N' && cur[1] == '{')))
        bidi::check_escape(reader, cur - 1);
      ++cur;
    } else if (c == terminator) {
      if (bidi) bidi::bidi_on_close(reader, cur - 1);
      break;
    } else if (c == '\n') {
      --cur;
      // Without a '>' on the line this was a less-than sign. Neither the text nor the buffer's
      // position is set, so lexing resumes where the caller had left that position.
      if (terminator == '>') {
        token->kind = lex::CPP_LESS;
        return;
      }
      // An unclosed quote takes the rest of the line as its text, with the newline left unread.
      kind = lex::CPP_OTHER;
      if (bidi) bidi::reset(reader->lexer.bidi_contexts);
      break;
    } else if (c == '\0') {
      // Only noted here, so that several nulls in one literal give a single warning.
      saw_nul = true;
    } else if (c >= 0x80 && checks) {
      cur = const_cast<unsigned char*>(bidi::check_extended_char(reader, cur - 1, bidi));
    }
  }
  if (saw_nul && !s.skipping)
    errors::preproc_warning(reader, 0, "null character(s) preserved in literal");
  // Lone apostrophes are common in assembler text, so an unclosed quote passes there without a
  // warning.
  if (kind == lex::CPP_OTHER && o.language != reader::assembler)
    errors::preproc_pedantic_warning(reader, 0, "missing terminating %c character",
                                     static_cast<int>(terminator));
  if (kind != lex::CPP_OTHER)
    cur = const_cast<unsigned char*>(literal_suffix(reader, token, cur, &kind));
  buffer->position = cur;
  token->kind = static_cast<uint8_t>(kind);
  set_text(reader, token, base, static_cast<size_t>(cur - base));
}

// TEXT must end in a byte that is no identifier character, such as a null, since no length is
// passed. A '$' or an extended character ends the name too.
symtab::ident_node* lex_identifier_from_text(preproc_reader* reader, const unsigned char* text) {
  const unsigned char* end = text;
  while (is_idchar(*end)) ++end;
  symtab::ident_node* node = lookup(reader, text, static_cast<size_t>(end - text));
  identifier_diagnostics(reader, node);
  return node;
}

void identifier_diagnostics(preproc_reader* reader, symtab::ident_node* node) {
  // One flag test spares ordinary identifiers all the work below. A node therefore needs
  // NODE_DIAGNOSTIC in addition to the flag of its particular message.
  if (!(node->flags & symtab::NODE_DIAGNOSTIC) || reader->lexer.skipping) return;
  const lex::lexer_state& s = reader->lexer;
  const reader::reader_options& o = reader->options;
  const identifiers::identifier_tables& t = reader->tables;
  if ((node->flags & symtab::NODE_POISONED) && !s.poisoned_ok) {
    errors::preproc_error(reader, errors::level_error, "attempt to use poisoned \"%s\"",
                          node->spelling);
    const uint32_t at = identifiers::poisoned_at(reader->tables, node);
    // Location 0 means that no place was recorded, and the error then stands without a note.
    if (at != 0) errors::preproc_error_at(reader, errors::level_note, at, "poisoned here");
  }
  if (node == t.n_va_args && !s.va_args_ok) {
    errors::preproc_pedantic_warning(
        reader, 0,
        o.cxx_mode ? "__VA_ARGS__ can only appear in the expansion of a C++11 variadic macro"
                   : "__VA_ARGS__ can only appear in the expansion of a C99 variadic macro");
  }
  if (node == t.n_va_opt) {
    const buffers::input_buffer* buffer = s.buffers.top;
    // That the operator is unavailable is reported instead of its misplacement, not along with it.
    // A system header is spared the first message, but a misplaced use there still gets the
    // second.
    if (o.pedantic_warnings && !o.va_opt_support &&
        (buffer == nullptr || buffer->system_level == 0))
      errors::preproc_pedantic_warning(reader, 0,
                                       o.cxx_mode ? "__VA_OPT__ is not available until C++20"
                                                  : "__VA_OPT__ is not available until C23");
    else if (!s.va_args_ok)
      errors::preproc_pedantic_warning(
          reader, 0, "__VA_OPT__ can only appear in the expansion of a C++20 variadic macro");
  }
  if (node->flags & symtab::NODE_WARN_OPERATOR)
    errors::preproc_warning(reader, reason_cxx_operator_names,
                            "identifier \"%s\" is a special operator name in C++", node->spelling);
}

// Warns whatever the level is, so callers first compare it with normalization_warning_level, as
// literal_suffix does.
void warn_normalization(preproc_reader* reader, const preproc_token* token,
                        const normalization_state* state, bool identifier) {
  line_map::location_maps* maps = reader->line_maps;
  buffers::input_buffer* buffer = top(reader);
  line_map::location_t where = token->location;
  // A range up to the buffer's position is given only when the token has a place in the source and
  // the next line note lies beyond that position. Otherwise the token's single location is used.
  if (where >= line_map::reserved_location_count && token->kind != lex::CPP_EOF &&
      buffer->line_notes[buffer->next_note].where > buffer->position) {
    const line_map::location_t finish = line_map::location_for_column(
        maps, static_cast<uint32_t>(buffer->position - buffer->line_start));
    where = line_map::combine_location_with_range(maps, where, {where, finish}, nullptr, 0);
  }
  // The token as text, identifiers with their extended characters as UCNs.
  unsigned char* text =
      static_cast<unsigned char*>(Util::checked_malloc(spelling::token_spelling_bound(token) + 8));
  const size_t length =
      token->kind == lex::CPP_EOF
          ? 0
          : static_cast<size_t>(spelling::spell_token(reader, token, text, false) - text);
  // Level 1 is reported against NFKC and other levels against NFC. The text is printed by its
  // length, so it needs no terminator.
  if (state->level == 1)
    errors::preproc_warning_with_line(reader, reason_normalize, where, 0, "`%.*s' is not in NFKC",
                                      static_cast<int>(length), text);
  else if (identifier && reader->options.xid_ucn_ranges)
    errors::preproc_pedantic_warning_with_line(
        reader, reason_normalize, where, 0, "`%.*s' is not in NFC", static_cast<int>(length), text);
  else
    errors::preproc_warning_with_line(reader, reason_normalize, where, 0, "`%.*s' is not in NFC",
                                      static_cast<int>(length), text);
  std::free(text);
}

}  // namespace lex_literals
