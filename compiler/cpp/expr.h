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

}  // namespace expr
