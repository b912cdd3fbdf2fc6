/*
 * Computes the truth of a conditional directive in one left-to-right pass. run() pulls expanded
 * tokens: an operand goes to evaluate_operand() and its value lands in the top stack entry, while
 * an operator first goes to reduce(), which folds stacked operators that bind at least as tightly,
 * and is then pushed. unary(), binary() and divide() do the folding through the arithmetic struct,
 * which truncates its results to the target precision. The stack, the skip counter and the
 * include-guard candidate live in the reader, so init_expression_state() has to run before the
 * first evaluation, and the grown stack is reused until release_expression_state().
 */
#include "compiler/cpp/expr.h"

#include <cstdlib>
#include <cstring>

#include "compiler/cpp/assertions.h"
#include "compiler/cpp/charset-literals.h"
#include "compiler/cpp/errors.h"
#include "compiler/cpp/lexer-state.h"
#include "compiler/cpp/macro-expand.h"
#include "compiler/cpp/macro.h"
#include "compiler/cpp/reader.h"
#include "compiler/cpp/spelling.h"
#include "compiler/cpp/symtab.h"
#include "core/util.h"

namespace expr {

namespace {

using errors::level_error;
using errors::level_ice;

// Operator rows, indexed by token kind (0 to 26) and the two unary forms.
enum : uint8_t { NO_LEFT_OPERAND = 0x01, LEFT_ASSOCIATIVE = 0x02, CHECK_PROMOTION = 0x04 };
// Priority is the binding strength, higher binding tighter. The flags say whether the operator
// takes a left operand, whether equal priorities fold from the left, and whether mixed signedness
// of its operands deserves a check.
struct operator_row {
  uint8_t priority;
  uint8_t flags;
};
// The row order has to match the numeric token kinds, because run() and reduce() index the table
// with them directly. The last two rows belong to unary_plus and unary_minus. Both ')' and end of
// line have priority 0, so they fold everything down to an open parenthesis, whose priority is 1,
// or to the bottom entry.
constexpr operator_row operator_table[29] = {
    {0, 0},                                    // =
    {16, NO_LEFT_OPERAND},                     // !
    {12, LEFT_ASSOCIATIVE | CHECK_PROMOTION},  // >
    {12, LEFT_ASSOCIATIVE | CHECK_PROMOTION},  // <
    {14, LEFT_ASSOCIATIVE | CHECK_PROMOTION},  // +
    {14, LEFT_ASSOCIATIVE | CHECK_PROMOTION},  // -
    {15, LEFT_ASSOCIATIVE | CHECK_PROMOTION},  // *
    {15, LEFT_ASSOCIATIVE | CHECK_PROMOTION},  // /
    {15, LEFT_ASSOCIATIVE | CHECK_PROMOTION},  // %
    {9, LEFT_ASSOCIATIVE | CHECK_PROMOTION},   // &
    {7, LEFT_ASSOCIATIVE | CHECK_PROMOTION},   // |
    {8, LEFT_ASSOCIATIVE | CHECK_PROMOTION},   // ^
    {13, LEFT_ASSOCIATIVE},                    // >>
    {13, LEFT_ASSOCIATIVE},                    // <<
    {16, NO_LEFT_OPERAND},                     // ~
    {6, LEFT_ASSOCIATIVE},                     // &&
    {5, LEFT_ASSOCIATIVE},                     // ||
    {4, 0},                                    // ?
    {4, LEFT_ASSOCIATIVE | CHECK_PROMOTION},   // :
    {4, LEFT_ASSOCIATIVE},                     // ,
    {1, NO_LEFT_OPERAND},                      // (
    {0, 0},                                    // )
    {0, 0},                                    // end of line
    {11, LEFT_ASSOCIATIVE},                    // ==
    {11, LEFT_ASSOCIATIVE},                    // !=
    {12, LEFT_ASSOCIATIVE | CHECK_PROMOTION},  // >=
    {12, LEFT_ASSOCIATIVE | CHECK_PROMOTION},  // <=
    {16, NO_LEFT_OPERAND},                     // unary +
    {16, NO_LEFT_OPERAND},                     // unary -
};

// The arithmetic: values are kept truncated to the precision P.
__extension__ typedef unsigned __int128 u128;

// Values are two 64-bit words read as one 128-bit pattern in two's complement. Bits above the
// precision are kept zero, so equal() can compare words directly and the sign is bit precision -
// 1, not the top bit of the high word.
struct arithmetic {
  size_t precision;
  // A precision of 128 needs its own case, since shifting a 128-bit value by 128 is undefined.
  u128 mask() const {
    return precision >= 128 ? ~static_cast<u128>(0) : (static_cast<u128>(1) << precision) - 1;
  }
  static u128 wide(preproc_number n) { return (static_cast<u128>(n.high) << 64) | n.low; }
  // Results of arithmetic go through here so that stray high bits are dropped. At precision 64,
  // 0xffffffffffffffff + 1 is 2 to the 64th in 128 bits and becomes 0.
  preproc_number make(u128 value, bool is_unsigned, bool overflow = false) const {
    value &= mask();
    return preproc_number{static_cast<uint64_t>(value >> 64), static_cast<uint64_t>(value),
                          is_unsigned, overflow};
  }
  static bool zero(preproc_number n) { return n.high == 0 && n.low == 0; }
  // Tests the sign bit alone and ignores the unsigned flag, so callers check that flag first where
  // it matters. Zero counts as positive.
  bool positive(preproc_number n) const { return ((wide(n) >> (precision - 1)) & 1) == 0; }
  static bool equal(preproc_number a, preproc_number b) {
    return a.high == b.high && a.low == b.low;
  }
  // Comparisons and logical operators yield a signed 0 or 1 whatever the signedness of their
  // operands.
  static preproc_number truth(bool value) {
    return preproc_number{0, value ? 1u : 0u, false, false};
  }

