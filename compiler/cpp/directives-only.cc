#include "compiler/cpp/directives-only.h"

#include <algorithm>

#include "compiler/cpp/buffers.h"
#include "compiler/cpp/directive-core.h"
#include "compiler/cpp/errors.h"
#include "compiler/cpp/internal-error.h"
#include "compiler/cpp/lexer-state.h"
#include "compiler/cpp/macro-expand.h"
#include "compiler/cpp/reader.h"
#include "compiler/cpp/token-stream.h"

namespace directives_only {

bool reuse_number_readings = true;

namespace {

inline bool is_hspace(unsigned char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }
inline bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool is_letter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

// What one pass over the top buffer keeps.
struct scan {
  preproc_reader* reader;
  void* data;
  directives_only_callback callback;
  buffers::input_buffer* buffer;
  unsigned char* end;      // the buffer's text_end
  unsigned char* pending;  // the first byte not yet passed
  unsigned char* line_start;
  uint32_t lines;      // lines started in this pass
  bool at_line_start;  // only white space, splices and comments so far
  // The last quote read back from as a possible digit separator, and
  // whether the run before it begins a number: a later reading back that
  // reaches it stops there, so that each run is read once.
  const unsigned char* last_quote = nullptr;
  bool last_quote_number = false;
  // Just after the last literal: no run read back reaches into it.
  const unsigned char* after_literal = nullptr;
};

bool skipping(const scan& s) { return s.reader->lexer.skipping; }

bool is_idchar(const scan& s, unsigned char c) {
  return is_letter(c) || is_digit(c) || c == '_' || c >= 0x80 ||
         (c == '$' && s.reader->options.dollars_in_identifiers);
}

// The length of the backslash-newline at P (the newline a line feed, a
// carriage return, or both), or 0.  The sentinel at the text's end is no
// newline of the text.
size_t splice_length(const scan& s, const unsigned char* p) {
  if (p >= s.end || *p != '\\' || p + 1 >= s.end) return 0;
  if (p[1] == '\n') return 2;
  if (p[1] != '\r') return 0;
  return p + 2 < s.end && p[2] == '\n' ? 3 : 2;
}

// P moved over any backslash-newlines, without counting them.
const unsigned char* after_splices(const scan& s, const unsigned char* p) {
  for (size_t n; (n = splice_length(s, p)) != 0;) p += n;
  return p;
}

// The character before P, stepping back over backslash-newlines; null at
// the start of the text.
const unsigned char* before(const scan& s, const unsigned char* p) {
  const unsigned char* start = s.buffer->text_start;
  for (;;) {
    if (p <= start) return nullptr;
    const unsigned char* q = p - 1;
    if (*q == '\n' && q > start && q[-1] == '\r') --q;
    if ((*q == '\n' || *q == '\r') && q > start && q[-1] == '\\') {
      p = q - 1;
      continue;
    }
    return p - 1;
  }
}

// The start of the run of preprocessing-number characters that ends at
// LAST: identifier characters, periods, digit separators, and signs
// directly after an exponent letter.  The reading stops early at STOP, and
// at the end of the last literal.
const unsigned char* number_run_start(const scan& s, const unsigned char* last,
                                      const unsigned char* stop = nullptr) {
  const unsigned char* start = last;
  for (const unsigned char* p = last; p != nullptr && p >= s.after_literal && start != stop;) {
    const unsigned char c = *p;
    if (c == '+' || c == '-') {
      const unsigned char* e = before(s, p);
      if (e == nullptr || ((*e | 0x20) != 'e' && (*e | 0x20) != 'p')) break;
    } else if (!is_idchar(s, c) && c != '.' && c != '\'') {
      break;
    }
    start = p;
    p = before(s, p);
  }
  return start;
}

bool starts_number(const scan& s, const unsigned char* p) {
  return is_digit(*p) || (*p == '.' && is_digit(*after_splices(s, p + 1)));
}

// Whether the run of number characters that ends at LAST begins a number.
bool run_is_number(scan& s, const unsigned char* last) {
  if (!reuse_number_readings) return starts_number(s, number_run_start(s, last));
  const unsigned char* run = number_run_start(s, last, s.last_quote);
  return run == s.last_quote ? s.last_quote_number : starts_number(s, run);
}

// Whether the quote at P separates digits of a number.
bool is_digit_separator(scan& s, const unsigned char* p) {
  if (!s.reader->options.digit_separator_quotes) return false;
  const unsigned char* next = after_splices(s, p + 1);
  if (next >= s.end || !is_idchar(s, *next)) return false;
  const unsigned char* last = before(s, p);
  if (last == nullptr) return false;
  if (!is_idchar(s, *last) && *last != '.' && *last != '\'' && *last != '+' && *last != '-')
    return false;
  const bool number = run_is_number(s, last);
  s.last_quote = p;
  s.last_quote_number = number;
  return number;
}

// Where the raw literal whose double quote is at P starts: R directly
// before it, with an encoding prefix or none, that is no tail of a longer
// identifier or number; null when the quote opens no raw literal.
const unsigned char* raw_literal_start(scan& s, const unsigned char* p) {
  if (!s.reader->options.raw_string_prefixes) return nullptr;
  const unsigned char* r = before(s, p);
  if (r == nullptr || *r != 'R') return nullptr;
  const unsigned char* prefix = r;
  const unsigned char* q = before(s, r);
  if (q != nullptr && (*q == 'L' || *q == 'U' || *q == 'u')) {
    prefix = q;
  } else if (q != nullptr && *q == '8') {
    const unsigned char* u = before(s, q);
    if (u != nullptr && *u == 'u') prefix = u;
  }
  const unsigned char* ahead = before(s, prefix);
  if (ahead != nullptr && is_idchar(s, *ahead)) return nullptr;
  if (ahead != nullptr && run_is_number(s, ahead)) return nullptr;
  return prefix;
}

void pass(scan& s, const unsigned char* from, size_t length) {
  if (length == 0 || skipping(s)) return;
  s.callback(s.reader, pass_text, s.data, s.lines, from, length);
}

// A newline ended just before P: the line table and the count move on.
void new_line(scan& s, unsigned char* p) {
  buffers::start_next_line(s.reader, 0);
  ++s.lines;
  s.line_start = p;
}

// Steps over the newline at P (a carriage return with a line feed after it
// is one), counting it.
unsigned char* newline(scan& s, unsigned char* p) {
  if (*p++ == '\r' && p < s.end && *p == '\n') ++p;
  new_line(s, p);
  return p;
}

// Steps over the backslash-newlines at P, counting each.
unsigned char* skip_splices(scan& s, unsigned char* p) {
  for (size_t n; (n = splice_length(s, p)) != 0;) {
    p += n;
    new_line(s, p);
  }
  return p;
}

// Where a construct starts, for its messages.
struct start_point {
  line_map::location_t line;
  unsigned column;
};

start_point here(const scan& s, const unsigned char* p) {
  return {s.reader->line_maps->top_line_location, static_cast<unsigned>(p - s.line_start + 1)};
}

void error_at(scan& s, start_point at, const char* message) {
  errors::preproc_error_with_line(s.reader, errors::level_error, at.line, at.column, message);
}

// The comment that starts AT and whose second character is at P; the
// character after it.
unsigned char* skip_comment(scan& s, start_point at, unsigned char* p) {
  if (*p++ == '/') {
    while (p < s.end) {
      if (splice_length(s, p) != 0) {
        p = skip_splices(s, p);
      } else if (*p == '\n' || *p == '\r') {
        s.at_line_start = true;
        return newline(s, p);
      } else {
        ++p;
      }
    }
    return p;
  }
  bool star = false;
  while (p < s.end) {
    if (splice_length(s, p) != 0) {
      p = skip_splices(s, p);
    } else if (*p == '\n' || *p == '\r') {
      star = false;
      p = newline(s, p);
    } else {
      const unsigned char c = *p++;
      if (star && c == '/') return p;
      star = c == '*';
    }
  }
  error_at(s, at, "unterminated comment");
  return p;
}

// The ordinary literal whose QUOTE opened at P - 1; the character after it.
unsigned char* skip_ordinary_literal(scan& s, start_point at, unsigned char quote,
                                     unsigned char* p) {
  while (p < s.end) {
    const unsigned char c = *p;
    if (c == quote) return p + 1;
    if (c == '\\') {
      if (++p == s.end) break;
      if (*p == '\n' || *p == '\r')
        p = newline(s, p);
      else
        ++p;
    } else if (c == '\n' || c == '\r') {
      p = newline(s, p);
    } else {
      ++p;
    }
  }
  error_at(s, at, "unterminated literal");
  return p;
}

bool in_delimiter(unsigned char c) {
  return c != ')' && c != ' ' && c != '\\' && c != '\t' && c != '\v' && c != '\f' && c != '\n';
}

// The raw literal whose double quote is at QUOTE; the character after it.
unsigned char* skip_raw_literal(scan& s, start_point at, unsigned char* quote) {
  constexpr size_t longest = 16;
  unsigned char* delimiter = quote + 1;
  unsigned char* p = delimiter;
  for (;;) {
    if (p == s.end) {
      error_at(s, at, "unterminated literal");
      return p;
    }
    if (*p == '(') break;
    if (static_cast<size_t>(p - delimiter) == longest) {
      errors::preproc_error_with_line(s.reader, errors::level_error, at.line, at.column,
                                      "raw string delimiter longer than %d characters",
                                      static_cast<int>(longest));
      return skip_ordinary_literal(s, at, '"', delimiter);
    }
    if (!in_delimiter(*p)) {
      errors::preproc_error_with_line(s.reader, errors::level_error, at.line, at.column,
                                      "invalid character '%c' in raw string delimiter",
                                      static_cast<int>(*p));
      return skip_ordinary_literal(s, at, '"', delimiter);
    }
    ++p;
  }
  const size_t length = static_cast<size_t>(p - delimiter);
  ++p;
  while (p < s.end) {
    const unsigned char c = *p;
    if (c == '\n' || c == '\r') {
      p = newline(s, p);
      continue;
    }
    ++p;
    if (c == ')' && static_cast<size_t>(s.end - p) > length &&
        std::equal(delimiter, delimiter + length, p) && p[length] == '"')
      return p + length + 1;
  }
  error_at(s, at, "unterminated literal");
  return p;
}

// P matches WORD, backslash-newlines allowed inside, and no identifier
// character follows: the character after the word, else null.
const unsigned char* match_word(const scan& s, const unsigned char* p, const char* word) {
  for (; *word != '\0'; ++word) {
    p = after_splices(s, p);
    if (p >= s.end || *p != static_cast<unsigned char>(*word)) return nullptr;
    ++p;
  }
  const unsigned char* next = after_splices(s, p);
  if (next < s.end && is_idchar(s, *next)) return nullptr;
  return p;
}

const unsigned char* skip_hspace(const unsigned char* p) {
  while (is_hspace(*p)) ++p;
  return p;
}

// Whether the letter at P begins a literal rather than a name.
bool begins_literal(const scan& s, const unsigned char* p) {
  auto quote = [](unsigned char c) { return c == '"' || c == '\''; };
  const bool raw = s.reader->options.raw_string_prefixes;
  // Each character read is checked before the next: the text ends in a
  // line-ending sentinel.
  if (*p == 'u' && p[1] == '8') p += 1;
  if (*p == 'L' || *p == 'U' || *p == 'u' || *p == '8') {
    if (quote(p[1])) return true;
    return raw && p[1] == 'R' && p[2] == '"';
  }
  return raw && *p == 'R' && p[1] == '"';
}

// Whether a module control line starts with the keyword at P.
bool starts_control_line(const scan& s, const unsigned char* p) {
  const bool digraphs = s.reader->options.digraph_spellings;
  const unsigned char* after = nullptr;
  bool import = false;
  if ((after = match_word(s, p, "export")) != nullptr) {
    after = skip_hspace(after);
    const unsigned char* keyword = after;
    if ((after = match_word(s, keyword, "import")) != nullptr)
      import = true;
    else if ((after = match_word(s, keyword, "module")) == nullptr)
      return false;
  } else if ((after = match_word(s, p, "import")) != nullptr ||
             (after = match_word(s, p, "__import")) != nullptr) {
    import = true;
  } else if ((after = match_word(s, p, "module")) == nullptr) {
    return false;
  }
  const unsigned char* c = skip_hspace(after);
  if (c >= s.end) return false;
  if (is_letter(*c)) return !begins_literal(s, c);
  switch (*c) {
    case '_':
      return true;
    case ':':
      return c[1] != ':' && !(digraphs && c[1] == '>');
    case '"':
      return import;
    case '<':
      return import && c[1] != '<' && c[1] != '=' && !(digraphs && c[1] == ':');
    case ';':
      return !import;
    default:
      return false;
  }
}

// Control lines are read with macro expansion, as directives are.
const preproc_token* next_control_token(scan& s, line_map::location_t* location) {
  return macro_expand::expanded_token_with_location(s.reader, location);
}

void hand_token(scan& s, const preproc_token* token, line_map::location_t location) {
  s.callback(s.reader, control_token, s.data, token, location);
}

// The line's end for the client: a PRAGMA_EOL token at LOCATION.
void hand_line_end(scan& s, line_map::location_t location) {
  preproc_token end{};
  end.kind = lex::CPP_PRAGMA_EOL;
  end.location = location;
  hand_token(s, &end, end.location);
}

// The rest of a deferred-pragma line, to its PRAGMA_EOL.  A raw string
// may run on to the end of the input, which ends the line there (the token
// stream then gives the end of input, or the directive result that stands
// for the start of a line inside a deferred pragma).
void hand_deferred_line(scan& s) {
  lex::lexer_state& lexer = s.reader->lexer;
  line_map::location_t location = 0;
  while (lexer.in_deferred_pragma) {
    const preproc_token* token = next_control_token(s, &location);
    if (token->kind == lex::CPP_EOF || token == &lexer.directive_result) {
      lexer.in_deferred_pragma = false;
      if (!lexer.pragma_allows_expansion && lexer.prevent_expansion > 0) lexer.prevent_expansion--;
      lexer.angled_headers = false;
      lexer.save_comments = !s.reader->options.drop_comments;
      hand_line_end(s, s.reader->line_maps->top_location);
      return;
    }
    hand_token(s, token, location);
    // A line the token stream closed without its end token (a directive
    // result met inside the pragma's own reading) still ends for the
    // client as a control line does.
    if (!lexer.in_deferred_pragma && token->kind != lex::CPP_PRAGMA_EOL) hand_line_end(s, location);
  }
}

// The line the token stream would not take as a control line after all
// (the token after the keyword is no name, string or header name): its
// tokens to the line's end, closed as a control line is.
void hand_declined_line(scan& s, const preproc_token* first, line_map::location_t location) {
  lex::lexer_state& lexer = s.reader->lexer;
  hand_token(s, first, location);
  lexer.in_directive = 1;
  for (;;) {
    const preproc_token* token = token_stream::_cpp_lex_token(s.reader);
    if (token->kind == lex::CPP_EOF) {
      lexer.in_directive = 0;
      hand_line_end(s, token->location);
      return;
    }
    hand_token(s, token, token->location);
  }
}

// What follows a directive or a control line in the top buffer continues
// at the line table's newest line.
void report_continuation(scan& s) {
  const buffers::input_buffer* top = s.reader->lexer.buffers.top;
  if (top != nullptr && top->next_line_start < top->text_end && !skipping(s))
    s.callback(s.reader, new_location, s.data, s.reader->line_maps->top_line_location);
}

// The module control line whose keyword is at KEYWORD.  The white space
// before the keyword is not passed; when nothing else comes before it on
// its line the lexer reads the line from its start, so that the tokens'
// columns are the line's own.
void control_line(scan& s, unsigned char* keyword) {
  unsigned char* text_end = keyword;
  while (text_end > s.line_start && is_hspace(text_end[-1])) --text_end;
  pass(s, s.pending, static_cast<size_t>(text_end - s.pending));
  s.buffer->line_exhausted = 1;
  s.buffer->next_line_start = text_end == s.line_start ? text_end : keyword;
  line_map::location_t location = 0;
  const preproc_token* first = next_control_token(s, &location);
  if (s.reader->lexer.in_deferred_pragma) {
    hand_token(s, first, location);
    hand_deferred_line(s);
  } else {
    hand_declined_line(s, first, location);
  }
  report_continuation(s);
  s.reader->directive.guard_state_valid = false;
}

// The directive whose '#' is at HASH.
void directive(scan& s, unsigned char* hash) {
  pass(s, s.pending, static_cast<size_t>(hash - s.pending));
  preproc_reader* reader = s.reader;
  lex::lexer_state& lexer = reader->lexer;
  buffers::input_buffer* buffer = s.buffer;
  buffer->line_exhausted = 1;
  buffer->next_line_start = hash + 1;
  buffers::prepare_line(reader);
  buffer->line_start = s.line_start;
  const bool indented = hash != s.line_start;
  if (directives::process_directive_line(reader, indented) == 0) {
    // An assembler's comment line: text after all, with the line's
    // continuations stepped over.
    lexer.lookahead = 0;
    unsigned char* line_end = buffer->line_notes[buffer->note_count - 1].where - 1;
    buffer->position = line_end;
    buffers::_cpp_process_line_notes(reader, false);
    buffer->line_exhausted = 1;
    if (buffer->next_line_start < buffer->text_end) {
      buffers::start_next_line(reader, 0);
      ++s.lines;
    }
    pass(s, hash, static_cast<size_t>(line_end + 1 - hash));
    return;
  }
  reader->line_maps->top_location = reader->line_maps->top_line_location;
  // A directive that leaves a token for the client (a deferred pragma):
  // its line goes over as control tokens.
  if (lexer.directive_result.kind != lex::CPP_PADDING && !skipping(s)) {
    hand_token(s, &lexer.directive_result, lexer.directive_result.location);
    hand_deferred_line(s);
  }
  report_continuation(s);
}

// One pass over the top buffer, from its next line to its end or to the
// first directive or control line.
void scan_buffer(preproc_reader* reader, void* data, directives_only_callback callback) {
  buffers::input_buffer* buffer = reader->lexer.buffers.top;
  CPP_CHECK(*buffer->text_end == '\n' || *buffer->text_end == '\r', "cpp_directive_only_process");
  buffer->line_exhausted = 0;
  buffer->next_note = buffer->note_count = 0;
  unsigned char* p = buffer->next_line_start;
  if (p > buffer->text_end) p = buffer->text_end;
  buffer->position = buffer->line_start = buffer->next_line_start = p;
  scan s{reader, data, callback, buffer, buffer->text_end, p, p, 0, true};
  s.after_literal = buffer->text_start;
  const reader::reader_options& o = reader->options;
  while (p < s.end) {
    const unsigned char c = *p;
    switch (c) {
      case ' ':
      case '\t':
      case '\v':
      case '\f':
        ++p;
        continue;
      case '\n':
      case '\r':
        p = newline(s, p);
        s.at_line_start = true;
        continue;
      case '\\':
        if (splice_length(s, p) != 0) {
          p = skip_splices(s, p);
          continue;
        }
        break;
      case '#':
        if (s.at_line_start) {
          directive(s, p);
          return;
        }
        break;
      case '/': {
        unsigned char* next = const_cast<unsigned char*>(after_splices(s, p + 1));
        if (next < s.end && (*next == '*' || *next == '/')) {
          const start_point at = here(s, p);
          skip_splices(s, p + 1);
          p = skip_comment(s, at, next);
          continue;
        }
        break;
      }
      case '"':
      case '\'': {
        if (c == '\'' && is_digit_separator(s, p)) break;
        const unsigned char* raw = c == '"' ? raw_literal_start(s, p) : nullptr;
        // A raw literal starts at its prefix, when that is on this line.
        const start_point at = here(s, raw != nullptr && raw >= s.line_start ? raw : p);
        p = raw != nullptr ? skip_raw_literal(s, at, p) : skip_ordinary_literal(s, at, c, p + 1);
        s.after_literal = p;
        reader->directive.guard_state_valid = false;
        s.at_line_start = false;
        continue;
      }
      case 'e':
      case 'm':
      case 'i':
      case '_':
        if (o.module_directives && s.at_line_start && !skipping(s) && starts_control_line(s, p)) {
          control_line(s, p);
          return;
        }
        break;
      default:
        break;
    }
    reader->directive.guard_state_valid = false;
    s.at_line_start = false;
    ++p;
  }
  if (!skipping(s) && s.pending < s.end) {
    size_t length = static_cast<size_t>(s.end - s.pending);
    if (s.end[-1] != '\n' && s.end[-1] != '\r') {
      buffers::start_next_line(reader, 0);
      ++s.lines;
      ++length;
    }
    pass(s, s.pending, length);
  }
  buffers::pop_input_buffer(reader);
}

}  // namespace

void cpp_directive_only_process(preproc_reader* reader, void* data,
                                directives_only_callback callback) {
  while (reader->lexer.buffers.top != nullptr) scan_buffer(reader, data, callback);
}

}  // namespace directives_only
