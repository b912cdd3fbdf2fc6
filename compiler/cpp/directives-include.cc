#include "compiler/cpp/directives-include.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "compiler/cpp/buffers-state.h"
#include "compiler/cpp/directive-core.h"
#include "compiler/cpp/errors.h"
#include "compiler/cpp/files.h"
#include "compiler/cpp/lexer-state.h"
#include "compiler/cpp/line-map.h"
#include "compiler/cpp/reader.h"
#include "compiler/cpp/spelling.h"
#include "compiler/cpp/token-stream.h"
#include "core/util.h"

namespace directives {
namespace {

const preproc_token* lex_token(preproc_reader* reader) {
  return token_stream::_cpp_lex_token(reader);
}

const preproc_token* lex_expanded_token(preproc_reader* reader) {
  return next_directive_token(reader);
}

const char* directive_name(preproc_reader* reader) {
  const directive_entry* d = reader->directive.current;
  return d != nullptr ? d->name : "";
}

bool in_pragma(preproc_reader* reader) {
  return reader->directive.current == &directive_row(kind_pragma);
}

// A copy of the TEXT of LENGTH bytes without its first and last.
char* inner_text(const unsigned char* text, size_t length) {
  // For "a.h" with its quotes the length is 5, n is 3 and the copy is a.h. A text shorter than two
  // bytes gives an empty name instead of a wrapped size. Escapes are not interpreted: a backslash
  // stays one.
  const size_t n = length >= 2 ? length - 2 : 0;
  char* copy = static_cast<char*>(Util::checked_malloc(n + 1));
  if (n != 0) std::memcpy(copy, text + 1, n);
  copy[n] = '\0';
  return copy;
}

void run_include(preproc_reader* reader, int kind) {
  lex::lexer_state& s = reader->lexer;
  // In the main file the directive is warned about and then carried out as a plain #include.
  if (kind == files::include_next && in_main_source_file(reader)) {
    errors::preproc_warning(reader, errors::reason_none, "#include_next in primary source file");
    kind = files::include_plain;
  }
  // The lexer then starts the line after the directive even when the
  // directive's newline ends the buffer.
  s.in_directive = 2;
  // Set before the operand is lexed: parse_header_operand can only collect comments that the lexer
  // returns as tokens.
  s.save_comments = !reader->options.drop_comments;
  bool angle = false;
  const preproc_token** comments = nullptr;
  line_map::location_t location = 0;
  char* name = parse_header_operand(reader, &angle, &comments, &location);
  // The error has been given, and COMMENTS is still null because it is filled only on the way to a
  // successful return.
  if (name == nullptr) return;
  // The limit itself is refused: with a maximum of 200, a directive at depth 199 goes ahead and
  // one at depth 200 does not.
  const uint32_t depth = static_cast<uint32_t>(reader->line_maps->depth);
  if (name[0] == '\0') {
    errors::preproc_error_at(reader, errors::level_error, location, "empty filename in #%s",
                             directive_name(reader));
  } else if (depth >= reader->options.max_include_depth) {
    errors::preproc_error(reader, errors::level_error,
                          "#include nested depth %u exceeds maximum of %u (use "
                          "-fmax-include-depth=DEPTH to increase the maximum)",
                          depth, reader->options.max_include_depth);
  } else {
    // The rest of this line is dealt with while its own file is still the current input, before
    // another one is stacked.
    discard_directive_rest(reader);
    if (reader->callbacks.on_include != nullptr)
      reader->callbacks.on_include(reader, reader->directive.location,
                                   reinterpret_cast<const unsigned char*>(directive_name(reader)),
                                   name, angle, comments);
    files::stack_include(reader, name, angle, kind, location);
  }
  // Both blocks end here, so neither the client nor stack_include may keep these pointers.
  // COMMENTS may be null.
  std::free(name);
  std::free(comments);
}

}  // namespace

void do_include(preproc_reader* reader) { run_include(reader, files::include_plain); }

void do_include_next(preproc_reader* reader) { run_include(reader, files::include_next); }

void do_import(preproc_reader* reader) { run_include(reader, files::include_import); }

bool in_main_source_file(preproc_reader* reader) {
  if (reader->options.main_file_search != 0) return false;
  buffers::input_buffer* top = reader->lexer.buffers.top;
  return top != nullptr && top->source_file == reader->includes.main_file;
}

char* parse_header_operand(preproc_reader* reader, bool* angle, const preproc_token*** comments,
                           line_map::location_t* location) {
  if (comments != nullptr) *comments = nullptr;
  const preproc_token* t = lex_expanded_token(reader);
  *location = t->location;
  char* name = nullptr;
  // A raw string has the same token kind but starts with R. Cutting its first and last bytes would
  // leave a quote and the delimiters in the name, so it goes to the error.
  if (t->kind == lex::CPP_STRING && !(t->val.str.length != 0 && t->val.str.text[0] == 'R')) {
    name = inner_text(t->val.str.text, t->val.str.length);
    *angle = false;
  } else if (t->kind == lex::CPP_HEADER_NAME) {
    name = inner_text(t->val.str.text, t->val.str.length);
    *angle = true;
  } else if (t->kind == lex::CPP_LESS) {
    name = join_header_name_tokens(reader);
    *angle = true;
  } else {
    errors::preproc_error(reader, errors::level_error, "#%s expects \"FILENAME\" or <FILENAME>",
                          in_pragma(reader) ? "pragma dependency" : directive_name(reader));
    return nullptr;
  }
  if (in_pragma(reader)) return name;
  if (comments == nullptr || reader->options.drop_comments) {
    expect_end_of_directive(reader, true, errors::reason_none);
    return name;
  }
  // The comments after the name go to the client; anything else is extra.
  std::vector<const preproc_token*> list;
  for (;;) {
    // The loop runs to the end of the line, so two stray tokens make two warning calls.
    const preproc_token* rest = lex_token(reader);
    if (rest->kind == lex::CPP_EOF) break;
    if (rest->kind == lex::CPP_COMMENT)
      list.push_back(rest);
    else
      errors::preproc_pedantic_warning(reader, errors::reason_none,
                                       "extra tokens at end of #%s directive",
                                       directive_name(reader));
  }
  if (!list.empty()) {
    // There must be room for the closing null: seven comments fit in 8 slots, eight need 9 and get
    // 16.
    size_t capacity = 8;
    while (capacity < list.size() + 1) capacity *= 2;
    auto* array = static_cast<const preproc_token**>(
        Util::checked_malloc(capacity * sizeof(const preproc_token*)));
    std::memcpy(array, list.data(), list.size() * sizeof(const preproc_token*));
    array[list.size()] = nullptr;
    *comments = array;
  }
  return name;
}

char* join_header_name_tokens(preproc_reader* reader) {
  size_t capacity = 1024;
  size_t length = 0;
  char* text = static_cast<char*>(Util::checked_malloc(capacity));
  for (;;) {
    const preproc_token* t = lex_expanded_token(reader);
    if (t->kind == lex::CPP_GREATER) break;
    // The text gathered so far is still returned, so the caller goes on with it after the error.
    if (t->kind == lex::CPP_EOF) {
      errors::preproc_error(reader, errors::level_error, "missing terminating > character");
      break;
    }
    const char* spelling = reinterpret_cast<const char*>(spelling::token_spelling_text(reader, t));
    const size_t n = std::strlen(spelling);
    // The 2 covers a possible blank and the final null. With 1000 bytes held, a spelling of 22
    // just fits in 1024, while one of 23 grows the block to (1024 + 23 + 2) * 2 = 2098.
    if (length + n + 2 > capacity) {
      capacity = (capacity + n + 2) * 2;
      text = static_cast<char*>(Util::checked_realloc(text, capacity));
    }
    if (t->flags & lex::PREV_WHITE) text[length++] = ' ';
    std::memcpy(text + length, spelling, n);
    length += n;
  }
  text[length] = '\0';
  return text;
}

}  // namespace directives