  // Two's complement negation. A non-zero signed value that is its own negation is the most
  // negative one, for which no positive counterpart exists, so that is the overflow case. At
  // precision 64 it is 0x8000000000000000.
  preproc_number negate(preproc_number n) const {
    const preproc_number result = make(~wide(n) + 1, n.unsigned_flag);
    preproc_number out = result;
    out.overflow = !n.unsigned_flag && equal(result, n) && !zero(n);
    return out;
  }
  bool greater_equal(preproc_number a, preproc_number b) const {
    u128 x = wide(a), y = wide(b);
    // Flipping the sign bit turns signed order into unsigned order: at precision 64, -1 becomes
    // 0x7fffffffffffffff and 0 becomes 0x8000000000000000. If either side is unsigned the raw
    // patterns are compared, which is why -1 < 0u is false.
    if (!a.unsigned_flag && !b.unsigned_flag) {
      const u128 sign = static_cast<u128>(1) << (precision - 1);
      x ^= sign;
      y ^= sign;
    }
    return x >= y;
  }
  // Arithmetic shift for negative signed values, logical shift otherwise.
  preproc_number shift_right(preproc_number n, uint64_t count) const {
    const bool fill = !n.unsigned_flag && !positive(n);
    u128 value = wide(n);
    // Handles counts at or beyond the precision before any real shift, which also keeps the shifts
    // below under 128. The result is all sign bits, so -1 >> 100 stays -1 and 1u >> 100 is 0.
    if (count >= precision) return make(fill ? ~static_cast<u128>(0) : 0, n.unsigned_flag);
    // The stored pattern has zeros above the precision, so the sign is first extended to the full
    // 128 bits; otherwise zeros would move down into the result.
    if (fill) value |= ~mask();
    value >>= count;
    // The shift brought in count zeros at the very top, which matter at precision 128. A count of
    // 0 is excluded because it would shift by 128.
    if (fill && count > 0) value |= ~static_cast<u128>(0) << (128 - count);
    return make(value, n.unsigned_flag);
  }
  preproc_number shift_left(preproc_number n, uint64_t count) const {
    if (count >= precision) return make(0, n.unsigned_flag, !n.unsigned_flag && !zero(n));
    preproc_number result = make(wide(n) << count, n.unsigned_flag);
    // A signed shift overflows if shifting back does not restore the operand. At precision 64, 1
    // << 63 sets the sign bit, the arithmetic shift back gives -1, and -1 differs from 1.
    if (!n.unsigned_flag) result.overflow = !equal(shift_right(result, count), n);
    return result;
  }
  // Multiplies magnitudes and restores the sign afterwards. The product is assembled from 64-bit
  // halves: low times low gives the base, and the two cross products are added to the high word.
  preproc_number multiply(preproc_number lhs, preproc_number rhs) const {
    const bool is_unsigned = lhs.unsigned_flag || rhs.unsigned_flag;
    bool negative = false;
    if (!is_unsigned) {
      if (!positive(lhs)) {
        negative = !negative;
        lhs = negate(lhs);
      }
      if (!positive(rhs)) {
        negative = !negative;
        rhs = negate(rhs);
      }
    }
    // The product of two non-zero high words lies wholly above 128 bits, so it is not computed,
    // just recorded as overflow. The upper halves of the cross products are treated the same way.
    bool overflow = lhs.high != 0 && rhs.high != 0;
    u128 product = static_cast<u128>(lhs.low) * rhs.low;
    uint64_t high = static_cast<uint64_t>(product >> 64);
    const uint64_t low = static_cast<uint64_t>(product);
    const u128 cross1 = static_cast<u128>(lhs.high) * rhs.low;
    const u128 cross2 = static_cast<u128>(lhs.low) * rhs.high;
    high += static_cast<uint64_t>(cross1);
    high += static_cast<uint64_t>(cross2);
    if ((cross1 >> 64) != 0 || (cross2 >> 64) != 0) overflow = true;
    const u128 whole = (static_cast<u128>(high) << 64) | low;
    preproc_number result = make(whole, is_unsigned);
    // Bits lost to the precision mean overflow too: at precision 64, 0x100000000 * 0x100000000
    // truncates to 0.
    if (wide(result) != whole) overflow = true;
    if (negative) result = negate(result);
    result.unsigned_flag = is_unsigned;
    // The flag set by negate() is replaced here. A non-zero signed result whose sign disagrees
    // with the expected one has overflowed: 0x7fffffffffffffff * 2 fits in 64 bits as
    // 0xfffffffffffffffe, but its sign bit is set although both factors were positive. Unsigned
    // products wrap without the flag.
    result.overflow = !is_unsigned && (overflow || (positive(result) == negative && !zero(result)));
    return result;
  }
};

// Lives for one directive. It works on the reader's expression_state by reference, so the grown
// stack and negated_defined remain available to the reader afterwards.
class evaluator {
 public:
  // The precision is capped at 128, the width of u128 and of the two words in preproc_number.
  evaluator(preproc_reader* reader, bool is_if)
      : reader_(reader),
        state_(reader->expression),
        o_(reader->options),
        n_{reader->options.target_intmax_bits > 128 ? 128 : reader->options.target_intmax_bits},
        directive_(is_if ? "#if" : "#elif") {}

