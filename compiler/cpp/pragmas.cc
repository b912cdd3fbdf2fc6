#include "compiler/cpp/pragmas.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/cpp/buffers.h"
#include "compiler/cpp/charset-literals.h"
#include "compiler/cpp/directive-core.h"
#include "compiler/cpp/directives-include.h"
#include "compiler/cpp/errors.h"
#include "compiler/cpp/files.h"
#include "compiler/cpp/identifiers.h"
#include "compiler/cpp/internal-error.h"
#include "compiler/cpp/lex.h"
#include "compiler/cpp/macro-expand.h"
#include "compiler/cpp/macro.h"
#include "compiler/cpp/reader.h"
#include "compiler/cpp/spelling-lines.h"
#include "compiler/cpp/spelling.h"
#include "compiler/cpp/symtab.h"
#include "compiler/cpp/token-stream.h"
#include "core/util.h"

namespace pragmas {

namespace {

pragma_state& state(preproc_reader* reader) { return reader->pragma; }
lex::lexer_state& lexer(preproc_reader* reader) { return reader->lexer; }

symtab::ident_node* node_of(preproc_reader* reader, const char* text, size_t length) {
  return identifiers::lookup_identifier(
      reader->tables, reinterpret_cast<const unsigned char*>(text), static_cast<uint32_t>(length));
}
symtab::ident_node* node_of(preproc_reader* reader, const char* text) {
  return node_of(reader, text, std::strlen(text));
}

// The next token: through macro expansion (which the prevent-expansion
// counter may hold back), with its possibly virtual location.
const preproc_token* next_token(preproc_reader* reader, line_map::location_t* location) {
  line_map::location_t where = 0;
  const preproc_token* token = macro_expand::expanded_token_with_location(reader, &where);
  if (location != nullptr) *location = where;
  return token;
}

// Padding tokens stand between the real ones and would fail the checks on token kinds. End of line
// is not padding, so the loop stops there.
const preproc_token* next_token_without_padding(preproc_reader* reader) {
  const preproc_token* token;
  do token = next_token(reader, nullptr);
  while (token->kind == lex::CPP_PADDING);
  return token;
}

void back_up(preproc_reader* reader, uint32_t count) {
  macro_expand::_cpp_backup_tokens(reader, count);
}

bool in_macro_context(preproc_reader* reader) {
  return macro_expand::current_macro_context(reader) != nullptr;
}

// The tokens are read after the caller has returned, so callers pass ones that live in the reader
// or its definition storage, not locals.
void push_tokens(preproc_reader* reader, const preproc_token* first, uint32_t count) {
  macro_expand::push_value_tokens(reader, nullptr, first, count);
}

using directives::in_main_source_file;

void internal_error(preproc_reader* reader, const char* message, const char* a,
                    const char* b = nullptr) {
  errors::preproc_error(reader, errors::level_ice, message, a, b);
}

// Registry.

pragma_entry* find_entry(pragma_entry* list, const symtab::ident_node* node) {
  // Identifiers are interned, so equal names share one node and comparing pointers is enough. The
  // stored nodes therefore belong to one set of identifier tables; restore_pragma_names looks them
  // up again.
  for (pragma_entry* e = list; e != nullptr; e = e->next)
    if (e->name_node == node) return e;
  return nullptr;
}

// The zeroed entry starts with its flags off and, for a namespace, with an empty list. It goes to
// the front, so a list runs from the newest registration to the oldest. The memory comes from the
// reader's definition storage and is not freed here.
pragma_entry* new_entry(preproc_reader* reader, pragma_entry** list, symtab::ident_node* node) {
  auto* entry = static_cast<pragma_entry*>(macro::definition_storage(reader, sizeof(pragma_entry)));
  std::memset(static_cast<void*>(entry), 0, sizeof *entry);
  entry->name_node = node;
  entry->next = *list;
  *list = entry;
  return entry;
}

// Returns a new entry for the caller to fill in, or null after an internal error when the
// registration conflicts with an earlier one. A missing namespace is created on the way:
// registering "poison" in "ZQL" first adds "ZQL" as an entry and then "poison" to its list.
pragma_entry* find_or_create_entry(preproc_reader* reader, const char* space, const char* name,
                                   bool allow_name_expansion) {
  // LIST is the list that NAME will join: the top-level registry, or below the namespace's own.
  pragma_entry** list = &state(reader).registry;
  if (space != nullptr) {
    symtab::ident_node* node = node_of(reader, space);
    pragma_entry* entry = find_entry(*list, node);
    if (entry == nullptr) {
      entry = new_entry(reader, list, node);
      entry->is_namespace = true;
      entry->allow_expansion = allow_name_expansion;
    } else if (!entry->is_namespace) {
      internal_error(reader, "registering \"%s\" as both a pragma and a pragma namespace", space);
      return nullptr;
    } else if (entry->allow_expansion != allow_name_expansion) {
      // Whether the second name is expanded is read from the namespace entry before that name is
      // known, so the names of one namespace cannot differ in it.
      internal_error(
          reader, "registering pragmas in namespace \"%s\" with mismatched name expansion", space);
      return nullptr;
    }
    list = &entry->value.space;
  } else if (allow_name_expansion) {
    internal_error(reader, "registering pragma \"%s\" with name expansion and no namespace", name);
    return nullptr;
  }
  symtab::ident_node* node = node_of(reader, name);
  // Names must be unique within their list. The same name may exist at the top level and in a
  // namespace.
  if (pragma_entry* entry = find_entry(*list, node); entry != nullptr) {
    if (entry->is_namespace)
      internal_error(reader, "registering \"%s\" as both a pragma and a pragma namespace", name);
    else if (space != nullptr)
      internal_error(reader, "#pragma %s %s is already registered", space, name);
    else
      internal_error(reader, "#pragma %s is already registered", name);
    return nullptr;
  }
  return new_entry(reader, list, node);
}

// Passes false for name expansion, which fixes that choice for the namespace too: a later
// registration in "ZQL" that asks for name expansion is refused as a mismatch.
void register_builtin(preproc_reader* reader, const char* space, const char* name,
                      pragma_handler handler) {
  pragma_entry* entry = find_or_create_entry(reader, space, name, false);
  if (entry == nullptr) return;
  entry->is_builtin = true;
  entry->value.handler = handler;
}

// The operand "(" string ")" of push_macro, pop_macro and _Pragma: the
// string, or null.  An end of line met on the way is read again later.
bool read_pragma_string(preproc_reader* reader, preproc_token* string) {
  const preproc_token* t = next_token_without_padding(reader);
  // The end of line is put back because the callers go on to discard the rest of the directive and
  // need to find it there.
  if (t->kind == lex::CPP_EOF) {
    back_up(reader, 1);
    return false;
  }
  if (t->kind != lex::CPP_OPEN_PAREN) return false;
  t = next_token_without_padding(reader);
  if (t->kind == lex::CPP_EOF) {
    back_up(reader, 1);
    return false;
  }
  if (t->kind != lex::CPP_STRING && t->kind != lex::CPP_WSTRING && t->kind != lex::CPP_STRING16 &&
      t->kind != lex::CPP_STRING32 && t->kind != lex::CPP_UTF8STRING)
    return false;
  *string = *t;
  // STRING has been filled by now although the ")" may still be missing, so its content counts
  // only when the result is true.
  t = next_token_without_padding(reader);
  if (t->kind == lex::CPP_EOF) {
    back_up(reader, 1);
    return false;
  }
  return t->kind == lex::CPP_CLOSE_PAREN;
}

std::string unescape(const unsigned char* spelling, size_t length) {
  const unsigned char* p = spelling;
  const unsigned char* const end = spelling + length;
  if (p < end && *p == 'L') ++p;
  if (p < end) ++p;                                         // the opening quote
  // When nothing is left after the opening quote, LAST equals P and the result is empty; the
  // pointer never steps back before P.
  const unsigned char* const last = end > p ? end - 1 : p;  // the closing quote
  std::string text;
  while (p < last) {
    if (*p == '\\' && p + 1 < last && (p[1] == '\\' || p[1] == '"')) ++p;
    text += static_cast<char>(*p++);
  }
  return text;
}

std::string unescape(const preproc_token& string) {
  return unescape(string.val.str.text, string.val.str.length);
}

// The library's pragmas.

void do_once(preproc_reader* reader) {
  if (in_main_source_file(reader))
    errors::preproc_warning(reader, errors::reason_none, "#pragma once in main file");
  directives::expect_end_of_directive(reader, false, errors::reason_none);
  // The file is taken from the current buffer. For _Pragma("once") that is a temporary buffer,
  // which is why run_pragma_operator gives it the source file of the buffer below.
  files::mark_once_only(reader, files::buffer_file(files::current_buffer(reader)));
}

// Saves the current state of the named macro on the stack: undefined, builtin, or a user macro
// with its text, location and flags. The macro itself stays as it is.
void do_push_macro(preproc_reader* reader) {
  preproc_token string{};
  if (!read_pragma_string(reader, &string)) {
    errors::preproc_error(reader, errors::level_error, "invalid #pragma push_macro directive");
    directives::expect_end_of_directive(reader, false, errors::reason_none);
    directives::discard_directive_rest(reader);
    return;
  }
  const std::string name = unescape(string);
  directives::expect_end_of_directive(reader, false, errors::reason_none);
  directives::discard_directive_rest(reader);
  // Zeroed storage matters: without a user definition, DEFINITION stays null and FLAGS alone tells
  // what was saved.
  auto* record = static_cast<pushed_macro*>(Util::checked_calloc(1, sizeof(pushed_macro)));
  record->name = Util::checked_strdup(name.c_str());
  record->next = state(reader).pushed;
  // A name not seen before gets a node here that is no macro, and the record is then flagged as
  // undefined.
  symtab::ident_node* node = node_of(reader, name.c_str());
  const unsigned char* text = nullptr;
  if (node->kind == symtab::NODE_BUILTIN_MACRO) {
    record->flags |= pushed_was_builtin;
  } else if (node->kind == symtab::NODE_USER_MACRO) {
    text = macro::macro_definition_text(reader, node);
  }
  if (text != nullptr && node->kind == symtab::NODE_USER_MACRO && node->value.macro != nullptr) {
    const size_t length = std::strlen(reinterpret_cast<const char*>(text));
    // Two more bytes than the text: one for the newline at which pop_definition stops reading and
    // one for the terminator.
    record->definition = static_cast<char*>(Util::checked_malloc(length + 2));
    std::memcpy(record->definition, text, length);
    record->definition[length] = '\n';
    record->definition[length + 1] = '\0';
    const symtab::macro_definition* definition = node->value.macro;
    // The text does not carry the location or the flags, so they are kept beside it and put back
    // after the definition has been read again.
    record->definition_line = definition->definition_location;
    if (definition->flags & symtab::MACRO_IN_SYSTEM_HEADER)
      record->flags |= pushed_in_system_header;
    if (definition->flags & symtab::MACRO_USED) record->flags |= pushed_used;
  } else if (!(record->flags & pushed_was_builtin)) {
    record->flags |= pushed_was_undefined;
  }
  // One stack serves all names, newest first; do_pop_macro searches it by name.
  state(reader).pushed = record;
}

// Puts back the state RECORD saved of its macro.
void pop_definition(preproc_reader* reader, const pushed_macro* record) {
  const size_t name_length = std::strlen(record->name);
  auto* node = static_cast<symtab::ident_node*>(symtab::ident_table_lookup(
      reader->tables.hash_table, reinterpret_cast<const unsigned char*>(record->name),
      static_cast<uint32_t>(name_length), false));
  if (node == nullptr) return;
  // The client is told before the node is touched, while the present definition can still be seen.
  if (reader->callbacks.before_definition_change != nullptr)
    reader->callbacks.before_definition_change(reader);
  // A macro popped inside its own expansion (through _Pragma) stays
  // disabled there, or its name at the end of the expansion would start it
  // again without end.
  const uint32_t disabled = node->flags & symtab::NODE_DISABLED;
  if (symtab::node_is_macro(node)) {
    // The callback and the unused-macro report both come before the definition is freed, as they
    // are given the node that still holds it.
    if (reader->callbacks.on_undef != nullptr)
      reader->callbacks.on_undef(reader, reader->directive.location, node);
    if (reader->options.warn_unused_macros) macro::report_unused_macro(reader, node, nullptr);
    macro::free_macro_definition(node);
  }
  // The macro has been removed above, which is the whole of the saved state in this case.
  if (record->flags & pushed_was_undefined) return;
  if (record->flags & pushed_was_builtin) {
    reader::reinstall_special_builtin(reader, record->name);
    node->flags |= disabled;
    return;
  }
  // The definition's text after its name, up to the end of its first line,
  // read as the rest of a #define line.
  const char* text = record->definition;
  // The saved text begins with the macro's name, which ends at "(", a space or the newline. "F(x)
  // x+1" leaves "(x) x+1", "N 3" leaves " 3", and an empty macro "N" leaves nothing. Keeping the
  // "(" or the space preserves the difference between function-like and object-like macros.
  const size_t name_end = std::strcspn(text, "( \n");
  const char* rest = text + name_end;
  const size_t rest_length = std::strcspn(rest, "\n");
  // The content takes rest_length bytes and a newline; the 16 bytes after it stay zero and are not
  // counted in the length given to the buffer.
  auto* storage = static_cast<unsigned char*>(Util::checked_calloc(rest_length + 17, 1));
  std::memcpy(storage, rest, rest_length);
  storage[rest_length] = '\n';
  buffers::input_buffer* buffer =
      buffers::push_input_buffer(reader, storage, rest_length + 1, true);
  // From here the storage belongs to the buffer, so it is not freed in this function.
  buffer->owned_storage = storage;
  buffers::prepare_line(reader);
  // The definition is read as if in a system header. Any such mark it gets from this is replaced
  // by the saved one below.
  buffer->system_level = 1;
  const bool created = macro::create_macro_definition(reader, node, 0);
  buffers::pop_input_buffer(reader);
  // A definition that no longer reads (one made from a client's text that
  // a #define would refuse) leaves the name undefined.
  if (!created || node->kind != symtab::NODE_USER_MACRO || node->value.macro == nullptr) return;
  node->flags |= disabled;
  symtab::macro_definition* definition = node->value.macro;
  // Diagnostics about the macro should point at the original #define and not into the temporary
  // buffer.
  definition->definition_location = record->definition_line;
  // Both flags are cleared first, because creating the definition may have set them; then the
  // saved ones are added. A macro pushed as used and popped is thus used again.
  definition->flags &= static_cast<uint8_t>(~(symtab::MACRO_IN_SYSTEM_HEADER | symtab::MACRO_USED));
  if (record->flags & pushed_in_system_header) definition->flags |= symtab::MACRO_IN_SYSTEM_HEADER;
  if (record->flags & pushed_used) definition->flags |= symtab::MACRO_USED;
}

// DEFINITION is null for a builtin or undefined macro, which free accepts.
void free_record(pushed_macro* record) {
  std::free(record->definition);
  std::free(record->name);
  std::free(record);
}

void do_pop_macro(preproc_reader* reader) {
  preproc_token string{};
  if (!read_pragma_string(reader, &string)) {
    errors::preproc_error(reader, errors::level_error, "invalid #pragma pop_macro directive");
    directives::discard_directive_rest(reader);
    return;
  }
  const std::string name = unescape(string);
  directives::discard_directive_rest(reader);
  // LINK is the pointer that leads to the record, so a record can be taken out of the middle
  // without a special case for the head. After pushes of A, B, A, popping A removes the newest A
  // and leaves B, A. A name that was never pushed changes nothing and gives no message.
  for (pushed_macro** link = &state(reader).pushed; *link != nullptr; link = &(*link)->next) {
    pushed_macro* record = *link;
    if (std::strcmp(record->name, name.c_str()) != 0) continue;
    *link = record->next;
    // The record has already been unlinked, but it must stay allocated until its text has been
    // read.
    pop_definition(reader, record);
    free_record(record);
    return;
  }
}

void do_poison(preproc_reader* reader) {
  lex::lexer_state& s = lexer(reader);
  // Lets this directive name identifiers that are already poisoned. Both ways out of the loop
  // reach the reset after it; a return inside the loop would leave the setting on for the rest of
  // the input.
  s.poisoned_ok = true;
  for (;;) {
    // Reads without macro expansion, so a macro's own name is poisoned and not what it expands to.
    const preproc_token* t = token_stream::_cpp_lex_token(reader);
    if (t->kind == lex::CPP_EOF) break;
    if (t->kind != lex::CPP_NAME) {
      errors::preproc_error(reader, errors::level_error, "invalid #pragma ZQL poison directive");
      break;
    }
    symtab::ident_node* node = t->val.ident.node;
    // Poisoning twice is harmless and keeps the location recorded the first time.
    if (node->flags & symtab::NODE_POISONED) continue;
    if (symtab::node_is_macro(node))
      errors::preproc_warning(reader, errors::reason_none, "poisoning existing macro \"%s\"",
                              node->spelling);
    // Comes after the warning, which depends on the node still being a macro.
    macro::free_macro_definition(node);
    node->flags |= symtab::NODE_POISONED | symtab::NODE_DIAGNOSTIC;
    identifiers::record_poisoning(reader->tables, node, t->location);
  }
  s.poisoned_ok = false;
}

void do_system_header(preproc_reader* reader) {
  if (in_main_source_file(reader)) {
    errors::preproc_warning(reader, errors::reason_none,
                            "#pragma system_header ignored outside include file");
    return;
  }
  directives::expect_end_of_directive(reader, false, errors::reason_none);
  directives::discard_directive_rest(reader);
  files::make_system_header(reader, true, false);
}

// Compares the date of the current file with that of the named one. A negative result means the
// file was not found, a positive one that the current file is older; 0 passes silently. NAME is
// owned here and freed at the end.
void do_dependency(preproc_reader* reader) {
  bool angle = false;
  line_map::location_t operand = 0;
  char* name = directives::parse_header_operand(reader, &angle, nullptr, &operand);
  if (name == nullptr) return;
  const int ordering = files::compare_file_date(reader, name, angle);
  if (ordering < 0) {
    errors::preproc_warning(reader, errors::reason_none, "cannot find source file %s", name);
  } else if (ordering > 0) {
    errors::preproc_warning(reader, errors::reason_none, "current file is older than %s", name);
    line_map::location_t where = 0;
    // Looks for text after the file name. If there is some, the token is put back and the rest of
    // the line is quoted in a second warning.
    const preproc_token* next = next_token(reader, &where);
    if (next->kind != lex::CPP_EOF) {
      where = next->location;
      back_up(reader, 1);
      lex::lexer_state& s = lexer(reader);
      // The user's message is quoted as written, without expanding macros that occur in it.
      s.prevent_expansion++;
      char* text = spelling::line_as_text(reader, nullptr);
      s.prevent_expansion--;
      errors::preproc_warning_with_line(reader, errors::reason_none, where, 0, "%s", text);
      std::free(text);
    }
  }
  std::free(name);
}

// Takes one ordinary string literal; a prefixed literal, any other token or an empty result is
// reported as an invalid directive. The literal is interpreted without translation to the
// execution character set.
void report_message_pragma(preproc_reader* reader, bool error) {
  const preproc_token* t = token_stream::_cpp_lex_token(reader);
  charset::literal_string text{};
  bool valid = false;
  if (t->kind == lex::CPP_STRING) {
    const charset::literal_string from{t->val.str.length, t->val.str.text};
    valid = charset::interpret_string_untranslated(reader, &from, 1, &text, lex::CPP_STRING) &&
            text.length != 0;
  }
  if (!valid) {
    errors::preproc_error(reader, errors::level_error, "invalid \"#pragma ZQL %s\" directive",
                          error ? "error" : "warning");
  } else {
    // Ends the message at the first NUL but never reads past the given length, so the text needs
    // no terminator.
    const std::string message(reinterpret_cast<const char*>(text.text),
                              strnlen(reinterpret_cast<const char*>(text.text), text.length));
    // The text goes through "%s", so a percent sign in the user's message is not taken as a
    // format.
    if (error)
      errors::preproc_error(reader, errors::level_error, "%s", message.c_str());
    else
      errors::preproc_warning(reader, errors::reason_none, "%s", message.c_str());
  }
  // TEXT starts out null, so this also holds when no literal was interpreted.
  std::free(const_cast<unsigned char*>(text.text));
}

void do_warning(preproc_reader* reader) { report_message_pragma(reader, false); }
void do_error(preproc_reader* reader) { report_message_pragma(reader, true); }

// The registration with each reader's identifier tables, after the
// directive names.
// The position of the lexer's token runs COUNT tokens on.
void step_forward(lex::lexer_state& s, uint32_t count) {
  // The move to the next run is made just before a step that needs it. The position may therefore
  // rest on a run's end after the last step, which the next step takes care of.
  while (count-- > 0) {
    if (s.current_token == s.current_run->end) {
      s.current_run = lex::next_token_run(s.current_run);
      s.current_token = s.current_run->first;
    }
    s.current_token++;
  }
}

// Walks depth first: a namespace's name, then its members, then the next entry. restore_names must
// walk in the same order, because the saved names are matched by position alone. The names are
// copied because the spellings belong to the nodes.
void fill_names(const pragma_entry* list, char** saved, size_t& index) {
  for (const pragma_entry* e = list; e != nullptr; e = e->next) {
    saved[index++] = Util::checked_strdup(reinterpret_cast<const char*>(e->name_node->spelling));
    if (e->is_namespace) fill_names(e->value.space, saved, index);
  }
}

// Looks each saved name up in the reader's present tables, stores the new node and frees the copy.
void restore_names(preproc_reader* reader, pragma_entry* list, char** saved, size_t& index) {
  for (pragma_entry* e = list; e != nullptr; e = e->next) {
    char* name = saved[index++];
    e->name_node = node_of(reader, name);
    std::free(name);
    if (e->is_namespace) restore_names(reader, e->value.space, saved, index);
  }
}

}  // namespace

// Frees the records that were pushed and never popped. Registry entries are not touched, as they
// live in definition storage.
void release_pragma_state(preproc_reader* reader) {
  pushed_macro* record = state(reader).pushed;
  while (record != nullptr) {
    pushed_macro* next = record->next;
    free_record(record);
    record = next;
  }
  state(reader).pushed = nullptr;
}

void register_pragma_handler(preproc_reader* reader, const char* space, const char* name,
                             pragma_handler handler, bool allow_expansion) {
  // process_pragma_directive calls the handler without a check, so a null one is refused at
  // registration.
  if (handler == nullptr) {
    errors::preproc_error(reader, errors::level_ice, "registering pragma with NULL handler");
    return;
  }
  pragma_entry* entry = find_or_create_entry(reader, space, name, false);
  if (entry == nullptr) return;
  entry->allow_expansion = allow_expansion;
  entry->value.handler = handler;
}

void register_deferred_pragma(preproc_reader* reader, const char* space, const char* name,
                              uint32_t identifier, bool allow_expansion,
                              bool allow_name_expansion) {
  pragma_entry* entry = find_or_create_entry(reader, space, name, allow_name_expansion);
  if (entry == nullptr) return;
  entry->is_deferred = true;
  entry->allow_expansion = allow_expansion;
  entry->value.identifier = identifier;
}

// None of these allows expansion, so the handlers read their operands with macros held back.
void register_builtin_pragmas(preproc_reader* reader) {
  register_builtin(reader, nullptr, "once", do_once);
  register_builtin(reader, nullptr, "push_macro", do_push_macro);
  register_builtin(reader, nullptr, "pop_macro", do_pop_macro);
  register_builtin(reader, "ZQL", "poison", do_poison);
  register_builtin(reader, "ZQL", "system_header", do_system_header);
  register_builtin(reader, "ZQL", "dependency", do_dependency);
  register_builtin(reader, "ZQL", "warning", do_warning);
  register_builtin(reader, "ZQL", "error", do_error);
}

void process_pragma_directive(preproc_reader* reader) {
  lex::lexer_state& s = lexer(reader);
  s.prevent_expansion++;
  line_map::location_t location = 0;
  const preproc_token* t = next_token(reader, &location);
  // Copied by value, because reading the second name could otherwise change what T points at.
  const preproc_token first = *t;
  preproc_token second{};
  uint32_t read = 1;
  pragma_entry* entry = nullptr;
  if (first.kind == lex::CPP_NAME) {
    entry = find_entry(state(reader).registry, first.val.ident.node);
    if (entry != nullptr && entry->is_namespace) {
      const bool expand_name = entry->allow_expansion;
      // Expansion is opened for the second name alone, then held back again so that the rest of
      // the function finds the counter as before.
      if (expand_name) s.prevent_expansion--;
      second = *next_token(reader, nullptr);
      if (expand_name) s.prevent_expansion++;
      read = 2;
      entry = second.kind == lex::CPP_NAME ? find_entry(entry->value.space, second.val.ident.node)
                                           : nullptr;
    }
  }
  if (entry != nullptr && entry->is_deferred) {
    preproc_token& result = s.directive_result;
    result.kind = lex::CPP_PRAGMA;
    result.location = location;
    result.flags = first.flags;
    result.val.pragma = entry->value.identifier;
    s.in_deferred_pragma = true;
    s.pragma_allows_expansion = entry->allow_expansion;
    if (entry->allow_expansion) s.prevent_expansion--;
    return;
  }
  if (entry != nullptr) {
    if (reader->callbacks.on_line_change != nullptr)
      reader->callbacks.on_line_change(reader, &first, 0);
    // The counter is lowered before the handler or after it, never both, so it ends where it
    // started.
    const bool expand = entry->allow_expansion;
    if (expand) s.prevent_expansion--;
    entry->value.handler(reader);
    if (!expand) s.prevent_expansion--;
    return;
  }
  if (reader->callbacks.on_unknown_pragma != nullptr) {
    // The client is to see the names again. Two names read through a macro context are pushed as
    // copies instead of being stepped back over. NO_EXPAND stops a second expansion, and
    // PREV_WHITE keeps the space between them.
    if (read == 2 && in_macro_context(reader)) {
      auto* copies =
          static_cast<preproc_token*>(macro::definition_storage(reader, 2 * sizeof(preproc_token)));
      copies[0] = first;
      copies[1] = second;
      copies[0].flags |= lex::NO_EXPAND;
      copies[1].flags |= lex::NO_EXPAND | lex::PREV_WHITE;
      push_tokens(reader, copies, 2);
    } else {
      back_up(reader, read);
    }
    reader->callbacks.on_unknown_pragma(reader, reader->directive.location);
  }
  s.prevent_expansion--;
}

// Runs the operand of a _Pragma as a directive in the middle of other text. The lexer's position
// and macro context are set aside, the string is processed in its own buffer, and the outcome is
// pushed as tokens after everything is back in place. Returns false, with an error reported, when
// the operand is no parenthesized string.
bool run_pragma_operator(preproc_reader* reader, line_map::location_t expansion_location) {
  lex::lexer_state& s = lexer(reader);
  s.keep_tokens++;
  preproc_token string{};
  const bool have_string = read_pragma_string(reader, &string);
  s.keep_tokens--;
  s.directive_result.kind = lex::CPP_PADDING;
  if (!have_string) {
    errors::preproc_error(reader, errors::level_error,
                          "_Pragma takes a parenthesized string literal");
    return false;
  }
  const std::string text = unescape(string);

  void* saved_context = macro_expand::enter_fresh_context(reader);
  lex::token_block* const saved_run = s.current_run;
  preproc_token* const saved_token = s.current_token;
  const uint32_t saved_lookahead = s.lookahead;
  // Tokens still to be read again keep their places: the pragma's own are
  // lexed after them.
  step_forward(s, s.lookahead);
  // With no lookahead pending, the next token is lexed from the new buffer.
  s.lookahead = 0;
  s.keep_tokens++;

  auto* storage = static_cast<unsigned char*>(Util::checked_calloc(text.size() + 17, 1));
  std::memcpy(storage, text.data(), text.size());
  storage[text.size()] = '\n';
  buffers::input_buffer* below = files::current_buffer(reader);
  buffers::input_buffer* buffer =
      buffers::push_input_buffer(reader, storage, text.size() + 1, true);
  buffer->owned_storage = storage;
  if (below != nullptr) buffer->source_file = below->source_file;
  directives::begin_directive_state(reader);
  buffers::prepare_line(reader);
  const directives::directive_entry* saved_directive = reader->directive.current;
  reader->directive.current = &directives::directive_row(directives::kind_pragma);
  process_pragma_directive(reader);
  const bool deferred = s.directive_result.kind == lex::CPP_PRAGMA;
  if (deferred) s.directive_result.flags |= lex::PRAGMA_OP;
  directives::finish_directive_state(reader, true);
  reader->directive.current = saved_directive;

  std::vector<preproc_token> tokens;
  if (deferred) {
    tokens.reserve(50);
    tokens.push_back(s.directive_result);
    for (;;) {
      preproc_token t = *next_token(reader, nullptr);
      if (t.kind == lex::CPP_EOF) {
        // The line ended without its end-of-pragma token (which expansion
        // may have taken): the client still gets one.
        t.kind = lex::CPP_PRAGMA_EOL;
        s.in_deferred_pragma = false;
      }
      // Expansion has been done by now where it was allowed. The mark keeps the tokens from being
      // expanded again when they are read back.
      t.flags |= lex::NO_EXPAND;
      tokens.push_back(t);
      if (t.kind == lex::CPP_PRAGMA_EOL) break;
    }
    // Positions in the temporary buffer mean nothing to the user, so the tokens take the place
    // where the operator was expanded.
    for (preproc_token& t : tokens) t.location = expansion_location;
  } else if (reader->callbacks.on_line_change != nullptr) {
    // A handler may have moved the client to another line. A copy of the padding token with the
    // operator's location brings it back.
    preproc_token at = reader->padding_template;
    at.location = expansion_location;
    reader->callbacks.on_line_change(reader, &at, 0);
  }

  // A handler that left a buffer of its own open would make the pop below remove the wrong one.
  CPP_CHECK(files::current_buffer(reader) == buffer, "run_pragma_operator");
  // The source file is borrowed from the buffer below, so the link is cut before this buffer is
  // popped.
  buffer->source_file = nullptr;
  buffers::pop_input_buffer(reader);
  s.keep_tokens--;
  // The old context must be back before anything is pushed, so that the result lands where the
  // _Pragma stood.
  macro_expand::leave_fresh_context(reader, saved_context);
  s.current_run = saved_run;
  s.current_token = saved_token;
  s.lookahead = saved_lookahead;
  if (deferred) {
    const size_t bytes = tokens.size() * sizeof(preproc_token);
    // The vector ends with this function, but the pushed tokens are read later, so they are copied
    // to definition storage.
    auto* kept = static_cast<preproc_token*>(macro::definition_storage(reader, bytes));
    std::memcpy(static_cast<void*>(kept), tokens.data(), bytes);
    push_tokens(reader, kept, static_cast<uint32_t>(tokens.size()));
  } else {
    push_tokens(reader, &reader->padding_template, 1);
  }
  return true;
}

char** save_pragma_names(preproc_reader* reader) {
  const size_t count = count_pragma_entries(state(reader).registry);
  auto** saved = static_cast<char**>(Util::checked_malloc((count + 1) * sizeof(char*)));
  size_t index = 0;
  fill_names(state(reader).registry, saved, index);
  saved[index] = nullptr;
  return saved;
}

// Takes ownership of SAVED: the strings are freed as they are used, and the array at the end.
void restore_pragma_names(preproc_reader* reader, char** saved) {
  size_t index = 0;
  restore_names(reader, state(reader).registry, saved, index);
  std::free(saved);
}

// A namespace counts as one entry plus its members, which matches the names written by fill_names.
size_t count_pragma_entries(const pragma_entry* list) {
  size_t count = 0;
  for (const pragma_entry* e = list; e != nullptr; e = e->next) {
    ++count;
    if (e->is_namespace) count += count_pragma_entries(e->value.space);
  }
  return count;
}

// The result is a heap copy that the caller owns. It is made from a C string, so it ends at the
// first NUL.
char* unescape_pragma_string(const unsigned char* spelling, size_t length) {
  return Util::checked_strdup(unescape(spelling, length).c_str());
}

}  // namespace pragmas
