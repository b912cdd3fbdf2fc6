/*
 * Carries out the directives that renumber or rename the source and those that pass text to the
 * user or the client. #line and line markers take the same path: read the number, read an optional
 * file name, finish the line, then record the change and tell the client through
 * signal_file_change. A bad number or file name returns before a map is touched. #error and
 * #warning turn the rest of their line into a message, and #ident gives its string token to a
 * callback.
 */
#include "compiler/cpp/directives-line.h"

#include <cstdlib>
#include <cstring>

#include "compiler/cpp/buffers-state.h"
#include "compiler/cpp/charset-literals.h"
#include "compiler/cpp/directive-core.h"
#include "compiler/cpp/errors.h"
#include "compiler/cpp/files.h"
#include "compiler/cpp/lexer-state.h"
#include "compiler/cpp/macro-expand.h"
#include "compiler/cpp/reader.h"
#include "compiler/cpp/spelling-lines.h"
#include "compiler/cpp/spelling.h"
#include "compiler/cpp/token-stream.h"
#include "core/util.h"
#include "core/util_obstack.h"
#include "core/util_text.h"

namespace directives {

namespace {

const char* spelling_of(preproc_reader* reader, const preproc_token* token) {
  return reinterpret_cast<const char*>(spelling::token_spelling_text(reader, token));
}

// The line number a number token spells; true when it is none.
bool token_line_number(const preproc_token* token, uint32_t* value, bool* wrapped) {
  *wrapped = false;
  // VALUE is not written when the result is true, so callers must leave then.
  return token->kind != lex::CPP_NUMBER ||
         parse_line_number(token->val.str.text, token->val.str.length, value, wrapped);
}

// The file name a narrow string literal spells, without charset
// translation, kept as long as the reader (the line maps refer to it); null
// when it cannot be interpreted.
const char* file_name_of(preproc_reader* reader, const preproc_token* token) {
  const charset::literal_string from{token->val.str.length, token->val.str.text};
  charset::literal_string to{0, nullptr};
  // Escape sequences are still decoded here: "d\\e\x41.c" names the file d\eA.c.
  if (!charset::interpret_string_untranslated(reader, &from, 1, &to, lex::CPP_STRING))
    return nullptr;
  const char* text = reinterpret_cast<const char*>(to.text);
  // The name ends at the first null inside the literal, if there is one. The copy lives with the
  // reader, so the converted text can be freed at once.
  const char* name = static_cast<const char*>(
      Util::obstack_copy0(&reader->definition_storage, text, strnlen(text, to.length)));
  std::free(const_cast<unsigned char*>(to.text));
  return name;
}

// The file-name operand of #line and line markers: a narrow string
// literal replaces *NAME (*GIVEN set), the end of the line keeps it.
// False after the error for anything else.
bool read_file_name(preproc_reader* reader, const char** name, bool* given) {
  const preproc_token* token = next_directive_token(reader);
  if (token->kind == lex::CPP_STRING) {
    const char* interpreted = file_name_of(reader, token);
    // A literal that cannot be interpreted leaves *NAME alone but still counts as given, so the
    // caller goes on to check what follows it.
    if (interpreted != nullptr) *name = interpreted;
    *given = true;
    return true;
  }
  if (token->kind == lex::CPP_EOF) return true;
  errors::preproc_error(reader, errors::level_error, "\"%s\" is not a valid filename",
                        spelling_of(reader, token));
  return false;
}

const line_map::ordinary_map* current_map(preproc_reader* reader) {
  return line_map::last_ordinary_map(reader->line_maps);
}

}  // namespace

void do_line(preproc_reader* reader) {
  const reader::reader_options& o = reader->options;
  // The cap matters only for the pedantic warning; a larger number is still used.
  const uint32_t cap = o.c99_semantics ? 2147483647u : 32767u;
  const line_map::ordinary_map* map = current_map(reader);
  const char* name = map != nullptr ? map->file_name : nullptr;
  // #line has no flags, so the system header kind of the current map carries over to the new one.
  const unsigned kind = map != nullptr ? map->system_header : 0;

  const preproc_token* token = next_directive_token(reader);
  uint32_t number = 0;
  bool wrapped = false;
  if (token->kind == lex::CPP_EOF) {
    errors::preproc_error(reader, errors::level_error, "unexpected end of file after #line");
    return;
  }
  if (token_line_number(token, &number, &wrapped)) {
    errors::preproc_error(reader, errors::level_error,
                          "\"%s\" after #line is not a positive integer",
                          spelling_of(reader, token));
    return;
  }
  if (o.pedantic_warnings) {
    if (number == 0 || number > cap || wrapped)
      errors::preproc_pedantic_warning(reader, errors::reason_none, "line number out of range");
  } else if (wrapped) {
    errors::preproc_warning(reader, errors::reason_none, "line number out of range");
  }

  bool given = false;
  if (!read_file_name(reader, &name, &given)) return;
  // Without a name, read_file_name has already met the end of the line and there is nothing left
  // to check.
  if (given) expect_end_of_directive(reader, true, errors::reason_none);
  // The directive's line is finished first, because NUMBER belongs to the line after it.
  discard_directive_rest(reader);
  if (map == nullptr) return;
  signal_file_change(reader, line_map::LC_RENAME_VERBATIM, name, number, kind);
  reader->line_maps->seen_line_directive = true;
}

namespace {

// One flag of a line marker, after LAST (0 before the first): 0 at the end
// of the line or after the error.
unsigned read_line_flag(preproc_reader* reader, unsigned last) {
  // Flags are read without macro expansion, unlike the number and the name.
  const preproc_token* token = token_stream::_cpp_lex_token(reader);
  if (token->kind == lex::CPP_EOF) return 0;
  if (token->kind == lex::CPP_NUMBER && token->val.str.length == 1) {
    const unsigned flag = static_cast<unsigned>(token->val.str.text[0] - '0');
    // Flags must rise, 2 may only come first and 4 only right after 3. So "1 3 4", "2 3" and "3"
    // are accepted, while "1 2", "1 4" and "3 1" are not; 0 fails because it is never above LAST.
    if (flag > last && flag <= 4 && (flag != 4 || last == 3) && (flag != 2 || last == 0))
      return flag;
  }
  errors::preproc_error(reader, errors::level_error, "invalid flag \"%s\" in line directive",
                        spelling_of(reader, token));
  return 0;
}

}  // namespace

void do_linemarker(preproc_reader* reader) {
  line_map::location_maps* maps = reader->line_maps;
  // The number was read as the directive's name: read it again, expanded.
  token_stream::_cpp_backup_tokens(reader, 1);
  const preproc_token* token = next_directive_token(reader);
  uint32_t number = 0;
  bool wrapped = false;
  if (token_line_number(token, &number, &wrapped)) {
    errors::preproc_error(reader, errors::level_error, "\"%s\" after # is not a positive integer",
                          spelling_of(reader, token));
    return;
  }
  const line_map::ordinary_map* map = current_map(reader);
  const char* name = map != nullptr ? map->file_name : nullptr;
  unsigned kind = map != nullptr ? map->system_header : 0;
  line_map::map_reason reason = line_map::LC_RENAME_VERBATIM;

  bool given = false;
  if (!read_file_name(reader, &name, &given)) return;
  if (given) {
    unsigned flag = read_line_flag(reader, 0);
    if (flag == 1) {
      reason = line_map::LC_ENTER;
      if (name != nullptr) files::fake_include(reader, name);
      flag = read_line_flag(reader, flag);
    } else if (flag == 2) {
      reason = line_map::LC_LEAVE;
      flag = read_line_flag(reader, flag);
    }
    // Once a name is given the kind comes from the flags alone: none gives 0, 3 gives 1, and 3
    // with 4 gives 2, whatever the current map had.
    kind = 0;
    if (flag == 3) {
      kind = 1;
      if (read_line_flag(reader, flag) == 4) kind = 2;
    }
    reader->lexer.buffers.top->system_level = static_cast<uint8_t>(kind);
    expect_end_of_directive(reader, false, errors::reason_none);
  }
  discard_directive_rest(reader);
  if (map == nullptr) return;

  if (reason == line_map::LC_LEAVE) {
    const line_map::ordinary_map* from =
        map->includer != 0 ? line_map::map_of_includer(maps, map) : nullptr;
    const bool nested = from != nullptr && from->file_name != nullptr;
    if (nested && name != nullptr && name[0] == '\0') name = from->file_name;
    // Only the file that included the current one can be returned to. Any other name would put the
    // maps out of step with the nesting, so the marker is dropped and the numbering runs on.
    if (!nested || name == nullptr || Util::compare_file_names(name, from->file_name) != 0) {
      errors::preproc_warning(reader, errors::reason_none,
                              "file \"%s\" linemarker ignored due to incorrect nesting",
                              name != nullptr ? name : "");
      return;
    }
  }
  // The new map takes the place right after the marker's line.
  if (maps->top_location > 0) maps->top_location--;
  signal_file_change(reader, reason, name, number, kind);
  maps->seen_line_directive = true;
}

namespace {

// #error and #warning: the rest of the line as text after "#NAME ".
void report_message_directive(preproc_reader* reader, bool is_error) {
  // Taken before the rest of the line is read, so that the message points at the directive's name
  // and not at its end.
  const line_map::location_t location = errors::current_diagnostic_location(reader);
  lex::lexer_state& s = reader->lexer;
  // Macro names stay as written: with M defined as 1, "#error a M" still says "a M". It is a
  // counter, so each increment needs its decrement.
  s.prevent_expansion++;
  char* text = spelling::line_as_text(reader, is_error ? "error" : "warning");
  s.prevent_expansion--;
  if (is_error)
    errors::preproc_error_with_line(reader, errors::level_error, location, 0, "%s", text);
  else
    errors::preproc_system_header_warning_with_line(reader, errors::reason_warning_directive,
                                                    location, 0, "%s", text);
  std::free(text);
}

}  // namespace

void do_error(preproc_reader* reader) { report_message_directive(reader, true); }

void do_warning(preproc_reader* reader) { report_message_directive(reader, false); }

// The client gets the string before the end of the line is checked, so extra tokens do not hold it
// back. L"w" has another token kind and is refused.
void do_ident(preproc_reader* reader) {
  const preproc_token* token = next_directive_token(reader);
  if (token->kind != lex::CPP_STRING)
    errors::preproc_error(reader, errors::level_error, "invalid #%s directive",
                          reader->directive.current->name);
  else if (reader->callbacks.on_ident != nullptr)
    reader->callbacks.on_ident(reader, reader->directive.location, token);
  expect_end_of_directive(reader, false, errors::reason_none);
}

// *VALUE is written only on success, and *WRAPPED is set but never cleared, so callers must clear
// it first. An empty text gives 0.
bool parse_line_number(const unsigned char* digits, size_t length, uint32_t* value, bool* wrapped) {
  uint32_t result = 0;
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = digits[i];
    // 1'000 reads as 1000. The quote ending 12' has nothing after it, so it falls to the digit
    // test and is an error.
    if (c == '\'' && i + 1 < length) continue;
    if (c < '0' || c > '9') return true;
    // 429496729 is the largest value that can be multiplied by 10 within 32 bits, giving
    // 4294967290. The digit can still overflow: adding 5 gives 4294967295, but adding 6 gives 0,
    // which is less than the digit and is caught below.
    if (result > 429496729u) *wrapped = true;
    result *= 10;
    const uint32_t digit = c - '0';
    result += digit;
    if (result < digit) *wrapped = true;
  }
  *value = result;
  return false;
}

