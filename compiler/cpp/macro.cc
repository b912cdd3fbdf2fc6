/*
 * Builds, stores, compares and retires the definitions that #define and #undef attach to
 * identifier nodes. A definition is read by turning its parameters' nodes temporarily into macro
 * arguments, collecting the replacement tokens in a vector, giving the nodes back their old state,
 * and copying the result into the reader's definition storage before it is installed on the node.
 * Definitions may also arrive as text, without their body or not loaded at all, so code that needs
 * the contents first goes through complete_macro_definition or lex_text_replacement. The
 * __VA_OPT__ tracker is a small state machine fed one token at a time.
 */
#include "compiler/cpp/macro.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/cpp/buffers.h"
#include "compiler/cpp/errors.h"
#include "compiler/cpp/identifiers.h"
#include "compiler/cpp/internal-error.h"
#include "compiler/cpp/lexer-state.h"
#include "compiler/cpp/reader.h"
#include "compiler/cpp/spelling.h"
#include "compiler/cpp/token-stream.h"
#include "compiler/cpp/traditional.h"
#include "core/util.h"

namespace macro {

namespace {

// A parameter's node as it was before the definition made it one.
struct saved_parameter {
  // The node whose meaning is borrowed while the definition is read; it can be a macro in its own
  // right, so kind and value both have to come back.
  symtab::ident_node* node;
  decltype(symtab::ident_node::value) value;
  uint32_t kind;
};

// The parameters of the definition being read, with the saved state of
// their nodes.
struct parameter_list {
  std::vector<saved_parameter> saved;
  // In order of declaration: the parameter at position i here has argument index i + 1. These
  // outlive the restoring of the nodes, since the definition's parameter array is copied from them
  // afterwards.
  std::vector<symtab::ident_node*> spellings;
  bool variadic = false;
};

// False after "duplicate macro parameter".
bool save_macro_parameter(preproc_reader* reader, parameter_list& list, symtab::ident_node* node,
                          symtab::ident_node* spelling) {
  // A node that already has this kind was made a parameter earlier in the same list, so the kind
  // alone detects a duplicate without a search.
  if (node->kind == symtab::NODE_MACRO_ARGUMENT) {
    errors::preproc_error(reader, errors::level_error, "duplicate macro parameter \"%s\"",
                          node->spelling);
    return false;
  }
  // The old value and kind have to be recorded before the two assignments below overwrite them.
  list.saved.push_back({node, node->value, node->kind});
  list.spellings.push_back(spelling);
  node->kind = symtab::NODE_MACRO_ARGUMENT;
  // Taken after the push, so indices count from 1: in f(x, y), x gets 1 and y gets 2.
  node->value.argument_index = static_cast<uint32_t>(list.spellings.size());
  return true;
}

// Every parameter node gets its own kind and value back, last first.
void restore_macro_parameters(parameter_list& list) {
  for (auto it = list.saved.rbegin(); it != list.saved.rend(); ++it) {
    it->node->kind = it->kind;
    it->node->value = it->value;
  }
  // Only the saved states are dropped. The spellings stay for the caller, and a second call would
  // change nothing.
  list.saved.clear();
}

bool is_comment(const preproc_token* token) { return token->kind == lex::CPP_COMMENT; }

// The parameter list after '(': false after its error.
bool read_macro_parameters(preproc_reader* reader, parameter_list& list) {
  const reader::reader_options& o = reader->options;
  // True just after a parameter name, when a comma, a closing parenthesis or an ellipsis may
  // follow; false where a name is expected. In the switch, 'continue' accepts the token and
  // 'break' leads to the error report below it.
  bool after_name = false;
  for (;;) {
    const preproc_token* token = token_stream::_cpp_lex_token(reader);
    const char* message = nullptr;
    switch (token->kind) {
      case lex::CPP_NAME:
        if (after_name || list.variadic) break;
        if (!save_macro_parameter(reader, list, token->val.ident.node, token->val.ident.spelling))
          return false;
        after_name = true;
        continue;
      case lex::CPP_CLOSE_PAREN:
        // An empty list is complete at once, and a variadic one has nothing left to wait for.
        // Otherwise a name must have come last: "(a,)" falls through with after_name false, fails
        // the comma test too, and ends as "expected parameter name".
        if (after_name || list.spellings.empty() || list.variadic) return true;
        [[fallthrough]];
      case lex::CPP_COMMA:
        if (after_name && !list.variadic) {
          after_name = false;
          continue;
        }
        break;
      case lex::CPP_ELLIPSIS:
        if (list.variadic) break;
        // Without a name before it, the ellipsis declares __VA_ARGS__ as a parameter like any
        // other, with the next index. After a name, as in "args...", that name is already saved
        // and itself becomes the variable parameter, so nothing is added.
        if (!after_name) {
          if (!save_macro_parameter(reader, list, reader->tables.n_va_args,
                                    reader->tables.n_va_args))
            return false;
          // Lets __VA_ARGS__ appear in the replacement list. The caller has to switch it off again
          // once the definition is read, whether or not that succeeded.
          reader->lexer.va_args_ok = true;
          if (!o.c99_semantics && o.pedantic_warnings && o.warn_variadic_macros)
            errors::preproc_pedantic_warning(
                reader, errors::reason_variadic_macros,
                o.cxx_mode ? "anonymous variadic macros were introduced in C++11"
                           : "anonymous variadic macros were introduced in C99");
          else if (o.warn_c90_c99_compat > 0 && !o.cxx_mode)
            errors::preproc_warning(reader, errors::reason_c90_c99_compat,
                                    "anonymous variadic macros were introduced in C99");
        } else if (o.pedantic_warnings && o.warn_variadic_macros) {
          errors::preproc_pedantic_warning(reader, errors::reason_variadic_macros,
                                           o.cxx_mode
                                               ? "ISO C++ does not permit named variadic macros"
                                               : "ISO C does not permit named variadic macros");
        }
        // From here only ')' is accepted: a name, comma or second ellipsis ends in the "expected
        // ')'" error.
        list.variadic = true;
        after_name = false;
        continue;
      case lex::CPP_COMMENT:
        if (!o.drop_comments_in_macros) continue;
        break;
      default:
        break;
    }
    if (list.variadic)
      message = "expected ')' after \"...\"";
    else if (token->kind == lex::CPP_EOF)
      message = after_name ? "expected ')' before end of line"
                           : "expected parameter name before end of line";
    else
      message = after_name ? "expected ',' or ')', found \"%s\""
                           : "expected parameter name, found \"%s\"";
    // Some of the messages quote the offending token and some don't, so the format itself decides
    // whether a spelling is passed.
    if (std::strstr(message, "%s") != nullptr)
      errors::preproc_error(reader, errors::level_error, message,
                            spelling::token_spelling_text(reader, token));
    else
      errors::preproc_error(reader, errors::level_error, message);
    return false;
  }
}

// Bytes from 0x80 up count as identifier characters, which keeps names with multibyte UTF-8
// characters in one piece. Digits count too, so a caller looking for the start of a name must rule
// them out itself.
bool is_identifier_char(const preproc_reader* reader, unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c >= 0x80 || (c == '$' && reader->options.dollars_in_identifiers);
}

// Relies on the character kinds and the string kinds each being a contiguous range in the token
// enumeration.
bool is_quoted_literal(int kind) {
  return (kind >= lex::CPP_CHAR && kind <= lex::CPP_UTF8CHAR) ||
         (kind >= lex::CPP_STRING && kind <= lex::CPP_UTF8STRING);
}

// Warns of each identifier inside the literal TOKEN that names a
// parameter: traditional C would have stringified the argument.
void check_traditional_stringification(preproc_reader* reader, const preproc_token* token,
                                       const parameter_list& list) {
  const unsigned char* p = token->val.str.text;
  const unsigned char* end = p + token->val.str.length;
  while (p < end && *p != '"' && *p != '\'') ++p;
  // An encoding prefix such as the L of L"x" has been skipped by now. If no quote was found, p
  // equals end and the scan below doesn't run.
  const unsigned char delimiter = p < end ? *p : 0;
  if (p < end) ++p;
  if (end > p && end[-1] == delimiter) --end;
  while (p < end) {
    // A digit can't begin a name, so it is stepped over alone: in "x1 1x", x1 is taken as one
    // name, while the second word gives 1 and then the name x.
    if (!is_identifier_char(reader, *p) || (*p >= '0' && *p <= '9')) {
      ++p;
      continue;
    }
    const unsigned char* start = p;
    while (p < end && is_identifier_char(reader, *p)) ++p;
    const size_t length = static_cast<size_t>(p - start);
    // The length is compared first, so parameter x doesn't match the word xy. The break gives one
    // warning for each occurrence in the literal.
    for (const symtab::ident_node* parameter : list.spellings)
      if (parameter->length == length && std::memcmp(parameter->spelling, start, length) == 0) {
        errors::preproc_warning(reader, errors::reason_traditional,
                                "macro argument \"%s\" would be stringified in traditional C",
                                parameter->spelling);
        break;
      }
  }
}

bool is_basic_punctuator(unsigned char c) {
  // The null byte is ruled out first because strchr would find the terminator of its string. '$',
  // '@' and '`' are absent from the set.
  return c != '\0' && std::strchr("!\"#%&'()*+,-./:;<=>?[\\]^{|}~", c) != nullptr;
}

// Called when an object-like macro's name runs straight into its replacement. With C99 semantics
// this is a pedantic warning for every token; before that, only for tokens that don't begin with a
// basic punctuator, so "#define X+1" gets an ordinary warning and "#define X@" a pedantic one.
void warn_missing_whitespace(preproc_reader* reader, const preproc_token* token) {
  const reader::reader_options& o = reader->options;
  if (o.c99_semantics) {
    errors::preproc_pedantic_warning(reader, errors::reason_none,
                                     o.cxx_mode
                                         ? "ISO C++11 requires whitespace after the macro name"
                                         : "ISO C99 requires whitespace after the macro name");
    return;
  }
  bool pedantic = token->kind == lex::CPP_ATSIGN || token->kind == lex::CPP_AT_NAME ||
                  token->kind == lex::CPP_OBJC_STRING;
  if (token->kind == lex::CPP_OTHER)
    pedantic = token->val.str.length == 0 || !is_basic_punctuator(token->val.str.text[0]);
  if (pedantic)
    errors::preproc_pedantic_warning(reader, errors::reason_none,
                                     "missing whitespace after the macro name");
  else
    errors::preproc_warning(reader, errors::reason_none, "missing whitespace after the macro name");
}

const char* const paste_at_end = "'##' cannot appear at either end of a macro expansion";

// The replacement list after the parameters (FIRST is the token after an
// object-like macro's name, null for a function-like macro): false after
// its error.
bool read_replacement(preproc_reader* reader, const parameter_list& list, bool function_like,
                      const preproc_token* first, std::vector<preproc_token>& body,
                      uint32_t& extra_pastes) {
  const reader::reader_options& o = reader->options;
  // The tracker gets no argument and no decide function here, so it checks the syntax of
  // __VA_OPT__ without choosing whether its contents survive.
  va_opt_tracker tracker = make_va_opt_tracker(reader, list.variadic);
  // True when the token before was '##', even though a first '##' isn't stored in the body.
  bool following_paste = false;
  for (;;) {
    // Works on a copy, because the kind, value and flags are rewritten below before the token is
    // stored. The caller's first token is consumed once, and the lexer supplies the rest.
    preproc_token token = first != nullptr ? *first : *token_stream::_cpp_lex_token(reader);
    first = nullptr;
    // The borrowed node kind is what identifies a parameter here; no list is searched. The token
    // keeps the spelling used at this place beside the index.
    if (token.kind == lex::CPP_NAME && token.val.ident.node->kind == symtab::NODE_MACRO_ARGUMENT) {
      const uint32_t index = token.val.ident.node->value.argument_index;
      symtab::ident_node* spelling = token.val.ident.spelling;
      token.kind = lex::CPP_MACRO_ARG;
      token.val.macro_arg.index = index;
      token.val.macro_arg.spelling = spelling;
    } else if (o.warn_traditional_c && !list.spellings.empty() && is_quoted_literal(token.kind)) {
      check_traditional_stringification(reader, &token, list);
    }
    // A '#' is stored first and judged when its successor arrives. This has to come before the
    // end-of-line test, so that a '#' at the very end is reported too. In object-like macros and
    // in assembler '#' stays an ordinary token.
    if (function_like && !body.empty() && body.back().kind == lex::CPP_HASH &&
        o.language != reader::assembler) {
      const bool operand =
          token.kind == lex::CPP_MACRO_ARG || (list.variadic && token.kind == lex::CPP_NAME &&
                                               token.val.ident.node == reader->tables.n_va_opt);
      if (!operand) {
        errors::preproc_error(reader, errors::level_error,
                              "'#' is not followed by a macro parameter");
        return false;
      }
      // The '#' leaves the body and survives only as flags on its operand. For "a # x", the blank
      // before x moves to SP_PREV_WHITE and the blank before '#' becomes the operand's own
      // PREV_WHITE, so the pair spaces as one token; SP_DIGRAPH remembers that the '#' was written
      // as a digraph.
      const preproc_token hash = body.back();
      body.pop_back();
      if (token.flags & lex::PREV_WHITE) token.flags |= lex::SP_PREV_WHITE;
      token.flags = static_cast<uint16_t>((token.flags & ~lex::PREV_WHITE) |
                                          (hash.flags & lex::PREV_WHITE) | lex::STRINGIFY_ARG);
      if (hash.flags & lex::DIGRAPH) token.flags |= lex::SP_DIGRAPH;
    }
    if (token.kind == lex::CPP_EOF) {
      if (following_paste) {
        errors::preproc_error(reader, errors::level_error, paste_at_end);
        return false;
      }
      // The tracker never sees the end token, so a nonzero state means that __VA_OPT__ was still
      // waiting for its '(' or its closing ')'. The error points at the __VA_OPT__ itself.
      if (list.variadic && tracker.state != 0) {
        errors::preproc_error_at(reader, errors::level_error, tracker.location,
                                 "unterminated __VA_OPT__");
        return false;
      }
      return true;
    }
    const bool is_paste = token.kind == lex::CPP_PASTE;
    bool keep = true;
    if (is_paste) {
      // Nothing stands to the left of this '##'. One at the other end is caught above through
      // following_paste.
      if (body.empty()) {
        errors::preproc_error(reader, errors::level_error, paste_at_end);
        return false;
      }
      // The first '##' of a run becomes PASTE_LEFT on the token before it; further ones are kept
      // as tokens. For "a ## ## b" the second '##' records index 0, that of a, and the body
      // becomes a, '##', b, which store_replacement reorders to a, b, '##'.
      if (following_paste) {
        token.val.token_number = static_cast<uint32_t>(body.size()) - 1;
        ++extra_pastes;
      } else {
        preproc_token& left = body.back();
        left.flags |= lex::PASTE_LEFT;
        if (token.flags & lex::DIGRAPH) left.flags |= lex::SP_DIGRAPH;
        if (token.flags & lex::PREV_WHITE) left.flags |= lex::SP_PREV_WHITE;
        keep = false;
      }
    }
    // Runs for a folded '##' as well, since the tracker must notice one at either edge of
    // __VA_OPT__. Only failure matters here: the __VA_OPT__ tokens go into the body whatever the
    // other answers are.
    if (va_opt_tracker_update(tracker, &token) == VA_OPT_FAILED) return false;
    following_paste = is_paste;
    if (keep) body.push_back(token);
  }
}

// Names that begin with "__STDC_" yet may be defined and undefined by a program without the
// NODE_WARN treatment that install_macro_definition gives the others.
bool is_stdc_exception(const symtab::ident_node* node) {
  static const char* const names[] = {"__STDC_FORMAT_MACROS", "__STDC_LIMIT_MACROS",
                                      "__STDC_CONSTANT_MACROS"};
  for (const char* name : names)
    if (std::strcmp(reinterpret_cast<const char*>(node->spelling), name) == 0) return true;
  return false;
}

// The replacement of a definition as text, for comparing a text
// replacement with a lexed one: its tokens' spellings, a blank where white
// space came before one.
std::string replacement_as_text(preproc_reader* reader, const symtab::macro_definition* d) {
  if (d->tokens == nullptr)
    return d->replacement_text == nullptr
               ? std::string()
               : std::string(reinterpret_cast<const char*>(d->replacement_text), d->token_count);
  std::string text;
  for (uint32_t i = 0; i < d->token_count; ++i) {
    const preproc_token& t = d->tokens[i];
    // The first token never gets a blank, as a stored replacement has none before it.
    if (i != 0 && (t.flags & lex::PREV_WHITE)) text += ' ';
    if (t.kind == lex::CPP_MACRO_ARG)
      text += reinterpret_cast<const char*>(t.val.macro_arg.spelling->spelling);
    else
      text += reinterpret_cast<const char*>(spelling::token_spelling_text(reader, &t));
  }
  return text;
}

// BODY becomes DEFINITION's replacement tokens: the first without white
// space before it, the extra '##' tokens behind all others.
void store_replacement(preproc_reader* reader, symtab::macro_definition* definition,
                       std::vector<preproc_token>& body, uint32_t extra_pastes) {
  if (!body.empty()) {
    // White space between the name and the body is no part of the replacement, so "#define X  1"
    // and "#define X 1" store the same tokens.
    body.front().flags &= ~lex::PREV_WHITE;
    // The extra '##' tokens go behind all others, in their order.
    std::stable_partition(body.begin(), body.end(),
                          [](const preproc_token& t) { return t.kind != lex::CPP_PASTE; });
    // Tells readers of the definition that trailing '##' tokens are included in token_count and
    // have to be stripped before the list is used as an ordinary one.
    if (extra_pastes != 0) definition->flags |= symtab::MACRO_EXTRA_PASTE;
    definition->tokens = static_cast<preproc_token*>(
        Util::obstack_alloc(&reader->definition_storage, body.size() * sizeof(preproc_token)));
    std::memcpy(static_cast<void*>(definition->tokens), body.data(),
                body.size() * sizeof(preproc_token));
  } else {
    // An empty replacement still needs a non-null pointer, since null means that the definition is
    // kept as text. The single byte is never read as a token.
    definition->tokens =
        static_cast<preproc_token*>(Util::obstack_alloc(&reader->definition_storage, 1));
  }
  definition->token_count = static_cast<uint32_t>(body.size());
}

}  // namespace

// Memory comes from the reader's obstack and isn't released piece by piece, so a definition
// outlives its node's use of it.
void* definition_storage(preproc_reader* reader, size_t bytes) {
  return Util::obstack_alloc(&reader->definition_storage, bytes);
}

symtab::macro_definition* new_macro_definition(preproc_reader* reader,
                                               line_map::location_t location) {
  auto* definition = static_cast<symtab::macro_definition*>(
      definition_storage(reader, sizeof(symtab::macro_definition)));
  // All zero is a valid start: an ISO, object-like macro without parameters, with an empty text
  // replacement and nothing left to complete.
  std::memset(definition, 0, sizeof *definition);
  definition->definition_location = location;
  // With the option off, each macro counts as used from the start, which silences
  // report_unused_macro.
  if (!reader->options.warn_unused_macros) definition->flags |= symtab::MACRO_USED;
  const buffers::input_buffer* buffer = reader->lexer.buffers.top;
  if (buffer != nullptr && buffer->system_level != 0)
    definition->flags |= symtab::MACRO_IN_SYSTEM_HEADER;
  return definition;
}

// Reads the rest of a #define after the macro's name and installs the result on NODE. Returns
// false after an error, and then NODE keeps whatever definition it had. A nonzero NAME_LOCATION
// replaces the directive's line as the place of definition.
bool create_macro_definition(preproc_reader* reader, symtab::ident_node* node,
                             line_map::location_t name_location) {
  const reader::reader_options& o = reader->options;
  if (o.traditional_mode) {
    symtab::macro_definition* definition = traditional::create_traditional_definition(reader);
    if (definition == nullptr) return false;
    if (name_location != 0) definition->definition_location = name_location;
    install_macro_definition(reader, node, definition);
    return true;
  }
  const preproc_token first = *token_stream::_cpp_lex_token(reader);
  parameter_list list;
  bool function_like = false;
  bool ok = true;
  // Only a '(' that touches the name opens a parameter list: "#define f(x)" is function-like,
  // while "#define f (x)" is an object-like macro whose replacement starts with the parenthesis.
  if (!(first.flags & lex::PREV_WHITE) && first.kind == lex::CPP_OPEN_PAREN) {
    function_like = true;
    ok = read_macro_parameters(reader, list);
  } else if (!(first.flags & lex::PREV_WHITE) && first.kind != lex::CPP_EOF &&
             (!is_comment(&first) || o.drop_comments_in_macros)) {
    warn_missing_whitespace(reader, &first);
  }
  std::vector<preproc_token> body;
  uint32_t extra_pastes = 0;
  if (ok)
    ok = read_replacement(reader, list, function_like, function_like ? nullptr : &first, body,
                          extra_pastes);
  // Runs on failure too, or the names would remain macro arguments after the directive. It also
  // has to precede the installation: in "#define f(f) f" the parameter is the macro's own node,
  // and restoring it later would overwrite the new definition.
  restore_macro_parameters(list);
  reader->lexer.va_args_ok = false;
  if (!ok) return false;

  symtab::macro_definition* definition = new_macro_definition(reader, reader->lexer.directive_line);
  if (name_location != 0) definition->definition_location = name_location;
  if (function_like) {
    definition->flags |= symtab::MACRO_FUNCTION_LIKE;
    if (list.variadic) definition->flags |= symtab::MACRO_VARIADIC;
    definition->parameter_count = static_cast<uint16_t>(list.spellings.size());
    // Without parameters the array stays null, so readers must go by parameter_count.
    if (!list.spellings.empty()) {
      const size_t bytes = list.spellings.size() * sizeof(symtab::ident_node*);
      definition->parameters = static_cast<symtab::ident_node**>(definition_storage(reader, bytes));
      std::memcpy(definition->parameters, list.spellings.data(), bytes);
    }
  }
  store_replacement(reader, definition, body, extra_pastes);
  install_macro_definition(reader, node, definition);
  return true;
}

// The number of tokens that expand in order, without the extra '##' tokens that store_replacement
// put at the end. For "a ## ## b", stored as a, b, '##', token_count is 3 and this returns 2. For
// a text replacement it is the length of the text.
uint32_t real_token_count(const symtab::macro_definition* definition) {
  uint32_t count = definition->token_count;
  if (definition->tokens == nullptr || !(definition->flags & symtab::MACRO_EXTRA_PASTE))
    return count;
  while (count > 0 && definition->tokens[count - 1].kind == lex::CPP_PASTE) --count;
  return count;
}

// Turns an ISO macro's text replacement into tokens in place, by running read_replacement over a
// temporary buffer. It does nothing and returns true if tokens exist already or the macro is of
// another kind. After an error it returns false and the macro is left with an empty token list.
// token_count changes its meaning here, from bytes to tokens.
bool lex_text_replacement(preproc_reader* reader, symtab::macro_definition* definition) {
  if (definition->tokens != nullptr || (definition->flags & symtab::MACRO_KIND_MASK) != 0)
    return true;
  lex::lexer_state& s = reader->lexer;
  const size_t length = definition->replacement_text != nullptr ? definition->token_count : 0;
  // The tokens are lexed into a run of their own (each takes at least one
  // byte of the text), so that the lexer's runs and lookahead stay as they
  // are.
  std::vector<preproc_token> tokens(length + 2);
  lex::token_block run{nullptr, nullptr, tokens.data(), tokens.data() + tokens.size()};
  // This can be called while the lexer is in the middle of other work, so each field changed here,
  // or possibly by the lexing, is saved and put back below. A new assignment to lexer state in
  // this function needs its own saved copy.
  lex::token_block* const saved_run = s.current_run;
  preproc_token* const saved_token = s.current_token;
  const uint32_t saved_lookahead = s.lookahead;
  const uint8_t saved_in_directive = s.in_directive;
  const bool saved_skipping = s.skipping;
  const bool saved_save_comments = s.save_comments;
  const bool saved_in_deferred_pragma = s.in_deferred_pragma;
  const bool saved_va_args_ok = s.va_args_ok;
  const bool saved_fallthrough = s.seen_fallthrough;
  const line_map::location_t saved_forced = s.forced_token_location;
  s.current_run = &run;
  s.current_token = run.first;
  s.lookahead = 0;
  // As in a directive, the end of the line yields CPP_EOF, which is what stops read_replacement.
  s.in_directive = 1;
  s.skipping = false;
  s.save_comments = false;
  s.in_deferred_pragma = false;
  // The text has no place in a source file, so its tokens get the built-in location.
  s.forced_token_location = line_map::builtin_location;
  auto* text = static_cast<unsigned char*>(Util::checked_calloc(length + 17, 1));
  if (length != 0) std::memcpy(text, definition->replacement_text, length);
  // The newline ends the single line that the lexer sees; the bytes after it stay zero from the
  // allocation.
  text[length] = '\n';
  buffers::input_buffer* buffer = buffers::push_input_buffer(reader, text, length, true);
  // The buffer is given the text as its own storage, so nothing here frees it.
  buffer->owned_storage = text;
  buffers::prepare_line(reader);

  // The parameters become macro arguments again in their original order, which reproduces the same
  // indices as the #define would have given. Here the spelling node serves as the parameter's node
  // as well.
  parameter_list list;
  for (unsigned i = 0; i < definition->parameter_count; ++i)
    save_macro_parameter(reader, list, definition->parameters[i], definition->parameters[i]);
  list.variadic = (definition->flags & symtab::MACRO_VARIADIC) != 0;
  s.va_args_ok = list.variadic;
  std::vector<preproc_token> body;
  uint32_t extra_pastes = 0;
  const bool ok =
      read_replacement(reader, list, (definition->flags & symtab::MACRO_FUNCTION_LIKE) != 0,
                       nullptr, body, extra_pastes);
  restore_macro_parameters(list);
  buffers::pop_input_buffer(reader);
  s.current_run = saved_run;
  s.current_token = saved_token;
  s.lookahead = saved_lookahead;
  s.in_directive = saved_in_directive;
  s.skipping = saved_skipping;
  s.save_comments = saved_save_comments;
  s.in_deferred_pragma = saved_in_deferred_pragma;
  s.va_args_ok = saved_va_args_ok;
  s.seen_fallthrough = saved_fallthrough;
  s.forced_token_location = saved_forced;
  if (!ok) body.clear();
  // Also called with the emptied body after an error, so that tokens becomes non-null and the same
  // text isn't lexed, and reported, a second time.
  store_replacement(reader, definition, body, extra_pastes);
  definition->replacement_text = nullptr;
  return ok;
}

// Decides whether a redefinition needs a diagnostic. It may change one of its arguments despite
// the const, by lexing a text replacement into tokens. READER may be null, and then a text form
// and a token form simply count as different.
bool macros_differ(preproc_reader* reader, const symtab::macro_definition* a,
                   const symtab::macro_definition* b) {
  if (a->parameter_count != b->parameter_count ||
      ((a->flags ^ b->flags) & (symtab::MACRO_FUNCTION_LIKE | symtab::MACRO_VARIADIC)))
    return true;
  // Parameters are compared by node, so "f(x) x" and "f(y) y" differ even though they expand
  // alike.
  for (unsigned i = 0; i < a->parameter_count; ++i)
    if (a->parameters[i] != b->parameters[i]) return true;
  // Combining the flags gives 2 when either macro is traditional and neither is an assertion, so
  // one traditional side is enough to choose this comparison.
  if (((a->flags | b->flags) & symtab::MACRO_KIND_MASK) == 2 && a->tokens == nullptr &&
      b->tokens == nullptr)
    return traditional::traditional_expansions_differ(a, b);
  if ((a->tokens == nullptr) != (b->tokens == nullptr)) {
    if (reader == nullptr) return true;
    // A replacement kept as text is compared as the tokens it lexes to,
    // so that its '#' and '##' operators count.
    auto* text_form = const_cast<symtab::macro_definition*>(a->tokens == nullptr ? a : b);
    // lex_text_replacement leaves kinds other than ISO untouched, so here both sides are compared
    // as text instead.
    if ((text_form->flags & symtab::MACRO_KIND_MASK) != 0)
      return replacement_as_text(reader, a) != replacement_as_text(reader, b);
    lex_text_replacement(reader, text_form);
  }
  // Both definitions now have the same form, so the counts are comparable: tokens with tokens, or
  // bytes with bytes.
  if (a->token_count != b->token_count) return true;
  if (a->tokens == nullptr)
    return a->token_count != 0 &&
           std::memcmp(a->replacement_text, b->replacement_text, a->token_count) != 0;
  for (uint32_t i = 0; i < a->token_count; ++i)
    if (!spelling::tokens_equivalent(&a->tokens[i], &b->tokens[i])) return true;
  return false;
}

// Makes DEFINITION the meaning of NODE, after reporting an unused or differing predecessor. The
// new definition is installed even when the redefinition is diagnosed.
void install_macro_definition(preproc_reader* reader, symtab::ident_node* node,
                              symtab::macro_definition* definition) {
  if (symtab::node_is_macro(node)) {
    // The unused report has to come first, as it reads the old definition from the node.
    if (node->kind == symtab::NODE_USER_MACRO && reader->options.warn_unused_macros)
      report_unused_macro(reader, node, nullptr);
    // Stays -1 when no diagnostic is due. A NODE_WARN name is reported even for an identical
    // redefinition, a built-in only on request, and a conditional macro not at all; the remaining
    // ones only if the definitions differ.
    int reason = -1;
    if (node->flags & symtab::NODE_WARN) {
      reason = errors::reason_none;
    } else if (node->kind == symtab::NODE_BUILTIN_MACRO) {
      if (reader->options.warn_builtin_redefinition) reason = errors::reason_builtin_redefined;
    } else if (!(node->flags & symtab::NODE_CONDITIONAL)) {
      // The old body may be unloaded or lazy and has to be completed before it can be compared.
      const symtab::macro_definition* old =
          complete_macro_definition(reader, node, definition->definition_location);
      if (old != nullptr && macros_differ(reader, old, definition)) reason = errors::reason_none;
    }
    if (reason >= 0) {
      const bool reported = errors::preproc_pedantic_warning_with_line(
          reader, reason, definition->definition_location, 0, "\"%s\" redefined", node->spelling);
      if (reported && node->kind == symtab::NODE_USER_MACRO && node->value.macro != nullptr)
        errors::preproc_error_with_line(reader, errors::level_note,
                                        node->value.macro->definition_location, 0,
                                        "this is the location of the previous definition");
    }
    // Tested again because completing a deferred macro can find no definition and turn the node
    // back into a plain identifier.
    if (symtab::node_is_macro(node)) free_macro_definition(node);
  }
  node->kind = symtab::NODE_USER_MACRO;
  node->value.macro = definition;
  // The prefix covers names such as __STDC_VERSION__. The flag is kept on the node, so later
  // redefinitions and #undefs of the name are reported.
  if (std::strncmp(reinterpret_cast<const char*>(node->spelling), "__STDC_", 7) == 0 &&
      !is_stdc_exception(node))
    node->flags |= symtab::NODE_WARN;
  node->flags &= ~symtab::NODE_CONDITIONAL;
}

// Undefining a name that isn't a macro is silently accepted. The warnings must precede
// free_macro_definition, which clears the kind and the definition they depend on.
void undefine_macro(preproc_reader* reader, symtab::ident_node* node) {
  if (!symtab::node_is_macro(node)) return;
  if (node->flags & symtab::NODE_WARN)
    errors::preproc_warning(reader, errors::reason_none, "undefining \"%s\"", node->spelling);
  else if (node->kind == symtab::NODE_BUILTIN_MACRO && reader->options.warn_builtin_redefinition)
    errors::preproc_warning(reader, errors::reason_builtin_redefined, "undefining \"%s\"",
                            node->spelling);
  if (node->kind == symtab::NODE_USER_MACRO && reader->options.warn_unused_macros)
    report_unused_macro(reader, node, nullptr);
  free_macro_definition(node);
}

// Storing index + 1 keeps 0 free to mean complete. The highest index that fits is therefore 254,
// since 255 + 1 would wrap to 0 in the byte.
void mark_macro_lazy(symtab::ident_node* node, unsigned index) {
  if (node->kind == symtab::NODE_USER_MACRO && node->value.macro != nullptr)
    node->value.macro->lazy_index = static_cast<uint8_t>(index + 1);
}

// Asks the client for a definition that the node only promises. If there is no callback or it
// returns null, the node becomes plain, so callers have to check the result and may not assume
// that NODE is still a macro.
symtab::macro_definition* load_deferred_macro_definition(preproc_reader* reader,
                                                         symtab::ident_node* node,
                                                         line_map::location_t location) {
  symtab::macro_definition* definition = nullptr;
  if (reader->callbacks.load_deferred_macro != nullptr)
    definition = reader->callbacks.load_deferred_macro(reader, location, node);
  node->value.macro = definition;
  if (definition == nullptr) node->kind = symtab::NODE_PLAIN;
  return definition;
}

// Returns a user macro's definition ready for reading, or null if a deferred one can't be loaded.
// NODE must be a user macro, since its value is read as a definition unconditionally.
symtab::macro_definition* complete_macro_definition(preproc_reader* reader,
                                                    symtab::ident_node* node,
                                                    line_map::location_t location) {
  symtab::macro_definition* definition = node->value.macro;
  if (definition == nullptr) return load_deferred_macro_definition(reader, node, location);
  if (definition->lazy_index != 0) {
    if (reader->callbacks.define_lazy_macro != nullptr)
      reader->callbacks.define_lazy_macro(reader, definition, definition->lazy_index - 1u);
    // Cleared after the callback, so the client is asked once for each definition; index 0, stored
    // as 1, is handed over as 0 again.
    definition->lazy_index = 0;
  }
  return definition;
}

// Records that a name was used and tells the client. Returns 0 only when a deferred definition
// turns out not to exist, in which case NODE is now plain and no callback for the use has been
// made; otherwise it returns 1.
int _cpp_notify_macro_use(preproc_reader* reader, symtab::ident_node* node,
                          line_map::location_t location) {
  node->flags |= symtab::NODE_USED;
  switch (node->kind) {
    case symtab::NODE_USER_MACRO: {
      symtab::macro_definition* definition = complete_macro_definition(reader, node, location);
      if (definition == nullptr) return 0;
      // This is the flag that report_unused_macro tests; NODE_USED on the node is separate and is
      // cleared when the macro is undefined.
      definition->flags |= symtab::MACRO_USED;
      [[fallthrough]];
    }
    case symtab::NODE_BUILTIN_MACRO:
      if (reader->callbacks.on_macro_used != nullptr)
        reader->callbacks.on_macro_used(reader, location, node);
      break;
    case symtab::NODE_PLAIN:
      if (reader->callbacks.on_undefined_macro_used != nullptr)
        reader->callbacks.on_undefined_macro_used(reader, location, node);
      break;
    default:
      CPP_FAIL("_cpp_notify_macro_use");
  }
  return 1;
}

va_opt_tracker make_va_opt_tracker(preproc_reader* reader, bool variadic) {
  va_opt_tracker tracker{};
  tracker.reader = reader;
  tracker.variadic = variadic;
  // VA_OPT_FAILED serves here as "not decided yet"; the first opening parenthesis after a
  // __VA_OPT__ replaces it.
  tracker.inside = VA_OPT_FAILED;
  return tracker;
}

// The state is 0 outside __VA_OPT__, 1 after its name, 2 after its '(', and from 3 up inside,
// growing with nested parentheses. For "__VA_OPT__(a(b))" it goes 1, 2, 3, 4, 4, 3, and the last
// ')' brings it to 2, which closes the construct and resets it to 0. Once VA_OPT_FAILED is
// returned an error has been reported and the caller should stop.
va_opt_answer va_opt_tracker_update(va_opt_tracker& t, const preproc_token* token) {
  if (!t.variadic) return VA_OPT_KEEP;
  const char* const paste_at_va_opt_end = "'##' cannot appear at either end of __VA_OPT__";
  if (token->kind == lex::CPP_NAME && token->val.ident.node == t.reader->tables.n_va_opt) {
    if (t.state > 0) {
      errors::preproc_error_at(t.reader, errors::level_error, token->location,
                               "__VA_OPT__ may not appear in a __VA_OPT__");
      return VA_OPT_FAILED;
    }
    t.state = 1;
    t.location = token->location;
    t.stringify = (token->flags & lex::STRINGIFY_ARG) != 0;
    return VA_OPT_OPEN;
  }
  if (t.state == 1) {
    if (token->kind != lex::CPP_OPEN_PAREN) {
      errors::preproc_error_at(t.reader, errors::level_error, t.location,
                               "__VA_OPT__ must be followed by an open parenthesis");
      return VA_OPT_FAILED;
    }
    t.state = 2;
    // The decision is made once and reused for later __VA_OPT__ uses seen by the same tracker.
    // Without an argument or a decide function the contents are kept.
    if (t.inside == VA_OPT_FAILED)
      t.inside = t.argument == nullptr || t.decide == nullptr || t.decide(t.reader, t.argument)
                     ? VA_OPT_KEEP
                     : VA_OPT_SKIP;
    return VA_OPT_SKIP;
  }
  if (t.state == 0) return VA_OPT_KEEP;
  // This is the first token after '(', where '##' would have no left operand. Moving to 3 before
  // the parenthesis handling below lets an empty "__VA_OPT__()" go 2, 3, 2 and close at once.
  if (t.state == 2) {
    if (token->kind == lex::CPP_PASTE) {
      errors::preproc_error_at(t.reader, errors::level_error, token->location, paste_at_va_opt_end);
      return VA_OPT_FAILED;
    }
    t.state = 3;
  }
  // The previous token's state is taken before this one replaces it, so that a ')' can tell
  // whether '##' came directly before it.
  const bool was_paste = t.last_was_paste;
  t.last_was_paste = false;
  if (token->kind == lex::CPP_PASTE) {
    t.last_was_paste = true;
    t.paste_location = token->location;
  } else if (token->kind == lex::CPP_OPEN_PAREN) {
    ++t.state;
  } else if (token->kind == lex::CPP_CLOSE_PAREN) {
    --t.state;
    if (t.state == 2) {
      if (was_paste) {
        errors::preproc_error_at(t.reader, errors::level_error, t.paste_location,
                                 paste_at_va_opt_end);
        return VA_OPT_FAILED;
      }
      t.state = 0;
      return VA_OPT_CLOSE;
    }
  }
  return t.inside;
}

// Spells a user macro as name, parameters, a blank and the replacement, or returns null if there
// is no definition. The text lives in the reader's macro_buffer and is overwritten, and possibly
// moved, by the next call, so a caller that keeps it must copy it.
const unsigned char* macro_definition_text(preproc_reader* reader, const symtab::ident_node* node) {
  auto* mutable_node = const_cast<symtab::ident_node*>(node);
  const symtab::macro_definition* definition =
      node->kind == symtab::NODE_USER_MACRO
          ? complete_macro_definition(reader, mutable_node, reader->line_maps->top_location)
          : nullptr;
  if (definition == nullptr) return nullptr;
  const bool function_like = (definition->flags & symtab::MACRO_FUNCTION_LIKE) != 0;
  // Extra '##' tokens at the end are bookkeeping and are left out of the text; the first '##' of
  // each run appears through PASTE_LEFT.
  uint32_t count = definition->token_count;
  if (definition->tokens != nullptr && (definition->flags & symtab::MACRO_EXTRA_PASTE))
    while (count > 0 && definition->tokens[count - 1].kind == lex::CPP_PASTE) --count;
  // An upper bound, since the writes below aren't checked. Each byte of a name may grow to a
  // ten-character \UXXXXXXXX, and the 2 covers the blank after the name or parameter list and the
  // final NUL.
  size_t length = 10 * node->length + 2;
  if (function_like) {
    // Two parentheses and "..." need 5 bytes; 4 suffice because each parameter reserves a comma
    // and the last one writes none. "(args...)" takes 9 bytes, exactly 4 + 4 + 1.
    length += 4;
    for (unsigned i = 0; i < definition->parameter_count; ++i)
      length += definition->parameters[i]->length + 1;
  }
  const bool traditional_blocks =
      (definition->flags & symtab::MACRO_KIND_MASK) == 2 && definition->parameter_count != 0;
  if (traditional_blocks) {
    length += traditional::traditional_replacement_length(definition);
  } else if (definition->tokens == nullptr) {
    length += definition->token_count;
  } else {
    for (uint32_t i = 0; i < count; ++i) {
      const preproc_token& t = definition->tokens[i];
      length += t.kind == lex::CPP_MACRO_ARG ? 10 * t.val.macro_arg.spelling->length
                                             : spelling::token_spelling_bound(&t);
      // Room for a blank before the token, " ##" after it and a '#' in front. Anything further
      // written for a token in the loop below needs its share here.
      length += 1 + 3 + 1;
    }
  }
  if (reader->macro_buffer_length < length) {
    reader->macro_buffer =
        static_cast<unsigned char*>(Util::checked_realloc(reader->macro_buffer, length));
    reader->macro_buffer_length = length;
  }
  unsigned char* out = reader->macro_buffer;
  auto put = [&out](const void* text, size_t n) {
    std::memcpy(out, text, n);
    out += n;
  };
  out = spelling::spell_identifier_ucns(out, node);
  if (function_like) {
    *out++ = '(';
    for (unsigned i = 0; i < definition->parameter_count; ++i) {
      const symtab::ident_node* parameter = definition->parameters[i];
      // An unnamed variable parameter is written as "..." alone, giving "f(x,...)", while a named
      // one keeps its name, as in "f(args...)".
      if (parameter != reader->tables.n_va_args) put(parameter->spelling, parameter->length);
      if (i + 1 < definition->parameter_count)
        *out++ = ',';
      else if (definition->flags & symtab::MACRO_VARIADIC)
        put("...", 3);
    }
    *out++ = ')';
  }
  *out++ = ' ';
  if (traditional_blocks) {
    out = traditional::copy_traditional_replacement(definition, out);
  } else if (definition->tokens == nullptr) {
    if (definition->replacement_text != nullptr)
      put(definition->replacement_text, definition->token_count);
  } else {
    for (uint32_t i = 0; i < count; ++i) {
      const preproc_token& t = definition->tokens[i];
      if (t.flags & lex::PREV_WHITE) *out++ = ' ';
      if (t.flags & lex::STRINGIFY_ARG) *out++ = '#';
      if (t.kind == lex::CPP_MACRO_ARG)
        out = spelling::spell_identifier_ucns(out, t.val.macro_arg.spelling);
      else
        out = spelling::spell_token(reader, &t, out, true);
      if (t.flags & lex::PASTE_LEFT) put(" ##", 3);
    }
  }
  *out = '\0';
  return reader->macro_buffer;
}

// Warns if a user macro was never used. It has the form of a callback for walking the identifier
// table, with an ignored last parameter and 1 returned on every path, and is also called directly
// just before a macro is replaced or undefined.
int report_unused_macro(preproc_reader* reader, symtab::ident_header* entry, void*) {
  auto* node = static_cast<symtab::ident_node*>(entry);
  if (node->kind != symtab::NODE_USER_MACRO) return 1;
  const symtab::macro_definition* definition = node->value.macro;
  // A null definition was never loaded, so there has been nothing to judge and no location to
  // report.
  if (definition == nullptr || (definition->flags & symtab::MACRO_USED)) return 1;
  const line_map::ordinary_map* map =
      line_map::ordinary_map_for_location(reader->line_maps, definition->definition_location);
  // Restricts the warning to definitions whose map has no includer, so macros from included files
  // aren't reported.
  if (map != nullptr && map->includer == 0)
    errors::preproc_warning_with_line(reader, errors::reason_unused_macros,
                                      definition->definition_location, 0,
                                      "macro \"%s\" is not used", node->spelling);
  return 1;
}

// Detaches the definition from the node without releasing its memory, which belongs to the
// reader's definition storage. NODE_WARN is left set, so a reserved name is still reported if it
// is defined and undefined again.
void free_macro_definition(symtab::ident_node* node) {
  node->kind = symtab::NODE_PLAIN;
  node->value.macro = nullptr;
  node->flags &= ~(symtab::NODE_DISABLED | symtab::NODE_USED);
}

}  // namespace macro
