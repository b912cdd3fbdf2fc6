/*
 * Turns a macro name that has been read into its replacement, pushed as a context from which later
 * token reads draw. enter_macro_expansion sends built-ins elsewhere; for a user macro with
 * parameters, funlike_invocation_p finds the '(', collect_macro_arguments gathers the arguments,
 * prepare_arguments stringifies and pre-expands them, and replace_args builds the result, while
 * push_replacement serves macros without parameters. The stages share the macro_argument records,
 * which may point into the arrays of a context still on the stack, so they must be settled before
 * it is popped. Pre-expansion reads through next_expanded_token and can come back here for nested
 * macros, up to a depth limit.
 */
#include "compiler/cpp/macro-args.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "compiler/cpp/buffers.h"
#include "compiler/cpp/builtins.h"
#include "compiler/cpp/directive-core.h"
#include "compiler/cpp/errors.h"
#include "compiler/cpp/internal-error.h"
#include "compiler/cpp/lexer-state.h"
#include "compiler/cpp/macro-expand.h"
#include "compiler/cpp/macro.h"
#include "compiler/cpp/pragmas.h"
#include "compiler/cpp/reader.h"
#include "compiler/cpp/spelling.h"
#include "compiler/cpp/symtab.h"
#include "compiler/cpp/token-stream.h"

namespace macro_args {
namespace {

using line_map::location_t;
using macro_expand::token_buffer_count;
using macro_expand::token_buffer_tokens;

// The built-in kind of _Pragma.
constexpr uint32_t builtin_pragma_operator = 8;

// One collected argument.
struct macro_argument {
  // Its tokens, ended by the reader's end-of-argument token, with their
  // virtual locations: copied here, unless they lie together in the
  // context they were read from (see first).
  std::vector<const preproc_token*> tokens;
  std::vector<location_t> locations;
  // The count tokens and their virtual locations (none without tracking):
  // in the vectors above, or a stretch of a context's arrays, which live
  // while the macro's replacement is made.  The end-of-argument token
  // follows only in the vectors; end_location is its location.
  const preproc_token** first = nullptr;
  location_t* first_locations = nullptr;
  location_t end_location = 0;
  // The tokens after macro expansion, made once when first needed.
  std::vector<const preproc_token*> expanded;
  std::vector<location_t> expanded_locations;
  // Set before the expansion starts, and also when the depth limit cuts it off, so that an
  // argument refused once stays empty instead of being tried again at its next use.
  bool expanded_made = false;
  // The string for a # before the parameter, null until first needed; further uses of # on the
  // same parameter share it.
  const preproc_token* stringified = nullptr;
  // The end-of-argument token is not counted: for the argument "a b" count is 2, though the
  // vectors, if used, hold a further entry.
  uint32_t count = 0;
  // A variadic argument left out altogether (the ", ## __VA_ARGS__" rule).
  bool omitted = false;
  // Where the tokens lie while collection takes them straight from a
  // context: the first of them and of their locations, and the context.
  const preproc_token** view = nullptr;
  location_t* view_locations = nullptr;
  const macro_expand::expansion_context* view_context = nullptr;
  // Stays above zero after collection for as long as the argument still refers to the context's
  // arrays; settle goes by this to find the arguments it has to copy.
  uint32_t view_count = 0;

