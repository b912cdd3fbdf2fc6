// Evaluation of #if and #elif expressions: an operator-precedence parser
// over the directive's macro-expanded tokens with an explicit operator
// stack kept in the reader, evaluating as it reduces in the two-word
// arithmetic of preproc_number at the target's precision.  Diagnostics
// that depend on evaluation are silenced inside unevaluated operands.
#pragma once

#include <cstdint>

#include "compiler/cpp/line-map.h"
#include "compiler/cpp/numbers.h"

struct preproc_reader;
struct preproc_token;

namespace symtab {
struct ident_node;
}

namespace expr {

// One entry of the operator stack: the operator (a token kind, or one of
// the unary forms below), its token and location, and the value of its
// right operand.
struct operator_entry {
  const preproc_token* token;
  preproc_number value;
  line_map::location_t location;
  uint32_t op;
};

// The unary forms of '+' and '-', after the 27 kinds up to "<=".
inline constexpr uint32_t unary_plus = 27;
inline constexpr uint32_t unary_minus = 28;

// The evaluator's state in the reader.
struct expression_state {
  operator_entry* stack;
  operator_entry* stack_limit;
  // Positive inside an unevaluated operand of &&, || and ?:.
  uint32_t skip_evaluation;
  // The name of an expression that is only "!defined NAME", which can
  // stand for an include guard; null otherwise.
  symtab::ident_node* negated_defined;
};

void init_expression_state(preproc_reader* reader);
void release_expression_state(preproc_reader* reader);

// Reads the rest of the directive line with macro expansion and answers
// whether the expression is non-zero; false also after a syntax error
// (reported).  IS_IF names the directive "#if" rather than "#elif".
bool evaluate_if_expression(preproc_reader* reader, bool is_if);

// Where the evaluator meets the units not built into it: each is a single
// call that macro expansion or the directives install.
//
// The next token of the directive with macro expansion, and its (virtual)
// location.  Until macro expansion installs its reader, the token stream's
// tokens at their own locations.
using expanded_token_reader = const preproc_token* (*)(preproc_reader* reader,
                                                       line_map::location_t* location);
extern expanded_token_reader expanded_token_with_location;
// The current macro context, null for the reader's base context.  Until
// macro expansion installs it, always the base context.
using macro_context_query = const void* (*)(preproc_reader* reader);
extern macro_context_query current_macro_context;
// Marks NODE used and tells the client; false when a deferred definition
// could not be loaded.  Until macro definitions install theirs, the node
// is marked and the client's callbacks are called.
using macro_use_notifier = bool (*)(preproc_reader* reader, symtab::ident_node* node,
                                    line_map::location_t location);
extern macro_use_notifier notify_macro_use;
// Reads an assertion after '#' in an expression and gives whether it
// holds.  Until the assertion directives install it, no assertion holds
// and nothing is read.
using assertion_test = bool (*)(preproc_reader* reader);
extern assertion_test test_assertion;

}  // namespace expr