  bool run();

 private:
  const char* spell(const preproc_token* token) {
    return reinterpret_cast<const char*>(spelling::token_spelling_text(reader_, token));
  }
  // Asked before diagnostics that make sense just for operands whose value counts, such as
  // division by zero.
  bool evaluating() const { return state_.skip_evaluation == 0; }
  operator_entry* grow(operator_entry* top);
  preproc_number evaluate_operand(const preproc_token* token, line_map::location_t location);
  preproc_number parse_defined();
  operator_entry* reduce(operator_entry* top, uint32_t op);
  void check_promotion(const operator_entry* top);
  preproc_number unary(preproc_number value, uint32_t op);
  preproc_number binary(preproc_number lhs, preproc_number rhs, uint32_t op);
  preproc_number divide(preproc_number lhs, preproc_number rhs, uint32_t op,
                        line_map::location_t location);

  preproc_reader* reader_;
  expression_state& state_;
  const reader::reader_options& o_;
  arithmetic n_;
  const char* directive_;
};

// Doubles the capacity and adds 20, so 20 entries become 60 and then 140. Reallocation may move
// the stack, so TOP is saved as an index and rebuilt; callers must go on with the returned pointer
// and drop the old one.
operator_entry* evaluator::grow(operator_entry* top) {
  const size_t old_count = static_cast<size_t>(state_.stack_limit - state_.stack);
  const size_t used = static_cast<size_t>(top - state_.stack);
  const size_t new_count = old_count * 2 + 20;
  state_.stack = static_cast<operator_entry*>(
      Util::checked_realloc(state_.stack, new_count * sizeof(operator_entry)));
  state_.stack_limit = state_.stack + new_count;
  return state_.stack + used;
}

// The value of an operand is stored in the entry of the operator to its left. The bottom entry,
// marked CPP_EOF, holds the leftmost operand, so "1 + 2" is the entries {EOF, 1} and {+, 2}.
// want_value tells whether an operand or an operator is due next.
bool evaluator::run() {
  // Both fields are reset because an earlier evaluation that stopped at a syntax error can leave
  // the counter above zero, and the candidate name belongs to one directive.
  state_.skip_evaluation = 0;
  state_.negated_defined = nullptr;
  bool want_value = true;
  operator_entry* top = state_.stack;
  top->op = lex::CPP_EOF;
  top->token = nullptr;
  top->value = preproc_number{0, 0, false, false};
  top->location = 0;
  uint32_t token_count = 0;
  bool leading_not = false;

  for (;;) {
    operator_entry op{};
    ++token_count;
    op.token = macro_expand::expanded_token_with_location(reader_, &op.location);
    op.op = op.token->kind;
    switch (op.op) {
      case lex::CPP_PADDING:
        // Padding must not count, as the test for a lone "!defined NAME" below relies on the
        // number of tokens.
        --token_count;
        continue;
      case lex::CPP_NUMBER:
      case lex::CPP_CHAR:
      case lex::CPP_WCHAR:
      case lex::CPP_CHAR16:
      case lex::CPP_CHAR32:
      case lex::CPP_UTF8CHAR:
      case lex::CPP_NAME:
      case lex::CPP_HASH:
        if (!want_value) {
          errors::preproc_error_at(reader_, level_error, op.location,
                                   "missing binary operator before token \"%s\"", spell(op.token));
          return false;
        }
        want_value = false;
        top->value = evaluate_operand(op.token, op.location);
        continue;
      case lex::CPP_NOT:
        // Assigned at each '!', so in "!!defined ONE" the second one clears it again.
        leading_not = token_count == 1;
        break;
      case lex::CPP_PLUS:
        // An operator met where an operand is due is the unary form, which has its own table row
        // and tighter binding.
        if (want_value) op.op = unary_plus;
        break;
      case lex::CPP_MINUS:
        if (want_value) op.op = unary_minus;
        break;
      default:
        // Kinds past "<=" have no row of their own. Rejecting them here keeps the table lookups in
        // bounds and stops a raw kind from being taken for unary_plus or unary_minus, which are
        // assigned above.
        if (op.op == lex::CPP_EQ || op.op > lex::CPP_LESS_EQ) {
          errors::preproc_error_at(reader_, level_error, op.location,
                                   "token \"%s\" is not valid in preprocessor expressions",
                                   spell(op.token));
          return false;
        }
        break;
    }

    if (operator_table[op.op].flags & NO_LEFT_OPERAND) {
      if (!want_value) {
        errors::preproc_error_at(reader_, level_error, op.location,
                                 "missing binary operator before token \"%s\"", spell(op.token));
        return false;
      }
    } else if (want_value) {
      // An operand is missing. The checks run from the most specific message to the most general:
      // empty parentheses, an empty line, an operator awaiting its right operand, then an operator
      // with nothing before it.
      if (op.op == lex::CPP_CLOSE_PAREN && top->op == lex::CPP_OPEN_PAREN) {
        errors::preproc_error_at(reader_, level_error, op.location,
                                 "missing expression between '(' and ')'");
        return false;
      }
      if (op.op == lex::CPP_EOF && top->op == lex::CPP_EOF) {
        errors::preproc_error_at(reader_, level_error, op.location, "%s with no expression",
                                 directive_);
        return false;
      }
      if (top->op != lex::CPP_EOF && top->op != lex::CPP_OPEN_PAREN) {
        errors::preproc_error_at(reader_, level_error, op.location,
                                 "operator '%s' has no right operand", spell(top->token));
        return false;
      }
      if (op.op != lex::CPP_CLOSE_PAREN && op.op != lex::CPP_EOF) {
        errors::preproc_error_at(reader_, level_error, op.location,
                                 "operator '%s' has no left operand", spell(op.token));
        return false;
      }
      // A missing parenthesis is reported by the reduction.
    }

    // Folding comes before the switch below because && , || and ? must see their finished left
    // operand: in "0 + 0 && 1 / 0" the sum has to be known before the division can be skipped.
    top = reduce(top, op.op);
    if (top == nullptr) return false;
    if (op.op == lex::CPP_EOF) break;

    switch (op.op) {
      case lex::CPP_CLOSE_PAREN:
        // The parenthesised value already sits in the entry below, and want_value stays false, so
        // a binary operator or the end has to follow.
        continue;
      case lex::CPP_OR_OR:
        // The right operand of || is skipped once the left one is true. It is a counter and not a
        // flag because skipped operands nest; reduce() takes the step back when it folds the same
        // operator.
        if (!arithmetic::zero(top->value)) state_.skip_evaluation++;
        break;
      case lex::CPP_AND_AND:
      case lex::CPP_QUERY:
        if (arithmetic::zero(top->value)) state_.skip_evaluation++;
        break;
      case lex::CPP_COLON:
        if (top->op != lex::CPP_QUERY) {
          errors::preproc_error_at(reader_, level_error, op.location, " ':' without preceding '?'");
          return false;
        }
        // Here top is the '?' entry holding the middle operand, and the condition is one entry
        // lower. A true condition starts skipping the third operand; a false one ends the skipping
        // of the middle operand that began at '?'.
        if (!arithmetic::zero(top[-1].value))
          state_.skip_evaluation++;
        else
          state_.skip_evaluation--;
        break;
      default:
        break;
    }
    want_value = true;
    // Room is made before the push, so top never reaches stack_limit.
    if (top + 1 == state_.stack_limit) top = grow(top);
    ++top;
    top->op = op.op;
    top->token = op.token;
    top->location = op.location;
  }

  // "!defined NAME" alone stands for the name; anything more does not.
  if (state_.negated_defined != nullptr && !(leading_not && token_count == 3))
    state_.negated_defined = nullptr;
  if (top != state_.stack) {
    errors::preproc_error_at(reader_, level_ice, top->location, "unbalanced stack in %s",
                             directive_);
    return false;
  }
  return !arithmetic::zero(top->value);
}

// Constants of an unusable kind are reported and then count as 0, so parsing goes on and later
// mistakes in the line are still found.
preproc_number evaluator::evaluate_operand(const preproc_token* token,
                                           line_map::location_t location) {
  preproc_number result{0, 0, false, false};
  switch (token->kind) {
    case lex::CPP_NUMBER: {
      const uint32_t type = numbers::classify_number(reader_, token, nullptr, location);
      if (type & numbers::NUM_USERDEF)
        errors::preproc_error_at(reader_, level_error, location,
                                 "user-defined literal in preprocessor expression");
      switch (type & numbers::NUM_CATEGORY) {
        case numbers::NUM_FLOATING:
          errors::preproc_error_with_line(reader_, level_error, location, 0,
                                          "floating constant in preprocessor expression");
          break;
        case numbers::NUM_INTEGER:
          if (!(type & numbers::NUM_IMAGINARY))
            return numbers::interpret_integer(reader_, token, type);
          errors::preproc_error_with_line(reader_, level_error, location, 0,
                                          "imaginary number in preprocessor expression");
          break;
        default:
          break;
      }
      return result;
    }
    case lex::CPP_NAME: {
      symtab::ident_node* node = token->val.ident.node;
      const auto is = [node](const char* name) {
        return node->length == std::strlen(name) &&
               std::memcmp(node->spelling, name, node->length) == 0;
      };
      if (is("defined")) return parse_defined();
      // Without this option the two words are ordinary identifiers and evaluate to 0.
      if (o_.true_false_in_if && (is("true") || is("false"))) {
        result.low = is("true") ? 1 : 0;
        return result;
      }
      if (o_.warn_undefined_in_if && evaluating())
        errors::preproc_warning_with_line(reader_, errors::reason_undef, location, 0,
                                          "\"%s\" is not defined, evaluates to 0", node->spelling);
      return result;
    }
    case lex::CPP_HASH:
      if (!reader_->lexer.skipping) {
        if (o_.pedantic_warnings)
          errors::preproc_pedantic_warning_with_line(reader_, 0, location, 0,
                                                     "assertions are a ZQL extension");
        else if (o_.warn_deprecated_features)
          errors::preproc_warning_with_line(reader_, errors::reason_deprecated, location, 0,
                                            "assertions are a deprecated extension");
      }
      result.low = directives::assertion_holds(reader_) ? 1 : 0;
      return result;
    default: {
      // A character constant of one of the five kinds.
      unsigned characters = 0;
      int is_unsigned = 0;
      const uint32_t value =
          charset::interpret_char_constant(reader_, token, &characters, &is_unsigned);
      u128 wide = value;
      // A negative signed constant is extended through the upper 96 bits before make() cuts it to
      // the precision. 0xffffffff thus becomes -1 at precision 64 and not 4294967295.
      if (!is_unsigned && static_cast<int32_t>(value) < 0) wide |= ~static_cast<u128>(0) << 32;
      return n_.make(wide, is_unsigned != 0);
    }
  }
}

// Reads the name, and the parentheses if present, straight from the token stream, so run() sees
// the whole test as one operand.
preproc_number evaluator::parse_defined() {
  lex::lexer_state& lexer = reader_->lexer;
  // Expansion is held off so the name itself arrives and not its replacement. The function has a
  // single exit, which keeps this balanced with the decrement at the end; an early return would
  // leave expansion disabled.
  lexer.prevent_expansion++;
  const void* initial_context = macro_expand::current_macro_context(reader_);
  auto next = [this]() {
    line_map::location_t location;
    const preproc_token* token;
    do token = macro_expand::expanded_token_with_location(reader_, &location);
    while (token->kind == lex::CPP_PADDING);
    return token;
  };
  const preproc_token* token = next();
  const bool paren = token->kind == lex::CPP_OPEN_PAREN;
  if (paren) token = next();
  symtab::ident_node* node = nullptr;
  line_map::location_t location = token->location;
  if (token->kind == lex::CPP_NAME) {
    node = token->val.ident.node;
    // Without the closing parenthesis the node is dropped, so the result is 0 and no guard
    // candidate is recorded.
    if (paren && next()->kind != lex::CPP_CLOSE_PAREN) {
      errors::preproc_error(reader_, level_error, "missing ')' after \"defined\"");
      node = nullptr;
    }
  } else {
    errors::preproc_error(reader_, level_error, "operator \"defined\" requires an identifier");
    if (token->flags & lex::NAMED_OP)
      errors::preproc_error(reader_, level_error,
                            "(\"%s\" is an alternative token for \"%s\" in C++)", spell(token),
                            lex::token_kind_table[token->kind].text);
  }
  bool defined = false;
  if (node != nullptr) {
    const void* context = macro_expand::current_macro_context(reader_);
    // True when a macro context was active either before the name was read or after it, that is,
    // unless both pointers are null.
    if ((context != initial_context || initial_context != nullptr) && o_.warn_defined_in_expansion)
      errors::preproc_pedantic_warning(reader_, errors::reason_expansion_to_defined,
                                       "this use of \"defined\" may not be portable");
    bool loaded = true;
    // A name not yet marked as used is announced first. If that call returns 0 the name counts as
    // undefined, even though its kind says it is a macro.
    if (!(node->flags & symtab::NODE_USED))
      loaded = macro::_cpp_notify_macro_use(reader_, node, location) != 0;
    // The macro pointer is tested as well because a user macro node can have a null definition.
    if (node->kind == symtab::NODE_USER_MACRO && node->value.macro != nullptr)
      node->value.macro->flags |= symtab::MACRO_USED;
    defined = loaded && symtab::node_is_macro(node) && !(node->flags & symtab::NODE_CONDITIONAL);
    // Recorded for any tested name, defined or not; run() clears it unless the expression has the
    // "!defined NAME" shape.
    state_.negated_defined = node;
  }
  lexer.prevent_expansion--;
  return arithmetic::truth(defined);
}

// Has to run before the operator is folded, since folding overwrites the left value in top[-1].
// With mixed signedness the signed side is converted, which changes its meaning just when its sign
// bit is set, as in -1 < 0u.
void evaluator::check_promotion(const operator_entry* top) {
  const preproc_number& left = top[-1].value;
  const preproc_number& right = top->value;
  if (left.unsigned_flag == right.unsigned_flag) return;
  if (right.unsigned_flag) {
    if (!n_.positive(left))
      errors::preproc_warning_with_line(reader_, 0, top[-1].location, 0,
                                        "the left operand of \"%s\" changes sign when promoted",
                                        spell(top->token));
  } else if (!n_.positive(right)) {
    errors::preproc_warning_with_line(reader_, 0, top->location, 0,
                                      "the right operand of \"%s\" changes sign when promoted",
                                      spell(top->token));
  }
}

// Folds stack entries that bind more tightly than the incoming operator OP and returns the new
// top, or null after reporting an error. The caller pushes OP itself.
operator_entry* evaluator::reduce(operator_entry* top, uint32_t op) {
  if (top->op == lex::CPP_EQ || top->op > unary_minus) {
    errors::preproc_error(reader_, level_ice, "impossible operator '%u'", top->op);
    return nullptr;
  }
  // An open parenthesis starts a fresh operand. Its low priority would otherwise fold the
  // operators to its left before they have a right operand, as with the '*' in "2 * (3 + 1)".
  if (op == lex::CPP_OPEN_PAREN) return top;
  // Lowering a left-associative operator by one makes equal priorities fold. In "10 - 4 - 3" the
  // second '-' comes in as 13 against 14, so 10 - 4 is folded first. '?' and the unary operators
  // keep their priority, so they stack up and fold from the right.
  const unsigned priority =
      operator_table[op].priority - ((operator_table[op].flags & LEFT_ASSOCIATIVE) ? 1 : 0);
  while (priority < operator_table[top->op].priority) {
    if (o_.warn_sign_change_in_if && (operator_table[top->op].flags & CHECK_PROMOTION))
      check_promotion(top);
    switch (top->op) {
      case unary_plus:
      case unary_minus:
      case lex::CPP_NOT:
      case lex::CPP_COMPL:
        // The entry below has no operand yet, since its operand is this whole unary expression;
        // the result fills that slot.
        top[-1].value = unary(top->value, top->op);
        break;
      case lex::CPP_PLUS:
      case lex::CPP_MINUS:
      case lex::CPP_RSHIFT:
      case lex::CPP_LSHIFT:
      case lex::CPP_COMMA:
      case lex::CPP_GREATER:
      case lex::CPP_LESS:
      case lex::CPP_GREATER_EQ:
      case lex::CPP_LESS_EQ:
      case lex::CPP_EQ_EQ:
      case lex::CPP_NOT_EQ:
      case lex::CPP_AND:
      case lex::CPP_OR:
      case lex::CPP_XOR:
      case lex::CPP_MULT:
        top[-1].value = binary(top[-1].value, top->value, top->op);
        break;
      case lex::CPP_DIV:
      case lex::CPP_MOD:
        top[-1].value = divide(top[-1].value, top->value, top->op, top->location);
        break;
      case lex::CPP_OR_OR:
      case lex::CPP_AND_AND: {
        // The popped entry stays readable at top[1]. The skip count is lowered under the same
        // condition that raised it in run(). The continue avoids the shared pop after the switch,
        // which would remove a second entry.
        --top;
        const bool left = !arithmetic::zero(top->value);
        const bool right = !arithmetic::zero(top[1].value);
        if (top[1].op == lex::CPP_OR_OR) {
          if (left) state_.skip_evaluation--;
          top->value = arithmetic::truth(left || right);
        } else {
          if (!left) state_.skip_evaluation--;
          top->value = arithmetic::truth(left && right);
        }
        top->location = top[1].location;
        continue;
      }
      case lex::CPP_OPEN_PAREN:
        // Of the operators that get here, ')' and the end of the line are the ones with a lower
        // priority than '(', so anything but ')' means the line ended too early.
        if (op != lex::CPP_CLOSE_PAREN) {
          errors::preproc_error_with_line(reader_, level_error, top->token->location, 0,
                                          "missing ')' in expression");
          return nullptr;
        }
        --top;
        top->value = top[1].value;
        top->location = top[1].location;
        // Returning at once makes one ')' close exactly one '('.
        return top;
      case lex::CPP_COLON: {
        // Three entries collapse into one: the condition at top, the middle operand at top[1] and
        // the third at top[2]. The result is unsigned if either choice is, whichever is taken, so
        // (0 ? 1u : -1) > 0 holds. Skipping is undone for a true condition alone, because a false
        // one was already settled at the ':'.
        top -= 2;
        const bool is_unsigned = top[1].value.unsigned_flag || top[2].value.unsigned_flag;
        if (!arithmetic::zero(top->value)) {
          state_.skip_evaluation--;
          top->value = top[1].value;
          top->location = top[1].location;
        } else {
          top->value = top[2].value;
          top->location = top[2].location;
        }
        top->value.unsigned_flag = is_unsigned;
        continue;
      }
      case lex::CPP_QUERY:
        // ',' and ':' do not reduce a '?'.
        if (op == lex::CPP_COMMA || op == lex::CPP_COLON) return top;
        errors::preproc_error(reader_, level_error, "'?' without following ':'");
        return nullptr;
      default:
        errors::preproc_error(reader_, level_ice, "impossible operator '%u'", top->op);
        return nullptr;
    }
    // The merged operand takes the position of the operator just folded. In -1 < 0u this makes the
    // sign-change warning for the left operand point at the '-'.
    top[-1].location = top->location;
    --top;
    if (top->value.overflow && evaluating())
      errors::preproc_pedantic_warning(reader_, 0, "integer overflow in preprocessor expression");
  }
  // A matching '(' would have returned from inside the loop, so none was open.
  if (op == lex::CPP_CLOSE_PAREN) {
    errors::preproc_error(reader_, level_error, "missing '(' in expression");
    return nullptr;
  }
  return top;
}

preproc_number evaluator::unary(preproc_number value, uint32_t op) {
  switch (op) {
    case unary_plus:
      if (o_.warn_traditional_c && evaluating())
        errors::preproc_warning(reader_, errors::reason_traditional,
                                "traditional C rejects the unary plus operator");
      // The operand may carry the flag of an overflow already reported inside parentheses;
      // clearing it prevents a second report for the '+'.
      value.overflow = false;
      return value;
    case unary_minus:
      return n_.negate(value);
    case lex::CPP_COMPL:
      return n_.make(~arithmetic::wide(value), value.unsigned_flag);
    default:  // !
      return arithmetic::truth(arithmetic::zero(value));
  }
}

preproc_number evaluator::binary(preproc_number lhs, preproc_number rhs, uint32_t op) {
  const bool is_unsigned = lhs.unsigned_flag || rhs.unsigned_flag;
  const u128 a = arithmetic::wide(lhs), b = arithmetic::wide(rhs);
  switch (op) {
    case lex::CPP_GREATER_EQ:
      // The four orderings share one primitive: a < b is the negation of a >= b, and a <= b is b
      // >= a.
      return arithmetic::truth(n_.greater_equal(lhs, rhs));
    case lex::CPP_LESS:
      return arithmetic::truth(!n_.greater_equal(lhs, rhs));
    case lex::CPP_LESS_EQ:
      return arithmetic::truth(n_.greater_equal(rhs, lhs));
    case lex::CPP_GREATER:
      return arithmetic::truth(!n_.greater_equal(rhs, lhs));
    case lex::CPP_EQ_EQ:
      return arithmetic::truth(arithmetic::equal(lhs, rhs));
    case lex::CPP_NOT_EQ:
      return arithmetic::truth(!arithmetic::equal(lhs, rhs));
    case lex::CPP_AND:
      return n_.make(a & b, is_unsigned);
    case lex::CPP_OR:
      return n_.make(a | b, is_unsigned);
    case lex::CPP_XOR:
      return n_.make(a ^ b, is_unsigned);
    case lex::CPP_MULT:
      return n_.multiply(lhs, rhs);
    case lex::CPP_PLUS:
    case lex::CPP_MINUS: {
      const bool plus = op == lex::CPP_PLUS;
      preproc_number result = n_.make(plus ? a + b : a - b, is_unsigned);
      if (!is_unsigned) {
        const bool left = n_.positive(lhs);
        const bool right = n_.positive(rhs);
        // A sum can overflow when both operands have the same sign, a difference when they have
        // opposite signs; it did if the sign of the result then differs from the left operand.
        // 0x7fffffffffffffff + 1 turns negative and is flagged.
        result.overflow = (plus ? left == right : left != right) && left != n_.positive(result);
      }
      return result;
    }
    case lex::CPP_LSHIFT:
    case lex::CPP_RSHIFT: {
      bool left = op == lex::CPP_LSHIFT;
      // A negative count shifts the other way, so 4 >> -1 is 8 and 1 << -1 is 0.
      if (!rhs.unsigned_flag && !n_.positive(rhs)) {
        left = !left;
        rhs = n_.negate(rhs);
      }
      // A count that needs the high word is replaced by the largest 64-bit value, which still
      // exceeds any precision. The signedness of the result comes from the left operand alone.
      const uint64_t count = rhs.high != 0 ? ~uint64_t{0} : rhs.low;
      return left ? n_.shift_left(lhs, count) : n_.shift_right(lhs, count);
    }
    default:  // ,
      // Under C99 rules the comma is accepted in an unevaluated operand, so the warning depends on
      // evaluation there; under older rules it is given regardless.
      if (o_.pedantic_warnings && (!o_.c99_semantics || evaluating()))
        errors::preproc_pedantic_warning(reader_, errors::reason_pedantic,
                                         "comma operator in operand of #if");
      return rhs;
  }
}

// Divides magnitudes and then applies the signs, which truncates towards zero: -7 / 2 is -3.
preproc_number evaluator::divide(preproc_number lhs, preproc_number rhs, uint32_t op,
                                 line_map::location_t location) {
  const bool is_unsigned = lhs.unsigned_flag || rhs.unsigned_flag;
  bool negative = false, left_negative = false;
  if (!is_unsigned) {
    if (!n_.positive(lhs)) {
      negative = !negative;
      left_negative = true;
      lhs = n_.negate(lhs);
    }
    if (!n_.positive(rhs)) {
      negative = !negative;
      rhs = n_.negate(rhs);
    }
  }
  const u128 a = arithmetic::wide(lhs), b = arithmetic::wide(rhs);
  // The error is held back in skipped operands, so "0 && 1 / 0" is silent. The left operand, as a
  // magnitude if signed, serves as the result and parsing continues.
  if (b == 0) {
    if (evaluating())
      errors::preproc_error_with_line(reader_, level_error, location, 0, "division by zero in #if");
    lhs.unsigned_flag = is_unsigned;
    return lhs;
  }
  if (op == lex::CPP_DIV) {
    preproc_number result = n_.make(a / b, is_unsigned);
    if (!is_unsigned) {
      if (negative) result = n_.negate(result);
      // Overrides the flag from negate(), which would wrongly mark the most negative value divided
      // by 1. The real overflow is that value divided by -1, where the quotient should be positive
      // but has its sign bit set.
      result.overflow = n_.positive(result) == negative && !arithmetic::zero(result);
    }
    return result;
  }
  preproc_number result = n_.make(a % b, is_unsigned);
  // The remainder takes the sign of the left operand: -7 % 2 is -1 and 7 % -2 is 1.
  if (left_negative) result = n_.negate(result);
  result.overflow = false;
  return result;
}

}  // namespace

// Overwrites the state without freeing a stack already there, so it must not be called on a live
// state. run() writes the bottom entry without a check and depends on this allocation.
void init_expression_state(preproc_reader* reader) {
  expression_state& s = reader->expression;
  s = expression_state{};
  constexpr size_t initial = 20;  // the growth rule on an empty stack
  s.stack = static_cast<operator_entry*>(Util::checked_malloc(initial * sizeof(operator_entry)));
  s.stack_limit = s.stack + initial;
}

// Leaves a null stack, so a repeated release is harmless, but another evaluation needs a new
// initialisation first.
void release_expression_state(preproc_reader* reader) {
  std::free(reader->expression.stack);
  reader->expression = expression_state{};
}

bool evaluate_if_expression(preproc_reader* reader, bool is_if) {
  return evaluator(reader, is_if).run();
}

}  // namespace expr