void signal_file_change(preproc_reader* reader, int reason, const char* name, uint32_t line,
                        unsigned kind) {
  line_map::location_maps* maps = reader->line_maps;
  const line_map::ordinary_map* map = nullptr;
  if (line == 0 && reason == line_map::LC_RENAME_VERBATIM) {
    const line_map::ordinary_map* last = line_map::last_ordinary_map(maps);
    if (last != nullptr && last->first_line == 0 && last->file_name != nullptr && name != nullptr &&
        Util::compare_file_names(name, last->file_name) == 0 &&
        line_map::line_in_map(last, maps->top_line_location) == 2) {
      // Still at the file's start: the map serves again.
      map = last;
      maps->top_line_location = maps->top_location = last->first_location;
    }
  }
  if (map == nullptr) {
    map = line_map::add_ordinary_map(maps, static_cast<line_map::map_reason>(reason), kind, name,
                                     line);
    // If no map could be added, no line is started and the client is called with null.
    if (map != nullptr) line_map::start_line(maps, map->first_line, 127);
  }
  if (reader->callbacks.on_file_change != nullptr) reader->callbacks.on_file_change(reader, map);
}

// Macro expansion can yield padding tokens, which callers that test the token's kind would take
// for a bad operand.
const preproc_token* next_directive_token(preproc_reader* reader) {
  for (;;) {
    line_map::location_t location = 0;
    const preproc_token* token = macro_expand::expanded_token_with_location(reader, &location);
    if (token->kind != lex::CPP_PADDING) return token;
  }
}

}  // namespace directives