  // During collection the tokens are in the view or in the vectors, not in both, so both have to
  // be asked.
  bool empty() const { return view_count == 0 && tokens.empty(); }
  // The tokens collected so far go to the vectors.
  void copy_view(const preproc_reader* reader) {
    if (view_count == 0) return;
    // The tokens are replaced but the locations appended, so this relies on both vectors being
    // empty while a view is held.
    tokens.assign(view, view + view_count);
    for (uint32_t i = 0; i < view_count; ++i)
      locations.push_back(view_locations != nullptr ? view_locations[i]
                                                    : reader->expansion.invocation_location);
    view_count = 0;
  }
  // Before CONTEXT can be popped (which frees its arrays), the tokens that
  // lie there go to the vectors: those collected so far, or those of a
  // finished argument with the end-of-argument token.
  void settle(const preproc_reader* reader, const macro_expand::expansion_context* context) {
    if (view_count == 0 || view_context != context) return;
    // Collection sets first to null at the start of an argument and fills it in at the end, so
    // null here means an argument still being read: it gets no end-of-argument token yet.
    if (first == nullptr) {
      copy_view(reader);
      return;
    }
    view_count = count;
    copy_view(reader);
    tokens.push_back(&reader->end_argument_template);
    locations.push_back(end_location);
    // Taken after the last push_back, which may have moved the arrays. From here on
    // pre_expand_argument sees the argument as lying in its vectors.
    first = tokens.data();
    first_locations = locations.data();
  }
  void add(const preproc_reader* reader, const preproc_token* token, location_t location) {
    // The first copied token makes room for 50; an argument that remains a view allocates nothing.
    // A reused record keeps its capacity and skips this.
    if (tokens.capacity() == 0) {
      tokens.reserve(50);
      locations.reserve(50);
    }
    // Tokens held as a view must go to the vectors first, or the new token would come before them.
    copy_view(reader);
    tokens.push_back(token);
    locations.push_back(location);
  }
};

struct collected_arguments {
  std::vector<macro_argument> arguments;
  // The tokens of pragma lines met among the arguments, in source order.
  std::vector<const preproc_token*> pragma_tokens;
};

// Character constants and strings, with or without a user-defined suffix: the tokens whose
// spelling needs escaping inside a string. The tests are ranges, so they depend on the order of
// the token kinds in the enumeration.
bool is_quoted_kind(int kind) {
  return (kind >= lex::CPP_CHAR && kind <= lex::CPP_UTF8CHAR) ||
         (kind >= lex::CPP_STRING && kind <= lex::CPP_UTF8STRING) ||
         (kind >= lex::CPP_CHAR_USERDEF && kind <= lex::CPP_UTF8STRING_USERDEF);
}

bool in_system_header(const preproc_reader* reader) {
  const buffers::input_buffer* buffer = reader->lexer.buffers.top;
  return buffer != nullptr && buffer->system_level != 0;
}

bool function_like(const symtab::macro_definition* definition) {
  return (definition->flags & symtab::MACRO_FUNCTION_LIKE) != 0;
}

// Fills the expanded vectors by pushing the argument's tokens as a context of their own, reading
// that through next_expanded_token up to its end and popping it. An empty argument returns at once
// with nothing expanded, and later calls for the same argument do nothing.
void pre_expand_argument(preproc_reader* reader, macro_argument& argument) {
  if (argument.count == 0 || argument.expanded_made) return;
  argument.expanded_made = true;
  macro_expand::expansion_state& e = reader->expansion;
  // The depth is tested before it is raised: with a maximum of 200, the call that finds 200
  // already open is refused and reported as depth 201.
  if (e.pre_expansion_depth >= e.max_pre_expansion_depth) {
    // Too deep: the argument expands to nothing (and the expansions
    // around it carry nothing of it outwards).
    if (!e.nesting_limit_reported)
      errors::preproc_error(reader, errors::level_error,
                            "macro argument expansion nested depth %u exceeds maximum of %u",
                            e.pre_expansion_depth + 1, e.max_pre_expansion_depth);
    // Cleared when the outermost pre-expansion ends, so a deep nest of arguments gives one error
    // rather than one for each argument refused.
    e.nesting_limit_reported = true;
    return;
  }
  ++e.pre_expansion_depth;
  bool& traditional_warning = reader->options.warn_traditional_c;
  const bool saved_traditional_warning = traditional_warning;
  // Both settings are saved because these calls nest: an inner one must give back the values of
  // the outer one, not the defaults. While ignore_pragma is set, enter_macro_expansion returns 0
  // for _Pragma, so the operator stays among the argument's tokens.
  const bool saved_ignore_pragma = e.ignore_pragma;
  traditional_warning = false;
  e.ignore_pragma = true;
  // A first guess with a ceiling: 10 tokens reserve 12 entries, 1000 reserve 256, and the vector
  // grows if the expansion is longer.
  argument.expanded.reserve(std::min<uint32_t>(argument.count + 2, 256));
  // Only the vectors hold the end-of-argument token.
  const bool in_vectors = argument.first == argument.tokens.data();
  // An argument of 3 tokens pushes 4 from its vectors, the last being the end token, but 3 from a
  // view, since what follows there in the context's array belongs to something else.
  const uint32_t pushed = in_vectors ? argument.count + 1 : argument.count;
  if (reader->options.macro_expansion_tracking != 0)
    macro_expand::push_tracked_tokens(reader, nullptr, nullptr, argument.first_locations,
                                      argument.first, pushed);
  else
    macro_expand::push_pointer_tokens(reader, nullptr, nullptr, argument.first, pushed);
  // For a view the context itself is marked to supply the end of the argument; otherwise reading
  // would run on past it into the surrounding tokens. This must follow the push, which makes the
  // new context current.
  if (!in_vectors) {
    e.current->argument_end = 1;
    e.current->argument_end_location =
        reader->options.macro_expansion_tracking != 0 ? argument.end_location : 0;
  }
  const bool merge_padding = !reader->plain_paths;
  for (;;) {
    location_t location = 0;
    const preproc_token* token = macro_expand::next_expanded_token(reader, &location);
    if (token->kind == lex::CPP_EOF) break;
    // A padding after a padding that both have a source, or that both
    // have none, changes nothing of the white space they stand for (the
    // first one with a source decides, and one without makes way for a
    // later source only after a source without white space): it is left
    // out, so that the paddings of nested expansions do not pile up.
    if (merge_padding && token->kind == lex::CPP_PADDING && !argument.expanded.empty() &&
        argument.expanded.back()->kind == lex::CPP_PADDING &&
        (argument.expanded.back()->val.source == nullptr) == (token->val.source == nullptr))
      continue;
    argument.expanded.push_back(token);
    argument.expanded_locations.push_back(location);
  }
  // The loop stops on the end token with the argument's context still in place, so it is taken off
  // here, before the saved settings come back.
  macro_expand::_cpp_pop_context(reader);
  traditional_warning = saved_traditional_warning;
  e.ignore_pragma = saved_ignore_pragma;
  if (--e.pre_expansion_depth == 0) e.nesting_limit_reported = false;
}

// Whether the variadic argument, expanded, has a token other than padding.
bool variadic_argument_present(preproc_reader* reader, const void* data) {
  // The tracker hands the argument back as const, yet it may have to be expanded here for the
  // first time, as when a definition uses __VA_OPT__ but never names __VA_ARGS__ in plain form.
  auto* argument = static_cast<macro_argument*>(const_cast<void*>(data));
  pre_expand_argument(reader, *argument);
  for (const preproc_token* token : argument->expanded)
    if (token->kind != lex::CPP_PADDING) return true;
  return false;
}

// Returns true when the expansion may go on. A variadic macro may lack its last argument: with
// parameters (a, b, ...), so a parameter_count of 3, two arguments pass, perhaps with a pedantic
// warning, and one is an error.
bool check_argument_count(preproc_reader* reader, const symtab::macro_definition* definition,
                          const symtab::ident_node* node, unsigned count) {
  const reader::reader_options& o = reader->options;
  const unsigned parameters = definition->parameter_count;
  if (count == parameters) return true;
  if (count < parameters) {
    if (count + 1 == parameters && (definition->flags & symtab::MACRO_VARIADIC)) {
      if (o.pedantic_warnings && !(definition->flags & symtab::MACRO_IN_SYSTEM_HEADER) &&
          !o.va_opt_support)
        errors::preproc_pedantic_warning(
            reader, errors::reason_pedantic,
            o.cxx_mode ? "ISO C++11 requires at least one argument for the \"...\" in a variadic "
                         "macro"
                       : "ISO C99 requires at least one argument for the \"...\" in a variadic "
                         "macro");
      return true;
    }
    errors::preproc_error(reader, errors::level_error,
                          "macro \"%s\" requires %u arguments, but only %u given", node->spelling,
                          parameters, count);
  } else {
    errors::preproc_error(reader, errors::level_error,
                          "macro \"%s\" passed %u arguments, but takes just %u", node->spelling,
                          count, parameters);
  }
  if (definition->definition_location > 2)
    errors::preproc_error_at(reader, errors::level_note, definition->definition_location,
                             "macro \"%s\" defined here", node->spelling);
  return false;
}

// The shortcut of argument collection: the tokens of the current context
// that next_expanded_token would hand out unchanged (a pointer context
// without tracking or a tracked one with it) are taken straight from its
// arrays, and while they follow one another there the argument refers to
// them instead of copying them.  True when a ')' or ',' ended the
// argument (*TOKEN and *LOCATION are that token and its location); false
// when the next token needs the plain way (or the context is at its end).
bool collect_from_context(preproc_reader* reader, std::vector<macro_argument>& arguments,
                          macro_argument& argument, unsigned& depth, bool comma_continues,
                          const preproc_token** ended, location_t* ended_location) {
  macro_expand::expansion_context* c = reader->expansion.current;
  // The bottom context, which has no previous one, is left to the plain way.
  if (c->previous == nullptr) return false;
  const bool tracking = reader->options.macro_expansion_tracking != 0;
  location_t* locations = nullptr;
  if (c->form == macro_expand::tracked_tokens) {
    if (!tracking || c->owner.tracked == nullptr) return false;
    // The location array runs in step with the token pointers: locations[p - start] belongs to *p,
    // and both positions have to be moved on together at the end.
    locations = c->owner.tracked->current;
  } else if (c->form != macro_expand::pointer_tokens || tracking) {
    return false;
  }
  const preproc_token** const start = c->first.pointer;
  const preproc_token** const end = c->last.pointer;
  const preproc_token** p = start;
  // Leading padding is dropped.
  if (argument.empty())
    while (p != end && (*p)->kind == lex::CPP_PADDING && !((*p)->flags & lex::PASTE_LEFT)) ++p;
  // The tokens from here on are stored as they come: as a view when the
  // argument is empty or its view ends here, else copied one by one.
  const preproc_token** const first_stored = p;
  const bool as_view =
      argument.empty() || (argument.view_count != 0 && argument.view_context == c &&
                           argument.view + argument.view_count == p);
  bool done = false;
  for (; p != end; ++p) {
    const preproc_token* token = *p;
    // Pasting is the work of next_expanded_token, so a token that joins with its right neighbour
    // stops the shortcut before it is consumed.
    if (token->flags & lex::PASTE_LEFT) break;
    const int kind = token->kind;
    if (kind == lex::CPP_NAME) {
      // A disabled macro's name comes out as a copy, a deferred one is
      // loaded first: both the plain way.
      const symtab::ident_node* node = token->val.ident.node;
      // Other macro names are taken as they stand, because enter_macro_expansion holds back
      // expansion while arguments are read; they are expanded later if the parameter's use asks
      // for it.
      if (!(token->flags & lex::NO_EXPAND) && symtab::node_is_macro(node) &&
          ((node->flags & symtab::NODE_DISABLED) ||
           (node->kind == symtab::NODE_USER_MACRO && node->value.macro == nullptr &&
            !(node->flags & symtab::NODE_USED))))
        break;
    } else if (kind == lex::CPP_OPEN_PAREN) {
      ++depth;
    } else if (kind == lex::CPP_CLOSE_PAREN) {
      // With no inner parenthesis open this ')' closes the invocation; otherwise it belongs to the
      // argument. In f((a, b), c) the first comma is met at depth 1 and stays in the argument, the
      // second at depth 0 and ends it.
      if (depth == 0) {
        done = true;
        break;
      }
      --depth;
    } else if (kind == lex::CPP_COMMA) {
      if (depth == 0 && !comma_continues) {
        done = true;
        break;
      }
    } else if (kind == lex::CPP_EOF || kind == lex::CPP_PRAGMA || kind == lex::CPP_HASH) {
      break;
    }
    // next_expanded_token gives a token without virtual location its own.
    if (locations != nullptr && locations[p - start] == 0) break;
    // Once a token has come the plain way, add has emptied the view into the vectors, so the rest
    // of the argument is copied as well, even where it lies together again.
    if (!as_view)
      argument.add(
          reader, token,
          locations != nullptr ? locations[p - start] : reader->expansion.invocation_location);
  }
  // A new view starts at the first stored token; an existing one ends exactly there and just
  // grows. A view of 4 tokens followed by a run of 3 becomes one of 7.
  if (as_view && p != first_stored) {
    if (argument.view_count == 0) {
      argument.view = first_stored;
      argument.view_locations = locations != nullptr ? locations + (first_stored - start) : nullptr;
      argument.view_context = c;
    }
    argument.view_count += static_cast<uint32_t>(p - first_stored);
  }
  if (done) {
    *ended = *p;
    // Without tracking, or where the virtual location is zero, the token's own location stands for
    // the one that ended the argument.
    const location_t at = locations != nullptr ? locations[p - start] : 0;
    *ended_location = at != 0 ? at : (*p)->location;
    ++p;
  }
  // Everything up to here counts as read, including dropped padding and the closing ')' or ','.
  // The token and location positions move by the same amount, so that the next read pairs them
  // correctly.
  c->first.pointer = p;
  if (locations != nullptr) c->owner.tracked->current = locations + (p - start);
  // The next plain read would pop this used-up context and free its arrays. Arguments finished
  // earlier may still point into them, so all the records are settled, not just the current one.
  if (!done && p == end)
    for (macro_argument& each : arguments) each.settle(reader, c);
  return done;
}

// After the '(': the arguments up to the matching ')', or none after an
// error.
std::unique_ptr<collected_arguments> collect_macro_arguments(
    preproc_reader* reader, symtab::ident_node* node, const symtab::macro_definition* definition) {
  lex::lexer_state& s = reader->lexer;
  auto collected = std::make_unique<collected_arguments>();
  // At least one record, since even a macro without parameters needs somewhere to collect what
  // stands between its parentheses before the count can be checked.
  const unsigned records = std::max<unsigned>(1, definition->parameter_count);
  // Sized once and not grown afterwards, so references to the records hold throughout the
  // collection.
  collected->arguments.resize(records);
  const bool variadic = (definition->flags & symtab::MACRO_VARIADIC) != 0;
  const bool fast = !reader->plain_paths && s.in_directive == 0;
  unsigned count = 0;
  const preproc_token* token = nullptr;
  location_t location = 0;
  do {
    ++count;
    // Excess arguments reuse the last record: they are only counted.
    macro_argument& argument = collected->arguments[std::min(count, records) - 1];
    // A record used again for an excess argument still holds the previous one. Clearing first also
    // marks the argument as unfinished for settle.
    argument.tokens.clear();
    argument.locations.clear();
    argument.view_count = 0;
    argument.first = nullptr;
    unsigned depth = 0;
    // The last parameter of a variadic macro swallows commas: with parameters (a, ...), f(1, 2, 3)
    // has a count of 2 and the second argument holds the tokens 2, the comma and 3, besides any
    // padding.
    const bool comma_continues = variadic && count == records;
    for (;;) {
      if (fast && collect_from_context(reader, collected->arguments, argument, depth,
                                       comma_continues, &token, &location))
        break;
      token = macro_expand::next_expanded_token(reader, &location);
      // Leading padding is dropped here and trailing padding after the loop; padding between
      // tokens is kept, as stringifying needs it to place spaces.
      if (token->kind == lex::CPP_PADDING) {
        if (argument.empty()) continue;
      } else if (token->kind == lex::CPP_OPEN_PAREN) {
        ++depth;
      } else if (token->kind == lex::CPP_CLOSE_PAREN) {
        if (depth == 0) break;
        --depth;
      } else if (token->kind == lex::CPP_COMMA) {
        if (depth == 0 && !comma_continues) break;
      } else if (token->kind == lex::CPP_EOF ||
                 (token->kind == lex::CPP_HASH && (token->flags & lex::BOL))) {
        break;
      } else if (token->kind == lex::CPP_PRAGMA && !(token->flags & lex::PRAGMA_OP)) {
        // The pragma token lives in the directive result, which the next
        // directive overwrites.
        preproc_token* copy = token_stream::make_temporary_token(reader);
        *copy = *token;
        token = copy;
        for (;;) {
          collected->pragma_tokens.push_back(token);
          if (token->kind == lex::CPP_PRAGMA_EOL) break;
          token = macro_expand::next_expanded_token(reader, &location);
          if (token->kind == lex::CPP_EOF) break;
        }
        s.collecting_args = lex::collecting_arguments;
        s.prevent_expansion = 1;
        if (token->kind == lex::CPP_EOF) break;
        continue;
      }
      argument.add(reader, token, location);
    }
    argument.end_location = location;
    if (argument.view_count != 0) {
      // The tokens stay where they are.
      while (argument.view_count != 0 &&
             argument.view[argument.view_count - 1]->kind == lex::CPP_PADDING)
        --argument.view_count;
      argument.count = argument.view_count;
      argument.first = argument.view;
      argument.first_locations = argument.view_locations;
      // This goes on to the loop's test of the ending token. A view that was padding throughout
      // has shrunk to nothing and falls through, so that the vectors supply an empty argument with
      // just its end token.
      if (argument.count != 0) continue;
    }
    while (!argument.tokens.empty() && argument.tokens.back()->kind == lex::CPP_PADDING) {
      argument.tokens.pop_back();
      argument.locations.pop_back();
    }
    // Counted after trimming and before the end token goes in: tokens a, padding, b, padding give
    // a count of 3 and leave 4 entries. The pointers below are taken last because the push may
    // move the arrays.
    argument.count = static_cast<uint32_t>(argument.tokens.size());
    argument.tokens.push_back(&reader->end_argument_template);
    argument.locations.push_back(location);
    argument.first = argument.tokens.data();
    argument.first_locations = argument.locations.data();
  } while (token->kind != lex::CPP_CLOSE_PAREN && token->kind != lex::CPP_EOF);

  if (token->kind == lex::CPP_EOF) {
    // The end of an argument being pre-expanded is read again by it.
    if (token == &reader->end_argument_template) macro_expand::_cpp_backup_tokens(reader, 1);
    errors::preproc_error(reader, errors::level_error,
                          "unterminated argument list invoking macro \"%s\"", node->spelling);
    return nullptr;
  }
  // The loop counts one argument even for f(). For a macro without parameters that is none at all;
  // for a macro with one parameter it remains one empty argument.
  if (count == 1 && definition->parameter_count == 0 && collected->arguments[0].count == 0)
    count = 0;
  if (!check_argument_count(reader, definition, node, count)) return nullptr;
  // With parameters (a, ...), f(1) leaves the variadic argument out, while f(1,) gives an empty
  // one that is not marked. With (...) alone, f() counts as left out unless strict ISO rules
  // apply.
  if (variadic &&
      (count < definition->parameter_count ||
       (count == 1 && collected->arguments[0].count == 0 && !reader->options.strict_iso)))
    collected->arguments[records - 1].omitted = true;
  return collected;
}

// Looks for the '(' after a function-like macro's name.
[[gnu::noinline]] std::unique_ptr<collected_arguments> funlike_invocation_p(
    preproc_reader* reader, symtab::ident_node* node, const symtab::macro_definition* definition) {
  // The one padding kept to stand for the white space between the name and the next token, needed
  // again if that token is not a '('.
  const preproc_token* padding = nullptr;
  const preproc_token* token;
  for (;;) {
    token = macro_expand::next_expanded_token(reader, nullptr);
    if (token->kind != lex::CPP_PADDING) break;
    CPP_CHECK(!(token->flags & lex::PREV_WHITE), "funlike_invocation_p");
    // A later padding takes over while the kept one has no source, or when the kept source has no
    // white space before it and the later padding has no source.
    if (padding == nullptr || padding->val.source == nullptr ||
        (!(padding->val.source->flags & lex::PREV_WHITE) && token->val.source == nullptr))
      padding = token;
  }
  if (token->kind == lex::CPP_OPEN_PAREN) {
    reader->lexer.collecting_args = lex::collecting_arguments;
    return collect_macro_arguments(reader, node, definition);
  }
  // An end of file stays consumed unless it ends an argument or a
  // directive's line; a name at the end of a file is not followed by the
  // includer's '('.
  if (token->kind != lex::CPP_EOF || token == &reader->end_argument_template) {
    // The token is given back first and the padding pushed afterwards: the context pushed last is
    // read first, so the white space comes out ahead of the token.
    macro_expand::_cpp_backup_tokens(reader, 1);
    if (padding != nullptr) macro_expand::push_value_tokens(reader, nullptr, padding, 1);
  }
  // Null stands both for a missing '(' and, from collect_macro_arguments, for a faulty list; the
  // caller leaves the name unexpanded in either case.
  return nullptr;
}

// Called when a parameter put no tokens into the replacement, which includes an argument that
// expanded to nothing. For C, a positive warn_c90_c99_compat warns even without pedantic warnings,
// zero silences the message, and a negative value leaves it to the pedantic setting.
void warn_empty_argument(preproc_reader* reader, const symtab::macro_definition* definition,
                         const symtab::ident_node* node, unsigned number) {
  const reader::reader_options& o = reader->options;
  const bool quiet =
      in_system_header(reader) || (definition->flags & symtab::MACRO_IN_SYSTEM_HEADER);
  const char* const c90 =
      "invoking macro %s argument %d: empty macro arguments are undefined in ISO C90";
  if (o.pedantic_warnings && !o.c99_semantics && !quiet) {
    if (o.cxx_mode)
      errors::preproc_pedantic_warning(reader, errors::reason_pedantic,
                                       "invoking macro %s argument %d: empty macro arguments are "
                                       "undefined in ISO C++98",
                                       node->spelling, number);
    else if (o.warn_c90_c99_compat != 0)
      errors::preproc_pedantic_warning(
          reader,
          o.warn_c90_c99_compat > 0 ? errors::reason_c90_c99_compat : errors::reason_pedantic, c90,
          node->spelling, number);
  } else if (o.warn_c90_c99_compat > 0 && !o.cxx_mode && !quiet) {
    errors::preproc_warning(reader, errors::reason_c90_c99_compat, c90, node->spelling, number);
  }
}

// The room the replacement takes (the expansion count) and the definition
// size, with the arguments stringified and pre-expanded as it asks.  Kept
// apart from replace_args so that the nesting of pre-expansion, one
// argument's macros inside another's, holds only small frames on the
// stack.
struct replacement_size {
  int64_t total;
  uint32_t definition_size;
};
// Walks the definition once, before anything is built, so that replace_args can allocate its
// buffer at a sufficient size. For x + y, where x expands to 4 tokens and y to 1, total is 3 + (2
// + 4 - 1) + (2 + 1 - 1) = 10 and definition_size is 3 + 2 + 2 = 7.
[[gnu::noinline]] replacement_size prepare_arguments(preproc_reader* reader,
                                                     const symtab::macro_definition* definition,
                                                     std::vector<macro_argument>& arguments) {
  const preproc_token* const tokens = definition->tokens;
  const uint32_t real_count = macro::real_token_count(definition);
  const preproc_token* const limit = tokens + real_count;
  int64_t total = real_count;
  uint32_t definition_size = real_count;
  for (const preproc_token* src = tokens; src < limit; ++src) {
    if (src->kind != lex::CPP_MACRO_ARG) continue;
    // Room for a padding on either side of the argument. The parameter itself is already in the
    // count, which is why the additions below subtract 1.
    total += 2;
    definition_size += 2;
    macro_argument& argument = arguments[src->val.macro_arg.index - 1];
    // A string is one token and takes the parameter's own place, so nothing more is added. It is
    // made from the argument as written, not from its expansion.
    if (src->flags & lex::STRINGIFY_ARG) {
      if (argument.stringified == nullptr)
        argument.stringified = make_string_of_tokens(reader, argument.first, argument.count);
    } else if ((src->flags & lex::PASTE_LEFT) ||
               (src != tokens && (src[-1].flags & lex::PASTE_LEFT))) {
      // Next to ## the argument also goes in unexpanded, so its plain count is used and no
      // pre-expansion is started for it.
      total += static_cast<int64_t>(argument.count) - 1;
    } else {
      pre_expand_argument(reader, argument);
      total += static_cast<int64_t>(argument.expanded.size()) - 1;
    }
  }
  return {total, definition_size};
}

// The replacement of a function-like macro with parameters, its arguments
// substituted (prepare_arguments made them ready), pushed as a context of
// NODE.
[[gnu::noinline]] void replace_args(preproc_reader* reader, symtab::ident_node* node,
                                    const symtab::macro_definition* definition,
                                    collected_arguments& collected, location_t expansion_point,
                                    const replacement_size size) {
  const reader::reader_options& o = reader->options;
  const lex::lexer_state& s = reader->lexer;
  macro_expand::expansion_state& e = reader->expansion;
  const unsigned tracking = o.macro_expansion_tracking;
  const bool variadic = (definition->flags & symtab::MACRO_VARIADIC) != 0;
  const preproc_token* const tokens = definition->tokens;
  const uint32_t real_count = macro::real_token_count(definition);
  const preproc_token* const limit = tokens + real_count;
  std::vector<macro_argument>& arguments = collected.arguments;
  const int64_t total = size.total;
  const uint32_t definition_size = size.definition_size;

  // The '(' and ')' of a __VA_OPT__ make room for its padding tokens.
  const uint32_t room = static_cast<uint32_t>(std::max<int64_t>(total, 0)) + 2;
  location_t* locations = nullptr;
  buffers::pool_block* buffer =
      macro_expand::new_token_buffer(reader, room, tracking != 0 ? &locations : nullptr);
  const line_map::macro_map* map = nullptr;
  // With tracking at 1 the map is indexed by places in the definition, so definition_size entries
  // do; above 1 the tokens put in have indexes of their own and the map needs as many entries as
  // the buffer.
  if (tracking != 0)
    map = line_map::add_macro_map(reader->line_maps, node, expansion_point,
                                  tracking == 1 ? definition_size : room);
  auto add = [&](const preproc_token* token, location_t virtual_location,
                 location_t definition_location, const line_map::macro_map* in_map,
                 uint32_t index) {
    macro_expand::tokens_buff_add_token(reader, buffer, locations, token, virtual_location,
                                        definition_location, in_map, index);
  };
  // Gives the buffer's entry itself, since set_paste_flag_like takes its address to put a token
  // with another flag in its place.
  auto slot = [&](uint32_t position) -> const preproc_token*& {
    return token_buffer_tokens(buffer)[position];
  };
  auto fill = [&]() { return token_buffer_count(buffer); };
  // One shared padding, recognised by its address when the end of a __VA_OPT__ strips paddings.
  const preproc_token* const avoid_paste = &reader->padding_template;

  macro::va_opt_tracker tracker = macro::make_va_opt_tracker(reader, variadic);
  tracker.argument = &arguments.back();
  tracker.decide = variadic_argument_present;
  // The buffer's fill when the current __VA_OPT__ opened; 0 when none is
  // open or it opened on an empty buffer.
  uint32_t va_opt_start = 0;
  auto at_va_opt_start = [&]() { return va_opt_start != 0 && fill() == va_opt_start; };
  // The map index of the next token when tracking is above 1. Paddings are added under the current
  // value without moving it on.
  uint32_t position = 0;

  for (const preproc_token* src = tokens; src < limit; ++src) {
    const uint32_t definition_index = static_cast<uint32_t>(src - tokens);
    const macro::va_opt_answer answer = macro::va_opt_tracker_update(tracker, src);
    // The __VA_OPT__ markers and tokens the tracker rejects end in the continue below, so they are
    // not copied themselves; opening and closing just leave paddings, a string or changed paste
    // flags.
    if (answer != macro::VA_OPT_KEEP) {
      if (answer == macro::VA_OPT_OPEN) {
        if (src != tokens && !(src[-1].flags & lex::PASTE_LEFT)) {
          const preproc_token* padding = macro_expand::make_padding(reader, src);
          add(padding, padding->location, padding->location, map,
              tracking > 1 ? position : definition_index);
        }
        // Taken after the padding above, so that the padding counts as lying before the __VA_OPT__
        // and is not stringified with its contents.
        va_opt_start = fill();
      } else if (answer == macro::VA_OPT_CLOSE) {
        const uint32_t start = va_opt_start;
        va_opt_start = 0;
        const uint32_t end = fill();
        // For #__VA_OPT__(...) the tokens added since the opening are pasted where asked, turned
        // into one string, taken off the buffer and replaced by it.
        if (tracker.stringify) {
          const preproc_token** first = token_buffer_tokens(buffer) + start;
          uint32_t count = end - start;
          // Pasting first: the string holds the pasted spellings.
          uint32_t i = 0;
          uint32_t j = 0;
          // Works in place: i reads and j writes, and j never passes i. For a ## b c, a and b
          // become one token at 0 and c moves to 1, ending with i at 3 and j at 2, so one surplus
          // entry is removed.
          for (; i < count; ++i, ++j) {
            const preproc_token* token = first[i];
            if (token->flags & lex::PASTE_LEFT) {
              const preproc_token* right;
              do {
                if (i + 1 >= count) CPP_FAIL("replace_args");
                right = first[++i];
                // When the pair cannot be pasted, i steps back so that the right token is taken up
                // by the next round as a token of its own.
                if (!macro_expand::paste_token_pair(reader, e.invocation_location, &token, right)) {
                  --i;
                  break;
                }
              } while (right->flags & lex::PASTE_LEFT);
            }
            first[j] = token;
          }
          if (j != i) {
            while (i-- != j) macro_expand::tokens_buff_remove_last_token(buffer);
            count = j;
          }
          // Made while the tokens are still in the buffer, since FIRST points into it; they are
          // taken off afterwards.
          const preproc_token* string = make_string_of_tokens(reader, first, count);
          while (count-- > 0) macro_expand::tokens_buff_remove_last_token(buffer);
          if (src->flags & lex::PASTE_LEFT) macro_expand::set_paste_flag_like(reader, &string, src);
          add(string, string->location, string->location, nullptr, 0);
          continue;
        }
        // Nothing came out of a __VA_OPT__ that follows ##. The token on the left takes the paste
        // flag of the padding in place of its own, so that it does not join whatever comes after
        // the ')'.
        if (start != 0 && end == start && (slot(start - 1)->flags & lex::PASTE_LEFT))
          macro_expand::set_paste_flag_like(reader, &slot(start - 1), avoid_paste);
        // A ## follows the ')': the paddings at the end of the contents would stand between the
        // two operands, so they are removed, but not beyond the start of the __VA_OPT__.
        if (src->flags & lex::PASTE_LEFT) {
          uint32_t last = fill();
          while (last != 0 && last != start && slot(last - 1) == avoid_paste) {
            macro_expand::tokens_buff_remove_last_token(buffer);
            --last;
          }
          // If the contents were empty this is the token before the __VA_OPT__: a ## __VA_OPT__()
          // ## b joins a and b, whereas without the first ## the padding added at the opening is
          // found here and nothing is flagged.
          if (last != 0 && slot(last - 1)->kind != lex::CPP_PADDING)
            macro_expand::set_paste_flag_like(reader, &slot(last - 1), src);
        } else {
          add(avoid_paste, avoid_paste->location, avoid_paste->location, nullptr, 0);
        }
      }
      continue;
    }

    if (src->kind != lex::CPP_MACRO_ARG) {
      add(src, src->location, src->location, map, tracking > 1 ? position : definition_index);
      ++position;
      continue;
    }

    // Parameter numbers in the definition start at 1, the records at 0.
    const unsigned number = src->val.macro_arg.index;
    macro_argument& argument = arguments[number - 1];
    const preproc_token* const* from = nullptr;
    const location_t* from_locations = nullptr;
    uint32_t count = 0;
    int64_t paste_flag = -1;
    if (src->flags & lex::STRINGIFY_ARG) {
      // The string pointer inside the record serves as an array of one. It has no location array,
      // so the string's own location is used below.
      from = &argument.stringified;
      count = 1;
    } else if (src->flags & lex::PASTE_LEFT) {
      from = argument.first;
      from_locations = argument.first_locations;
      count = argument.count;
    } else if (src != tokens && (src[-1].flags & lex::PASTE_LEFT)) {
      from = argument.first;
      from_locations = argument.first_locations;
      count = argument.count;
      const uint32_t have = fill();
      if (have != 0) {
        // With f(fmt, ...) defined as g(fmt, ## __VA_ARGS__), f("x") loses the comma and gives
        // g("x"). With f("x", 1) the comma stays, and takes the parameter's paste flag so that it
        // is not joined to the 1.
        if (slot(have - 1)->kind == lex::CPP_COMMA && variadic &&
            number == definition->parameter_count) {
          // ", ## __VA_ARGS__": an omitted argument takes the comma away.
          if (argument.omitted)
            macro_expand::tokens_buff_remove_last_token(buffer);
          else
            paste_flag = have - 1;
        } else if (count == 0 && !at_va_opt_start()) {
          // An empty right operand: in a ## x b with x empty, a takes the flag of x, which has no
          // ## after it, and so is not joined to b. At the start of a __VA_OPT__ the token on the
          // left lies outside, and is left for the ')' to settle.
          paste_flag = have - 1;
        }
      }
    } else {
      from = argument.expanded.data();
      from_locations = argument.expanded_locations.data();
      count = static_cast<uint32_t>(argument.expanded.size());
      // In a ## __VA_OPT__(x) the a has to meet the first real token of x, so leading padding is
      // skipped; the locations move along with the tokens.
      if (at_va_opt_start())
        while (count != 0 && (*from)->kind == lex::CPP_PADDING) {
          ++from;
          ++from_locations;
          --count;
        }
    }

    // The padding carries the white space before the parameter's name in the definition, which the
    // argument's first token does not know of. After ## it would come between the operands, so it
    // is left out.
    if ((s.in_directive == 0 || e.directive_wants_padding) && src != tokens &&
        !(src[-1].flags & lex::PASTE_LEFT) && !at_va_opt_start()) {
      const preproc_token* padding = macro_expand::make_padding(reader, src);
      add(padding, padding->location, padding->location, map,
          tracking > 1 ? position : definition_index);
    }
    if (count != 0) {
      for (uint32_t j = 0; j < count; ++j) {
        const location_t virtual_location =
            from_locations != nullptr ? from_locations[j] : from[j]->location;
        // With position 5, a parameter at place 2 of the definition and an argument of 3 tokens,
        // the indexes are 5, 6 and 7 when tracking is above 1, and otherwise 2 for all three.
        add(from[j], virtual_location, src->location, map,
            tracking > 1 ? position + j : definition_index);
      }
      // The ## after the parameter applies to the argument's last token: with x as "a b", x ## c
      // joins b and c.
      if (src->flags & lex::PASTE_LEFT) paste_flag = fill() - 1;
    } else {
      warn_empty_argument(reader, definition, node, number);
    }
    if (s.in_directive == 0 && !(src->flags & lex::PASTE_LEFT))
      add(avoid_paste, avoid_paste->location, avoid_paste->location, nullptr, 0);
    // Tokens have only been appended since the index was noted, so it still names the same entry.
    // The entry gets the parameter's paste flag, whether set or clear.
    if (paste_flag >= 0)
      macro_expand::set_paste_flag_like(reader, &slot(static_cast<uint32_t>(paste_flag)), src);
    position += count;
  }

  const uint32_t count = fill();
  // The count is the buffer's actual fill, which can be below the room reserved, as when a comma
  // or the contents of a __VA_OPT__ were left out.
  if (tracking != 0)
    macro_expand::push_tracked_tokens(reader, node, buffer, locations, token_buffer_tokens(buffer),
                                      count);
  else
    macro_expand::push_pointer_tokens(reader, node, buffer, token_buffer_tokens(buffer), count);
  line_map::macro_tokens_count += count;
}

// The replacement of a macro without parameters, pushed as a context of
// NODE.
void push_replacement(preproc_reader* reader, symtab::ident_node* node,
                      symtab::macro_definition* definition, location_t location) {
  const uint32_t count = macro::real_token_count(definition);
  if (reader->options.macro_expansion_tracking != 0) {
    location_t* locations = nullptr;
    buffers::pool_block* buffer = macro_expand::new_token_buffer(reader, count, &locations);
    // Every expansion of the definition maps its tokens to the same
    // places: the first one's location array serves the macro maps of all
    // (the plain way gives each its own).
    const uint32_t shared =
        reader->plain_paths ? line_map::no_token_locations : definition->expansion_locations;
    const line_map::macro_map* map =
        line_map::add_macro_map_sharing(reader->line_maps, node, location, count, shared);
    // True when this expansion has a map with a location array of its own to fill in; with a
    // shared array the entries are there already.
    const bool owns = map != nullptr && shared == line_map::no_token_locations;
    for (uint32_t i = 0; i < count; ++i) {
      const preproc_token* token = &definition->tokens[i];
      // Kept as it is when no map could be made. With a shared array, token 3 of a map whose first
      // location is 5000 gets 5003.
      location_t virtual_location = token->location;
      if (owns)
        virtual_location = line_map::set_macro_token_locations(reader->line_maps, map, i,
                                                               token->location, token->location);
      else if (map != nullptr)
        virtual_location = map->first_location + i;
      macro_expand::tokens_buff_add_token(reader, buffer, locations, token, virtual_location, 0,
                                          nullptr, 0);
    }
    // The first array filled is remembered in the definition, where later expansions find it
    // through expansion_locations.
    if (owns && definition->expansion_locations == line_map::no_token_locations)
      definition->expansion_locations = map->token_locations;
    macro_expand::push_tracked_tokens(reader, node, buffer, locations, token_buffer_tokens(buffer),
                                      count);
  } else {
    // Without tracking nothing is copied: the context reads the definition's own tokens, which
    // therefore have to outlast it.
    macro_expand::push_value_tokens(reader, node, definition->tokens, count);
  }
  line_map::macro_tokens_count += count;
}

}  // namespace

// Spells the tokens into one string literal in the reader's spelling memory. Paddings and white
// space flags between two tokens become a single space, white space at either end is dropped, and
// quotes and backslashes within literals are escaped. No tokens give the empty literal "".
const preproc_token* make_string_of_tokens(preproc_reader* reader, const preproc_token** tokens,
                                           uint32_t count) {
  size_t room = 3;
  // Twice the spelling bound covers a literal in which every character needs a backslash, and the
  // extra 1 the space before the token. The starting 3 leaves room for the quotes.
  for (uint32_t i = 0; i < count; ++i) room += 2 * spelling::token_spelling_bound(tokens[i]) + 1;
  unsigned char* const text = buffers::spelling_alloc(reader, room + 1);
  unsigned char* out = text;
  *out++ = '"';
  const preproc_token* source = nullptr;
  unsigned backslashes = 0;
  std::vector<unsigned char> scratch;
  for (uint32_t i = 0; i < count; ++i) {
    const preproc_token* token = tokens[i];
    if (token->kind == lex::CPP_PADDING) {
      // The same choice among paddings as in funlike_invocation_p, except that what is kept is the
      // source token whose white space flag decides on the space.
      if (source == nullptr || (!(source->flags & lex::PREV_WHITE) && token->val.source == nullptr))
        source = token->val.source;
      continue;
    }
    // Nothing but the opening quote has been written yet for the first token, so it gets no space.
    // Later tokens without a deciding padding go by their own flag.
    if (out - 1 != text) {
      if (source == nullptr) source = token;
      if (source->flags & lex::PREV_WHITE) *out++ = ' ';
    }
    source = nullptr;
    if (is_quoted_kind(token->kind)) {
      // Literals are spelled into a scratch buffer first, because escaping makes them longer: the
      // three characters "a" become the five \"a\".
      scratch.resize(spelling::token_spelling_bound(token) + 1);
      const unsigned char* end = spelling::spell_token(reader, token, scratch.data(), true);
      for (const unsigned char* p = scratch.data(); p < end; ++p) {
        if (*p == '"' || *p == '\\') {
          *out++ = '\\';
          *out++ = *p;
        } else if (*p == '\n') {
          *out++ = '\\';
          *out++ = 'n';
        } else {
          *out++ = *p;
        }
      }
    } else {
      out = spelling::spell_token(reader, token, out, true);
    }
    // Counts the stray backslash tokens at the end of the list; any other token starts the count
    // again. Backslashes inside literals are not counted, having been doubled already.
    if (token->kind == lex::CPP_OTHER && token->val.str.text[0] == '\\')
      ++backslashes;
    else
      backslashes = 0;
  }
  if (backslashes & 1) {
    errors::preproc_warning(reader, errors::reason_none,
                            "invalid string literal, ignoring final '\\'");
    --out;
  }
  *out++ = '"';
  *out = '\0';
  preproc_token* string = token_stream::make_temporary_token(reader);
  string->kind = lex::CPP_STRING;
  string->flags = 0;
  string->val.str.text = text;
  // The length takes in both quotes but not the final zero: a + b gives "a + b" with a length of
  // 7.
  string->val.str.length = static_cast<uint32_t>(out - text);
  return string;
}

int enter_macro_expansion(preproc_reader* reader, symtab::ident_node* node,
                          const preproc_token* token, location_t location) {
  lex::lexer_state& s = reader->lexer;
  macro_expand::expansion_state& e = reader->expansion;
  const reader::reader_options& o = reader->options;
  // Done for any name that gets here, even a function-like macro that turns out to have no '('
  // after it.
  reader->directive.guard_state_valid = false;
  s.angled_headers = false;
  e.about_to_expand = true;

  if (node->kind != symtab::NODE_USER_MACRO) {
    e.about_to_expand = false;
    const symtab::ident_node* top = e.top_most_macro;
    // The outermost macro can be absent, a built-in or not yet loaded, so these are ruled out
    // before its flags are read.
    const bool top_function_like = top != nullptr && top->kind == symtab::NODE_USER_MACRO &&
                                   top->value.macro != nullptr && function_like(top->value.macro);
    const location_t end =
        top_function_like && o.macro_expansion_tracking != 0 ? location : e.invocation_location;
    if (node->value.builtin == builtin_pragma_operator) {
      // Inside a directive, or while pre_expand_argument has ignore_pragma set, the operator is
      // not run and its name passes through as an ordinary token.
      if (s.in_directive != 0 || e.ignore_pragma) return 0;
      return pragmas::run_pragma_operator(reader, location) ? 1 : 0;
    }
    return builtins::expand_builtin_macro(reader, node, location, end);
  }

  symtab::macro_definition* definition = node->value.macro;
  // A definition may be deferred, or hold its replacement as text that is not yet lexed. Both are
  // settled before the flags, parameters and tokens are used below.
  if (definition->lazy_index != 0) macro::complete_macro_definition(reader, node, location);
  if (definition->tokens == nullptr) macro::lex_text_replacement(reader, definition);
  std::vector<const preproc_token*> pragma_tokens;
  if (function_like(definition)) {
    // Arguments are read unexpanded, as # and ## need them as written. The records hold pointers
    // to tokens, which is why keep_tokens is raised for as long as reading goes on.
    s.prevent_expansion++;
    s.keep_tokens++;
    s.collecting_args = lex::collecting_open_paren;
    std::unique_ptr<collected_arguments> arguments = funlike_invocation_p(reader, node, definition);
    // Expansion must be possible again before prepare_arguments runs, or pre-expanding the
    // arguments would change nothing.
    s.prevent_expansion--;
    s.keep_tokens--;
    s.collecting_args = lex::collecting_none;
    if (arguments == nullptr) {
      if (o.warn_traditional_c && !(definition->flags & symtab::MACRO_IN_SYSTEM_HEADER))
        errors::preproc_warning(reader, errors::reason_traditional,
                                "function-like macro \"%s\" must be used with arguments in "
                                "traditional C",
                                node->spelling);
      e.about_to_expand = false;
      return 0;
    }
    // The arguments are prepared before the body of replace_args starts. The macro is not disabled
    // yet at this point, so in f(f(1)) the inner f is expanded as part of the argument.
    if (definition->parameter_count > 0)
      replace_args(reader, node, definition, *arguments, location,
                   prepare_arguments(reader, definition, arguments->arguments));
    pragma_tokens.swap(arguments->pragma_tokens);
  }

  // From here the macro's own name in its replacement is not expanded again. The replacement may
  // already be pushed, but none of it has been read yet.
  node->flags |= symtab::NODE_DISABLED;
  if (!(node->flags & symtab::NODE_USED)) macro::_cpp_notify_macro_use(reader, node, location);
  if (reader->callbacks.on_macro_reference != nullptr)
    reader->callbacks.on_macro_reference(reader, location, node);
  definition->flags |= symtab::MACRO_USED;

  // Also reached by a function-like macro with empty parentheses, whose arguments were collected
  // just to check that there are none.
  if (definition->parameter_count == 0) push_replacement(reader, node, definition, location);

  if (!pragma_tokens.empty()) {
    if (s.in_directive == 0)
      macro_expand::push_value_tokens(reader, nullptr, macro_expand::make_padding(reader, token),
                                      1);
    const uint32_t count = static_cast<uint32_t>(pragma_tokens.size());
    buffers::pool_block* buffer = macro_expand::new_token_buffer(reader, count, nullptr);
    std::memcpy(buffer->start, pragma_tokens.data(), count * sizeof(preproc_token*));
    // The fill is a position in bytes, hence the multiplication: three pointers of 8 bytes move it
    // by 24. The context pushed next belongs to no macro, so it is given no node.
    buffer->fill += count * sizeof(preproc_token*);
    macro_expand::push_pointer_tokens(reader, nullptr, buffer, token_buffer_tokens(buffer), count);
    if (o.macro_expansion_tracking == 0) line_map::macro_tokens_count += count;
    return 2;
  }
  e.about_to_expand = false;
  return 1;
}

}  // namespace macro_args
