/*
 * Turns one line of text into a macro definition hung on an identifier node, or takes a definition
 * away again. The public define functions differ in how they prepare the text: they format it,
 * rewrite its '=' or switch an option, and then all meet in run_define. There a cursor moves from
 * left to right through the name, the parameters and the replacement, each reader leaving it just
 * after what it took. A reader that fails has already reported its error, so its caller just
 * returns.
 */
#include "compiler/cpp/directives.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/cpp/errors.h"
#include "compiler/cpp/identifiers.h"
#include "compiler/cpp/macro.h"
#include "compiler/cpp/reader.h"
#include "core/util.h"
#include "core/util_text.h"

namespace directives {
namespace {

// Bytes of 128 and above do not count, so a name spelled with them ends there or does not start at
// all.
bool is_identifier_char(const preproc_reader* reader, unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         (c == '$' && reader->options.dollars_in_identifiers);
}

// A newline is not a blank here; read_replacement treats it as the end of the text.
bool is_blank(unsigned char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; }

// The length of the identifier at TEXT, 0 when none starts there.
size_t identifier_length(const preproc_reader* reader, const char* text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  // A digit may continue a name but not start one: "x1" gives 2, "1x" gives 0.
  if (*p >= '0' && *p <= '9') return 0;
  size_t n = 0;
  while (p[n] != '\0' && is_identifier_char(reader, p[n])) ++n;
  return n;
}

// TEXT need not end after the name, since LENGTH bounds it. Callers compare the nodes by address,
// which relies on one spelling having one node.
symtab::ident_node* node_of(preproc_reader* reader, const char* text, size_t length) {
  return identifiers::lookup_identifier(
      reader->tables, reinterpret_cast<const unsigned char*>(text), static_cast<uint32_t>(length));
}

// The name of a definition or an #undef: a node, or null after the error.
symtab::ident_node* read_macro_name(preproc_reader* reader, const char*& p, const char* directive) {
  while (is_blank(static_cast<unsigned char>(*p))) ++p;
  const size_t length = identifier_length(reader, p);
  if (length == 0) {
    if (*p == '\0')
      errors::preproc_error(reader, errors::level_error, "no macro name given in #%s directive",
                            directive);
    else
      errors::preproc_error(reader, errors::level_error, "macro names must be identifiers");
    return nullptr;
  }
  symtab::ident_node* node = node_of(reader, p, length);
  p += length;
  if (node == reader->tables.n_defined) {
    errors::preproc_error(reader, errors::level_error, "\"%s\" cannot be used as a macro name",
                          node->spelling);
    return nullptr;
  }
  return node;
}

// The length of the token at P as a message names it: a run of
// identifier characters (a number too), else one character.
size_t token_length(const char* p) {
  // The result is at least 1, so a caller handles the end of the text before asking. A '$' is not
  // part of a run here, whatever the options say.
  size_t n = 0;
  auto is_word = [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  };
  while (p[n] != '\0' && is_word(static_cast<unsigned char>(p[n]))) ++n;
  return n == 0 ? 1 : n;
}

// The parameter list after '(': false after its error.
bool read_parameters(preproc_reader* reader, const char*& p,
                     std::vector<symtab::ident_node*>& parameters, bool& variadic) {
  // AFTER_NAME is true when the last thing read was a parameter name, the one state in which a
  // comma is accepted. "()" passes because the list is still empty, while "(a,)" fails at ')'
  // because a name must follow the comma.
  bool after_name = false;
  for (;;) {
    while (is_blank(static_cast<unsigned char>(*p))) ++p;
    const size_t length = identifier_length(reader, p);
    if (length != 0) {
      if (after_name || variadic) {
        // The first message takes no arguments; printf-style formatting ignores the surplus length
        // and pointer.
        errors::preproc_error(
            reader, errors::level_error,
            variadic ? "expected ')' after \"...\"" : "expected ',' or ')', found \"%.*s\"",
            static_cast<int>(length), p);
        return false;
      }
      symtab::ident_node* node = node_of(reader, p, length);
      for (const symtab::ident_node* seen : parameters)
        if (seen == node) {
          errors::preproc_error(reader, errors::level_error, "duplicate macro parameter \"%s\"",
                                node->spelling);
          return false;
        }
      parameters.push_back(node);
      p += length;
      after_name = true;
      continue;
    }
    if (*p == ')' && (after_name || parameters.empty() || variadic)) {
      ++p;
      return true;
    }
    if (*p == ',' && after_name && !variadic) {
      ++p;
      after_name = false;
      continue;
    }
    if (std::strncmp(p, "...", 3) == 0 && !variadic) {
      p += 3;
      variadic = true;
      // "(a, ...)" adds the node n_va_args as the second parameter. "(a, b...)" adds nothing,
      // because b, already in the list, stands for the variable arguments.
      if (!after_name) parameters.push_back(reader->tables.n_va_args);
      // From here VARIADIC alone lets ')' through, and every other token is an error.
      after_name = false;
      continue;
    }
    if (*p == '\0')
      errors::preproc_error(reader, errors::level_error,
                            variadic     ? "expected ')' after \"...\""
                            : after_name ? "expected ')' before end of line"
                                         : "expected parameter name before end of line");
    else
      errors::preproc_error(reader, errors::level_error,
                            variadic     ? "expected ')' after \"...\""
                            : after_name ? "expected ',' or ')', found \"%.*s\""
                                         : "expected parameter name, found \"%.*s\"",
                            static_cast<int>(token_length(p)), p);
    return false;
  }
}

// The replacement: the white space runs between its parts as one blank,
// none at either end.
std::string read_replacement(const char* p) {
  // A blank is held back until a further character arrives, so leading and trailing runs vanish: "
  // a \t b " becomes "a b".
  std::string text;
  bool blank = false;
  for (; *p != '\0' && *p != '\n'; ++p) {
    if (is_blank(static_cast<unsigned char>(*p))) {
      blank = true;
      continue;
    }
    if (blank && !text.empty()) text += ' ';
    blank = false;
    text += *p;
  }
  return text;
}

// Name and parameter errors return before a definition is created, leaving the node's old one in
// place. A parameter error comes after before_definition_change has run, so that callback does not
// promise a new definition.
void run_define(preproc_reader* reader, const char* text) {
  const char* p = text;
  symtab::ident_node* node = read_macro_name(reader, p, "define");
  if (node == nullptr) return;
  if (reader->callbacks.before_definition_change != nullptr)
    reader->callbacks.before_definition_change(reader);
  std::vector<symtab::ident_node*> parameters;
  bool variadic = false;
  // The '(' must touch the name: "F(x) x" takes a parameter, while "F (x) x" is an object-like
  // macro replaced by "(x) x".
  const bool function_like = *p == '(';
  if (function_like) {
    ++p;
    if (!read_parameters(reader, p, parameters, variadic)) return;
  } else if (*p != '\0' && !is_blank(static_cast<unsigned char>(*p))) {
    // These are warnings, not errors: "A+1" still defines A as "+1".
    if (reader->options.c99_semantics)
      errors::preproc_pedantic_warning(reader, errors::reason_none,
                                       reader->options.cxx_mode
                                           ? "ISO C++11 requires whitespace after the macro name"
                                           : "ISO C99 requires whitespace after the macro name");
    else
      errors::preproc_warning(reader, errors::reason_none,
                              "missing whitespace after the macro name");
  }
  const std::string replacement = read_replacement(p);
  symtab::macro_definition* definition =
      macro::new_macro_definition(reader, reader->line_maps->top_line_location);
  // The flag, not the parameter count, marks a function-like macro, since "F()" has a count of 0.
  if (function_like) definition->flags |= symtab::MACRO_FUNCTION_LIKE;
  if (variadic) definition->flags |= symtab::MACRO_VARIADIC;
  definition->parameter_count = static_cast<uint16_t>(parameters.size());
  if (!parameters.empty()) {
    // The vector dies with this call, so the list is copied into storage that belongs to the
    // definitions.
    definition->parameters = static_cast<symtab::ident_node**>(
        macro::definition_storage(reader, parameters.size() * sizeof(symtab::ident_node*)));
    std::memcpy(definition->parameters, parameters.data(),
                parameters.size() * sizeof(symtab::ident_node*));
  }
  // The replacement is kept as text, and this count is its length in characters.
  definition->token_count = static_cast<uint32_t>(replacement.size());
  definition->replacement_text = static_cast<const unsigned char*>(
      Util::obstack_copy0(&reader->definition_storage, replacement.c_str(), replacement.size()));
  macro::install_macro_definition(reader, node, definition);
  if (reader->callbacks.on_define != nullptr)
    reader->callbacks.on_define(reader, reader->line_maps->top_line_location, node);
  // Cleared last, so the new definition starts out unused even if the steps above set the mark.
  node->flags &= ~symtab::NODE_USED;
}

}  // namespace

// An '=' has no special meaning here: "X=1" would define X as "=1" with a whitespace warning, and
// a bare "X" gets an empty replacement.
void define_builtin_text(preproc_reader* reader, const char* text) { run_define(reader, text); }

void define_macro_from_text(preproc_reader* reader, const char* text) {
  std::string line(text);
  // Just the first '=' is replaced: "EQ(a,b)=a==b" becomes "EQ(a,b) a==b". "X" becomes "X 1", and
  // "X=" gives an empty replacement.
  const size_t equals = line.find('=');
  if (equals == std::string::npos)
    line += " 1";
  else
    line[equals] = ' ';
  run_define(reader, line.c_str());
}

void define_macro_quietly(preproc_reader* reader, const char* text) {
  // A reference to the reader's live option, so everything called during the definition sees it
  // off. The saved value is put back rather than true, since it may have been off before.
  bool& option = reader->options.warn_unused_macros;
  const bool saved = option;
  option = false;
  define_macro_from_text(reader, text);
  option = saved;
}

// Text after the name does not stop the work: "X y" undefines X and then draws the pedantic
// warning.
void undefine_macro_by_name(preproc_reader* reader, const char* name) {
  const char* p = name;
  symtab::ident_node* node = read_macro_name(reader, p, "undef");
  if (node == nullptr) return;
  if (reader->callbacks.before_definition_change != nullptr)
    reader->callbacks.before_definition_change(reader);
  const line_map::location_t location = reader->line_maps->top_line_location;
  // Called before the macro is removed, so the client can still look at the old definition on the
  // node.
  if (reader->callbacks.on_undef != nullptr) reader->callbacks.on_undef(reader, location, node);
  macro::undefine_macro(reader, node);
  while (is_blank(static_cast<unsigned char>(*p))) ++p;
  if (*p != '\0')
    errors::preproc_pedantic_warning(reader, errors::reason_none,
                                     "extra tokens at end of #undef directive");
}

namespace {

// Declared apart from its body because GCC does not accept a trailing attribute on a definition.
// The 0 says that the arguments come as a va_list and cannot be checked here.
void define_formatted(preproc_reader* reader, void (*define)(preproc_reader*, const char*),
                      const char* format, va_list arguments) __attribute__((format(printf, 3, 0)));
void define_formatted(preproc_reader* reader, void (*define)(preproc_reader*, const char*),
                      const char* format, va_list arguments) {
  // The string belongs to this function and is freed once DEFINE returns, so DEFINE must not keep
  // pointers into it.
  char* text = Util::format_new_string_va(format, arguments);
  define(reader, text);
  std::free(text);
}

}  // namespace

void define_macro_formatted(preproc_reader* reader, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  define_formatted(reader, define_macro_from_text, format, arguments);
  va_end(arguments);
}

void define_macro_formatted_quietly(preproc_reader* reader, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  define_formatted(reader, define_macro_quietly, format, arguments);
  va_end(arguments);
}

// Unlike undefine_macro_by_name, this resets the nodes directly and calls neither
// before_definition_change nor on_undef.
void undefine_all_macros(preproc_reader* reader) {
  identifiers::for_each_identifier(
      reader->tables,
      [](preproc_reader*, symtab::ident_header* entry, void*) {
        // The table hands out the header part of its entries; the cast relies on every entry being
        // a full ident_node.
        auto* node = static_cast<symtab::ident_node*>(entry);
        node->kind = symtab::NODE_PLAIN;
        node->flags &= ~(symtab::NODE_POISONED | symtab::NODE_DISABLED | symtab::NODE_USED);
        node->value.macro = nullptr;
        return 1;
      },
      nullptr);
}

}  // namespace directives
