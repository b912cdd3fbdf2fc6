#include "compiler/cpp/builtins.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "compiler/cpp/buffers.h"
#include "compiler/cpp/errors.h"
#include "compiler/cpp/expr.h"
#include "compiler/cpp/files.h"
#include "compiler/cpp/internal-error.h"
#include "compiler/cpp/lexer-state.h"
#include "compiler/cpp/macro-expand.h"
#include "compiler/cpp/pragmas.h"
#include "compiler/cpp/reader.h"
#include "compiler/cpp/spelling.h"
#include "compiler/cpp/symtab.h"
#include "core/util.h"
#include "core/util_text.h"

namespace builtins {

namespace {

const char* name_of(const symtab::ident_node* node) {
  return reinterpret_cast<const char*>(node->spelling);
}

// The pool copy outlives the std::string and ends in a NUL, which expand_builtin_macro relies on
// when it measures the text with strlen.
unsigned char* copy_text(preproc_reader* reader, const std::string& text) {
  return buffers::copy_to_spelling_pool(reader, reinterpret_cast<const unsigned char*>(text.data()),
                                        text.size());
}

// TEXT formatted with the arguments, sized from its formatted length.
template <typename... Arguments>
std::string formatted(const char* format, Arguments... arguments) {
  // The first pass only measures. A failed or empty format gives an empty string, which
  // timestamp_text takes as a failure.
  const int length = std::snprintf(nullptr, 0, format, arguments...);
  if (length <= 0) return std::string();
  // One byte more than the length, for the terminator snprintf writes; the resize below cuts it
  // off again.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::snprintf(text.data(), text.size(), format, arguments...);
  text.resize(static_cast<size_t>(length));
  return text;
}

const char* const month_names[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// PARTS as the C library's calendar text ("Sun Sep 16 01:03:52 1973",
// without its newline), made here rather than in the library's one
// buffer of the process; empty (errno EOVERFLOW) when the year does not
// fit an int.
std::string calendar_text(const struct tm& parts) {
  static const char* const day_names[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  // Tested before the addition, because 1900 + tm_year would overflow an int beyond this limit.
  if (parts.tm_year > INT_MAX - 1900) {
    errno = EOVERFLOW;
    return std::string();
  }
  const char* day = parts.tm_wday >= 0 && parts.tm_wday < 7 ? day_names[parts.tm_wday] : "???";
  const char* month = parts.tm_mon >= 0 && parts.tm_mon < 12 ? month_names[parts.tm_mon] : "???";
  // The width in "%3d" supplies the blank after the month, so day 6 gives "Sep  6" and day 16
  // gives "Sep 16".
  return formatted("%.3s %.3s%3d %.2d:%.2d:%.2d %d", day, month, parts.tm_mday, parts.tm_hour,
                   parts.tm_min, parts.tm_sec, 1900 + parts.tm_year);
}

void warn_reproducibility(preproc_reader* reader, const symtab::ident_node* node) {
  if (reader->options.warn_date_time_macros)
    errors::preproc_warning(reader, errors::reason_date_time,
                            "macro \"%s\" might prevent reproducible builds", name_of(node));
}

// Makes the reader's date and time texts once.
void make_date_and_time(preproc_reader* reader) {
  builtin_state& state = reader->builtins;
  // Both texts are set together, so testing one is enough. The placeholders are kept as well, so a
  // failure is warned about once per reader.
  if (state.date_text != nullptr) return;
  const build_time_answer when = build_time(reader);
  struct tm broken_down {};
  const struct tm* parts = nullptr;
  if (when.kind != build_time_unknown) {
    // Cleared so that the test after the conversion can tell whether the library gave a reason of
    // its own.
    errno = 0;
    // The reentrant forms: readers on other threads convert times too.
    parts = when.kind == build_time_fixed ? gmtime_r(&when.value, &broken_down)
                                          : localtime_r(&when.value, &broken_down);
    if (parts == nullptr && errno == 0) errno = EOVERFLOW;
  }
  if (parts == nullptr) {
    // Reached with errno set either by build_time or by the conversion above, so nothing that may
    // change errno should come between.
    errors::preproc_errno_error(reader, errors::level_warning, "could not determine date and time");
    state.date_text = copy_text(reader, "\"??? ?? ????\"");
    state.time_text = copy_text(reader, "\"??:??:??\"");
    return;
  }
  // Widened before 1900 is added, so that a year near the int limit does not overflow.
  const long long year = static_cast<long long>(parts->tm_year) + 1900;
  state.date_text = copy_text(
      reader, formatted("\"%s %2d %4lld\"", month_names[parts->tm_mon % 12], parts->tm_mday, year));
  state.time_text = copy_text(
      reader, formatted("\"%02d:%02d:%02d\"", parts->tm_hour, parts->tm_min, parts->tm_sec));
}

// The quoted modification time of the current file, kept in its buffer;
// null for a buffer that reads no file.
const unsigned char* timestamp_text(preproc_reader* reader) {
  buffers::input_buffer* buffer = reader->lexer.buffers.top;
  if (buffer == nullptr) return nullptr;
  // Holds the placeholder too once that was made, so an unreadable time is warned about once per
  // buffer.
  if (buffer->timestamp_text != nullptr) return buffer->timestamp_text;
  const files::include_file* file = files::buffer_file(buffer);
  if (file == nullptr) return nullptr;
  std::string text;
  // Puts the error recorded for the file into errno, for the warning below to report.
  errno = file->error;
  if (file->error == 0) {
    const time_t when = static_cast<time_t>(files::file_status(file).Modification_Time);
    errno = 0;
    struct tm broken_down {};
    const struct tm* parts = localtime_r(&when, &broken_down);
    const std::string written = parts != nullptr ? calendar_text(*parts) : std::string();
    if (!written.empty()) {
      text = "\"" + written + "\"";
    } else if (errno == 0) {
      // The conversion failed without giving a reason, so one is supplied for the warning.
      errno = EOVERFLOW;
    }
  }
  if (text.empty()) {
    errors::preproc_errno_error(reader, errors::level_warning,
                                "could not determine file timestamp");
    text = "\"??? ??? ?? ??:??:?? ????\"";
  }
  buffer->timestamp_text = copy_text(reader, text);
  return buffer->timestamp_text;
}

// The quoted, escaped file name of __FILE__, __FILE_NAME__ or
// __BASE_FILE__.
const unsigned char* file_name_text(preproc_reader* reader, uint32_t kind) {
  const char* name;
  if (kind == BT_BASE_FILE) {
    // Without a main file entry the name held by the reader is used; one of the two must exist.
    const files::include_file* main = reader->includes.main_file;
    name = main != nullptr ? files::file_name(main) : reader->main_file_name;
    CPP_CHECK(name != nullptr, "_cpp_builtin_macro_text");
  } else {
    const line_map::location_maps* maps = reader->line_maps;
    // The location is the line maps' current top line, not the one given to
    // _cpp_builtin_macro_text, so inside an included file this names that file.
    name = line_map::expansion_point_file(maps, maps->top_line_location);
    if (name == nullptr) name = "";
    if (kind == BT_FILE_NAME) name = Util::base_name_of(name);
  }
  // Name mapping applies to ordinary text only; within a directive the name stays as the line maps
  // have it.
  if (reader->lexer.in_directive == 0 && reader->callbacks.map_file_name != nullptr)
    name = reader->callbacks.map_file_name(name);
  const size_t length = std::strlen(name);
  // Each character may need a backslash, and two quotes and the terminator are added. The three
  // characters a"b get 2 * 3 + 3 = 9 bytes and use 7.
  unsigned char* text = buffers::spelling_alloc(reader, 2 * length + 3);
  unsigned char* end = text;
  *end++ = '"';
  end = escape_into_string(end, reinterpret_cast<const unsigned char*>(name), length);
  *end++ = '"';
  *end = '\0';
  return text;
}

// The next token of the operand that is not padding.
const preproc_token* operand_token(preproc_reader* reader) {
  // Callers first ask end_of_line_follows, so the end-of-line token is left for whoever reads the
  // line.
  for (;;) {
    const preproc_token* token = macro_expand::expanded_token(reader);
    if (token->kind != lex::CPP_PADDING) return token;
  }
}

// Whether the next token that is not padding ends the line; nothing is
// consumed.
bool end_of_line_follows(preproc_reader* reader) {
  for (uint32_t index = 0;; ++index) {
    const preproc_token* token = macro_expand::peek_token(reader, index);
    if (token->kind != lex::CPP_PADDING) return token->kind == lex::CPP_EOF;
  }
}

// The name between '<' (just read) and '>', glued from the spellings of
// the tokens between, a blank wherever white space came before one; a
// heap text.  The end of the line (or of a macro argument) stops it
// without being read, for its reader to meet.
char* bracketed_header_name(preproc_reader* reader) {
  // For example, the tokens of "sys / types.h" give that same text, while several blanks in a row
  // shrink to one.
  std::string name;
  for (;;) {
    if (end_of_line_follows(reader)) {
      // After the error the name gathered so far is still returned, and has_include goes on to use
      // it.
      errors::preproc_error(reader, errors::level_error, "missing terminating > character");
      break;
    }
    const preproc_token* token = operand_token(reader);
    if (token->kind == lex::CPP_GREATER) break;
    if (token->flags & lex::PREV_WHITE) name += ' ';
    name += reinterpret_cast<const char*>(spelling::token_spelling_text(reader, token));
  }
  // The caller owns the copy and releases it with std::free.
  return Util::checked_strdup(name.c_str());
}

// __has_include and __has_include_next: 1 when the operand names a header
// an include (or an include-next) would find.
unsigned has_include(preproc_reader* reader, const symtab::ident_node* node, bool next) {
  const char* op = name_of(node);
  lex::lexer_state& s = reader->lexer;
  if (s.in_directive == 0)
    errors::preproc_error(reader, errors::level_error,
                          "\"%s\" used outside of preprocessing directive", op);
  const bool saved_angled = s.angled_headers;
  bool& wants_padding = reader->expansion.directive_wants_padding;
  const bool saved_padding = wants_padding;
  // Must be on before the first look at the operand, since peeking may already lex it, and <name>
  // has to be lexed as one header name. The old values are put back as soon as the operand token
  // is read.
  s.angled_headers = true;
  wants_padding = true;
  bool paren = false;
  const preproc_token* operand = nullptr;
  if (end_of_line_follows(reader)) {
    errors::preproc_error(reader, errors::level_error, "missing '(' before \"%s\" operand", op);
  } else {
    const preproc_token* token = operand_token(reader);
    if (token->kind == lex::CPP_OPEN_PAREN) {
      paren = true;
      if (end_of_line_follows(reader))
        errors::preproc_error(reader, errors::level_error, "operator \"%s\" requires a header-name",
                              op);
      else
        operand = operand_token(reader);
    } else {
      errors::preproc_error(reader, errors::level_error, "missing '(' before \"%s\" operand", op);
      // The token is still used as the operand, so the result is computed in spite of the error.
      // As paren stays false, no missing ')' is reported on top.
      operand = token;
    }
  }
  s.angled_headers = saved_angled;
  wants_padding = saved_padding;

  unsigned result = 0;
  if (operand != nullptr) {
    char* name = nullptr;
    bool angle = true;
    if (operand->kind == lex::CPP_STRING || operand->kind == lex::CPP_HEADER_NAME) {
      angle = operand->kind == lex::CPP_HEADER_NAME;
      // The spelling includes its delimiters, so one character is dropped at either end: "a.h" in
      // quotes has length 5 and leaves 3. A spelling shorter than two characters gives an empty
      // name.
      const uint32_t length = operand->val.str.length;
      const char* text = reinterpret_cast<const char*>(operand->val.str.text);
      name = Util::checked_strdup(length >= 2 ? std::string(text + 1, length - 2).c_str()
                                              : std::string().c_str());
    } else if (operand->kind == lex::CPP_LESS) {
      // Here '<' came as a plain token, for instance out of a macro expansion, so the name is put
      // together from the tokens that follow.
      name = bracketed_header_name(reader);
    } else {
      errors::preproc_error(reader, errors::level_error, "operator \"%s\" requires a header-name",
                            op);
    }
    if (name != nullptr) {
      // In an operand that is not evaluated the files are not searched and the result stays 0, but
      // the syntax has been checked all the same.
      if (reader->expression.skip_evaluation == 0 &&
          files::has_header(reader, name, angle, next ? files::include_next : files::include_plain))
        result = 1;
      std::free(name);
    }
  }
  // The first test short-circuits the second, so a missing ')' does not consume the end of the
  // line.
  if (paren && (end_of_line_follows(reader) || operand_token(reader)->kind != lex::CPP_CLOSE_PAREN))
    errors::preproc_error(reader, errors::level_error, "missing ')' after \"%s\" operand", op);
  return result;
}

}  // namespace

build_time_answer build_time(preproc_reader* reader) {
  const time_t none = static_cast<time_t>(-1);
  // Decided once per reader; later calls reuse the stored status, so date and time come from the
  // same instant.
  if (reader->build_time_status == build_time_undetermined) {
    time_t value = none;
    if (reader->callbacks.query_build_epoch != nullptr)
      value = reader->callbacks.query_build_epoch(reader);
    if (value != none) {
      reader->build_time = value;
      reader->build_time_status = build_time_fixed;
    } else {
      errno = 0;
      value = std::time(nullptr);
      // A return of -1 is also a valid time, one second before the epoch; only a changed errno
      // makes it a failure.
      if (value != none || errno == 0) {
        reader->build_time = value;
        reader->build_time_status = build_time_current;
      } else {
        // A positive status is the saved errno value, which keeps it apart from the
        // build_time_fixed and build_time_current states.
        reader->build_time_status = errno;
      }
    }
  }
  if (reader->build_time_status > 0) {
    // Restored on each call, so that a later caller reports the original cause rather than
    // whatever errno holds by then.
    errno = reader->build_time_status;
    return {none, build_time_unknown};
  }
  return {reader->build_time, reader->build_time_status};
}

// Adds neither quotes nor a terminator and returns the position after the last byte written. The
// destination needs room for 2 * length bytes, as a quote, a backslash or a newline becomes two
// characters.
unsigned char* escape_into_string(unsigned char* destination, const unsigned char* text,
                                  size_t length) {
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = text[i];
    if (c == '\\' || c == '"') {
      *destination++ = '\\';
      *destination++ = c;
    } else if (c == '\n') {
      *destination++ = '\\';
      *destination++ = 'n';
    } else {
      *destination++ = c;
    }
  }
  return destination;
}

const unsigned char* _cpp_builtin_macro_text(preproc_reader* reader, symtab::ident_node* node,
                                             line_map::location_t location) {
  const reader::reader_options& o = reader->options;
  line_map::location_maps* maps = reader->line_maps;
  const uint32_t kind = node->value.builtin;
  // The value for __STDC__ outside system headers and for an unknown kind; text results ignore it.
  unsigned number = 1;
  const unsigned char* result = nullptr;
  switch (kind) {
    case BT_LINE:
      // Resolving to the expansion point makes __LINE__ in a macro body give the line where the
      // macro is used, not the line of its definition.
      location = o.traditional_mode ? maps->top_line_location
                                    : line_map::linemap_resolve_location(
                                          maps, location, line_map::RESOLVE_TO_EXPANSION, nullptr);
      number = static_cast<unsigned>(line_map::expansion_point_line(maps, location));
      break;
    case BT_DATE:
    case BT_TIME:
      warn_reproducibility(reader, node);
      make_date_and_time(reader);
      result = kind == BT_DATE ? reader->builtins.date_text : reader->builtins.time_text;
      break;
    case BT_FILE:
    case BT_FILE_NAME:
    case BT_BASE_FILE:
      result = file_name_text(reader, kind);
      break;
    case BT_INCLUDE_LEVEL:
      // The outermost file has depth 1 and so gives level 0.
      number = static_cast<unsigned>(maps->depth - 1);
      break;
    case BT_STDC: {
      const buffers::input_buffer* buffer = reader->lexer.buffers.top;
      // Text in a buffer marked with a system level sees 0, other text sees 1.
      number = buffer != nullptr && buffer->system_level != 0 ? 0 : 1;
      break;
    }
    case BT_TIMESTAMP:
      warn_reproducibility(reader, node);
      result = timestamp_text(reader);
      break;
    case BT_COUNTER:
      if (o.directives_only && reader->lexer.in_directive != 0)
        errors::preproc_error(reader, errors::level_error,
                              "__COUNTER__ expanded inside directive with -fdirectives-only");
      // Each expansion consumes one value and yields the count before the step, even after the
      // error above.
      number = reader->builtins.counter++;
      break;
    case BT_HAS_ATTRIBUTE:
    case BT_HAS_STD_ATTRIBUTE: {
      const auto query = reader->callbacks.query_attribute;
      // Without a callback the query answers 0. The flag passed tells the two kinds sharing this
      // case apart.
      number =
          query != nullptr ? static_cast<unsigned>(query(reader, kind == BT_HAS_STD_ATTRIBUTE)) : 0;
      break;
    }
    case BT_HAS_BUILTIN: {
      const auto query = reader->callbacks.query_builtin;
      number = query != nullptr ? static_cast<unsigned>(query(reader)) : 0;
      break;
    }
    case BT_HAS_FEATURE:
    case BT_HAS_EXTENSION: {
      const auto query = reader->callbacks.query_feature;
      number = query != nullptr ? static_cast<unsigned>(query(reader, kind == BT_HAS_FEATURE)) : 0;
      break;
    }
    case BT_HAS_INCLUDE:
    case BT_HAS_INCLUDE_NEXT:
      number = has_include(reader, node, kind == BT_HAS_INCLUDE_NEXT);
      break;
    default:
      errors::preproc_error(reader, errors::level_ice, "invalid built-in macro \"%s\"",
                            name_of(node));
      break;
  }
  if (result != nullptr) return result;
  // Enough for 20 digits and the terminator; a 32-bit value needs at most 10 digits.
  unsigned char* text = buffers::spelling_alloc(reader, 21);
  std::snprintf(reinterpret_cast<char*>(text), 21, "%u", number);
  return text;
}

int expand_builtin_macro(preproc_reader* reader, symtab::ident_node* node,
                         line_map::location_t location, line_map::location_t end_location) {
  if (node->value.builtin == BT_PRAGMA) {
    if (reader->lexer.in_directive != 0 || reader->expansion.ignore_pragma) return 0;
    return pragmas::run_pragma_operator(reader, location) ? 1 : 0;
  }
  // The text is worked out for the end of the invocation, which decides the line __LINE__ gives,
  // while the token itself is placed at its start below.
  const unsigned char* text = _cpp_builtin_macro_text(reader, node, end_location);
  bool whole = false;
  preproc_token* token = macro_expand::lex_token_from_text(
      reader, text, std::strlen(reinterpret_cast<const char*>(text)), &whole);
  token->location = location;
  if (macro_expand::current_context_tracked(reader)) {
    // A map of one token for the expansion, the token at the built-in
    // location.
    line_map::location_maps* maps = reader->line_maps;
    line_map::location_t* locations = nullptr;
    buffers::pool_block* buffer = macro_expand::new_token_buffer(reader, 1, &locations);
    // Token and map are tied together here: the one entry records the built-in location, and the
    // map leads back to the place of use.
    const line_map::macro_map* map = line_map::add_macro_map(maps, node, location, 1);
    macro_expand::tokens_buff_add_token(reader, buffer, locations, token, maps->builtin,
                                        maps->builtin, map, 0);
    macro_expand::push_tracked_tokens(reader, node, buffer, locations,
                                      macro_expand::token_buffer_tokens(buffer), 1);
  } else {
    macro_expand::push_value_tokens(reader, nullptr, token, 1);
  }
  // Checked after the push, so even a text that was not used up by one token leaves its first
  // token in the stream along with the error.
  if (!whole)
    errors::preproc_error(reader, errors::level_ice, "invalid built-in macro \"%s\"",
                          name_of(node));
  return 1;
}

}  // namespace builtins
