/*
 * Drives evaluate_if_expression() over single lines of text and compares both the answer and the
 * complete list of diagnostics. The fixture's evaluate() prepares a reader, applies a test's
 * options, defines ONE as 1 and then evaluates the line as a directive's remainder; afterwards
 * tests inspect diagnostics or the reader's expression state. Most tests are tables of
 * expressions, so a new case is usually one more row. In the expected messages the leading number
 * is 3 for errors, 2 for pedantic warnings and 0 for other warnings, and the position is given as
 * line and column.
 */
#include "compiler/cpp/expr.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "compiler/cpp/assertions.h"
#include "compiler/cpp/buffers.h"
#include "compiler/cpp/charset-conversion.h"
#include "compiler/cpp/directives.h"
#include "compiler/cpp/lex_test_support.h"
#include "compiler/cpp/spelling.h"
#include "compiler/cpp/symtab.h"
#include "compiler/cpp/token-stream.h"

namespace expr {
namespace {

using lines = std::vector<std::string>;
using options_setup = std::function<void(reader::reader_options&)>;

// The helper leaves the reader r in place after the evaluation, which lets NegatedDefinedCandidate
// look at state that the boolean result does not show.
class ExprTest : public lex_test::LexFixture {
 public:
  // Evaluates TEXT as the rest of a #if line of LANGUAGE, after SETUP.
  bool evaluate(const std::string& text, const options_setup& setup = nullptr,
                int32_t language = reader::c17_extended, bool is_if = true) {
    // SETUP runs once the reader exists but before ONE is defined and the text is opened, so it
    // can change options as well as add macros or assertions through r.
    make(language);
    if (setup) setup(r->options);
    directives::define_macro_from_text(r, "ONE=1");
    open(text);
    charset::open_reader_converters(r);
    // Messages from the preparation are discarded, so tests compare what the evaluation itself
    // reports.
    diagnostics.clear();
    // The line is read as a directive's rest, ending at its end.
    r->lexer.in_directive = 1;
    r->lexer.buffers.top->line_exhausted = 0;
    buffers::prepare_line(r);
    return evaluate_if_expression(r, is_if);
  }
};

// One table row. An empty message list is a demand too: the expression has to evaluate without any
// diagnostic.
struct expression {
  const char* text;
  bool value;
  lines messages;
};

// Compares the value alone and prints the expression on failure; the calling loops compare the
// diagnostics themselves.
void check(ExprTest* t, const expression& e, const options_setup& setup = nullptr) {
  EXPECT_EQ(t->evaluate(e.text, setup), e.value) << e.text;
}

// Many rows carry their own expected value: "2 << 3 >> 1 == 8" is true just if the shifts group
// from the left, 16 >> 1, and bind tighter than "==". The conditional "1 ? 0 ? 5 : 0 : 7" nests a
// second one in the middle operand and yields its 0. Plain "true" is false here because the option
// that gives the word a meaning is not enabled.
TEST_F(ExprTest, ArithmeticAndPrecedence) {
  const expression cases[] = {
      {"1 + 2 * 3 == 7", true, {}},
      {"(1 + 2) * 3 == 9", true, {}},
      {"10 - 4 - 3 == 3", true, {}},
      {"2 << 3 >> 1 == 8", true, {}},
      {"-7 / 2 == -3 && -7 % 2 == -1 && 7 % -2 == 1", true, {}},
      {"~0 == -1", true, {}},
      {"~0u == 18446744073709551615u", true, {}},
      {"!0 && !!5 && !(3 > 4)", true, {}},
      {"(6 & 3) == 2 && (6 | 3) == 7 && (6 ^ 3) == 5", true, {}},
      {"1 ? 2 : 3", true, {}},
      {"0 ? 2 : 0", false, {}},
      {"1 ? 0 ? 5 : 0 : 7", false, {}},
      {"-1 < 0", true, {}},
      // Minus one becomes a huge unsigned number beside an unsigned zero.
      {"-1 < 0u", false, {}},
      {"-1 > 0u", true, {}},
      {"(0 ? 1u : -1) > 0", true, {}},
      {"-8 >> 1 == -4 && 8u >> 1 == 4", true, {}},
      {"1 << -1 == 0 && 4 >> -1 == 8", true, {}},
      {"-1 >> 100 == -1 && 1u << 100 == 0", true, {}},
      {"0x7fffffffffffffff * 1 == 9223372036854775807", true, {}},
      {"-3 * 4 == -12 && -3 * -4 == 12", true, {}},
      {"'a' == 97 && '\\377' < 0", true, {}},
      {"ONE + ONE == 2", true, {}},
      {"defined ONE && defined(ONE) && !defined TWO", true, {}},
      {"undefined_name", false, {}},
      {"true", false, {}},
  };
  for (const expression& e : cases) {
    check(this, e);
    EXPECT_EQ(diagnostics, e.messages) << e.text;
  }
}

// Runs at the default precision, where 0x7fffffffffffffff is the largest signed value. Unlike a
// syntax error, an overflow or a division by zero does not force the answer to false: "5 % 0 == 5"
// reports the error and is still true.
TEST_F(ExprTest, OverflowAndDivision) {
  const options_setup pedantic = [](reader::reader_options& o) { o.pedantic_warnings = true; };
  // Unsigned operands wrap silently, so 0xffffffffffffffff + 1 == 0 holds without a message, while
  // 0x100000000 * 0x100000000 is signed, truncates to 0 and is reported.
  const expression cases[] = {
      {"1 / 0", true, {"3 0 1:3 division by zero in #if"}},
      {"5 % 0 == 5", true, {"3 0 1:3 division by zero in #if"}},
      // Unevaluated operands report nothing.
      {"0 && 1 / 0", false, {}},
      {"1 || 1 / 0", true, {}},
      {"1 ? 2 : 1 / 0", true, {}},
      {"0 ? 1 / 0 : 3", true, {}},
      {"0 && (0x7fffffffffffffff + 1)", false, {}},
      {"0 && undefined_name", false, {}},
      {"-(-9223372036854775807 - 1)",
       true,
       {"2 0 1:28 integer overflow in preprocessor expression"}},
      {"0x7fffffffffffffff + 1", true, {"2 0 1:23 integer overflow in preprocessor expression"}},
      {"-9223372036854775807 - 2 > 0",
       true,
       {"2 0 1:26 integer overflow in preprocessor expression"}},
      {"0x7fffffffffffffff * 2", true, {"2 0 1:23 integer overflow in preprocessor expression"}},
      {"0x100000000 * 0x100000000",
       false,
       {"2 0 1:26 integer overflow in preprocessor expression"}},
      {"(-9223372036854775807 - 1) / -1",
       true,
       {"2 0 1:32 integer overflow in preprocessor expression"}},
      {"1 << 63", true, {"2 0 1:8 integer overflow in preprocessor expression"}},
      {"1u << 63 > 0 && 0xffffffffffffffff + 1 == 0", true, {}},
      {"(1, 2) == 2", true, {"2 22 1:6 comma operator in operand of #if"}},
      {"0 && (1, 2)", false, {}},
  };
  for (const expression& e : cases) {
    check(this, e, pedantic);
    EXPECT_EQ(diagnostics, e.messages) << e.text;
  }
}

// Stops at the first structural error, so such rows expect one message and false. The rows from
// "1.5" to "08" fail in the operand instead, which then counts as 0. Positions are part of the
// check: "(1" is reported at the open parenthesis, not at the end of the line. The double space in
// the row for "1 : 2" is real, as that message text begins with a space.
TEST_F(ExprTest, SyntaxErrors) {
  const expression cases[] = {
      {"", false, {"3 0 1:1 #if with no expression"}},
      {"1 +", false, {"3 0 1:4 operator '+' has no right operand"}},
      {"(1", false, {"3 0 1:1 missing ')' in expression"}},
      {"1)", false, {"3 0 1:2 missing '(' in expression"}},
      {"()", false, {"3 0 1:2 missing expression between '(' and ')'"}},
      {"1 2", false, {"3 0 1:3 missing binary operator before token \"2\""}},
      {"1 (2)", false, {"3 0 1:3 missing binary operator before token \"(\""}},
      {"* 2", false, {"3 0 1:1 operator '*' has no left operand"}},
      {"1 = 2", false, {"3 0 1:3 token \"=\" is not valid in preprocessor expressions"}},
      {"1 += 2", false, {"3 0 1:3 token \"+=\" is not valid in preprocessor expressions"}},
      {"\"s\"", false, {"3 0 1:1 token \"\"s\"\" is not valid in preprocessor expressions"}},
      {"1 : 2", false, {"3 0 1:3  ':' without preceding '?'"}},
      {"1 ? 2", false, {"3 0 1:6 '?' without following ':'"}},
      {"1.5", false, {"3 0 1:1 floating constant in preprocessor expression"}},
      {"2i", false, {"3 0 1:1 imaginary number in preprocessor expression"}},
      {"08", false, {"3 0 1:1 invalid digit \"8\" in octal constant"}},
      {"defined", false, {"3 0 1:8 operator \"defined\" requires an identifier"}},
      {"defined(ONE", false, {"3 0 1:12 missing ')' after \"defined\""}},
  };
  for (const expression& e : cases) {
    check(this, e);
    EXPECT_EQ(diagnostics, e.messages) << e.text;
  }
  // Passing false for is_if changes the directive name in the message.
  EXPECT_FALSE(evaluate("", nullptr, reader::c17_extended, false));
  EXPECT_EQ(diagnostics, lines{"3 0 1:1 #elif with no expression"});
}

// Turns on one option per row and expects the diagnostic that depends on it. The row for
// true_false_in_if is the exception: there the option changes the value and no message appears.
TEST_F(ExprTest, OptionalWarnings) {
  // The language has a default so that rows can leave it out; the last row picks C++, where "and"
  // is an operator name and thus no valid operand of "defined".
  struct warned {
    options_setup setup;
    expression e;
    int32_t language = reader::c17_extended;
  } cases[] = {
      {[](reader::reader_options& o) { o.warn_undefined_in_if = true; },
       {"FOO || 0", false, {"0 13 1:1 \"FOO\" is not defined, evaluates to 0"}}},
      {[](reader::reader_options& o) { o.warn_sign_change_in_if = true; },
       {"-1 < 0u", false, {"0 0 1:1 the left operand of \"<\" changes sign when promoted"}}},
      {[](reader::reader_options& o) { o.warn_sign_change_in_if = true; },
       {"0u < -1", true, {"0 0 1:6 the right operand of \"<\" changes sign when promoted"}}},
      {[](reader::reader_options& o) { o.warn_traditional_c = true; },
       {"+1", true, {"0 6 1:3 traditional C rejects the unary plus operator"}}},
      {[](reader::reader_options& o) { o.true_false_in_if = true; }, {"true && !false", true, {}}},
      {[](reader::reader_options& o) { o.warn_deprecated_features = true; },
       {"#machine(x86)", false, {"0 1 1:1 assertions are a deprecated extension"}}},
      {[](reader::reader_options& o) { o.cxx_mode = true; },
       {"defined and",
        false,
        {"3 0 1:9 operator \"defined\" requires an identifier",
         "3 0 1:9 (\"and\" is an alternative token for \"&&\" in C++)"}},
       reader::cxx17_iso},
  };
  for (const warned& w : cases) {
    // Without an assertion test the '#' operand is 0 and the rest of the
    // line is not read: only the first token is checked here.
    if (w.e.text[0] == '#') {
      evaluate(w.e.text, w.setup, w.language);
      // An assertion that ends the test, because the next line reads the first element and must
      // not do so on an empty list.
      ASSERT_FALSE(diagnostics.empty());
      EXPECT_EQ(diagnostics[0], w.e.messages[0]);
      continue;
    }
    EXPECT_EQ(evaluate(w.e.text, w.setup, w.language), w.e.value) << w.e.text;
    EXPECT_EQ(diagnostics, w.e.messages) << w.e.text;
  }
}

// The candidate survives for a lone "!defined NAME", with or without parentheses. Outer
// parentheses, a second '!' or a further operand drop it. The truth of the expression plays no
// part, so the return value is ignored.
TEST_F(ExprTest, NegatedDefinedCandidate) {
  const struct {
    const char* text;
    bool kept;
  } cases[] = {
      {"!defined ONE", true},    {"!defined(ONE)", true}, {"!defined ONE && 1", false},
      {"(!defined ONE)", false}, {"defined ONE", false},  {"!!defined ONE", false},
  };
  for (const auto& c : cases) {
    evaluate(c.text);
    EXPECT_EQ(r->expression.negated_defined != nullptr, c.kept) << c.text;
  }
}

TEST_F(ExprTest, MacrosAndAssertionsOfOtherUnits) {
  // A deferred definition that cannot be loaded is not defined.
  EXPECT_FALSE(evaluate("defined DEFERRED", [this](reader::reader_options&) {
    // The callback answers null, standing for a definition that fails to load. Together with a
    // node marked as a user macro but holding no definition, this takes the path in
    // parse_defined() where the kind alone would say "defined".
    r->callbacks.load_deferred_macro = [](preproc_reader*, line_map::location_t,
                                          symtab::ident_node*) -> symtab::macro_definition* {
      return nullptr;
    };
    symtab::ident_node* deferred = identifiers::lookup_identifier(
        r->tables, reinterpret_cast<const unsigned char*>("DEFERRED"), 8);
    deferred->kind = symtab::NODE_USER_MACRO;
    deferred->value.macro = nullptr;
  }));
  // The counterpart with a macro that has its definition in place.
  EXPECT_TRUE(evaluate("defined ONE"));

  // A "defined" met inside a macro's expansion may not be portable.
  EXPECT_TRUE(evaluate("D", [this](reader::reader_options& o) {
    o.warn_defined_in_expansion = true;
    directives::define_macro_from_text(r, "D=defined ONE");
  }));
  EXPECT_EQ(diagnostics, lines{"2 27 1:1 this use of \"defined\" may not be portable"});

  // The assertion test reads what follows the '#'.
  EXPECT_TRUE(evaluate("#yes && !#no", [this](reader::reader_options& o) {
    o.warn_deprecated_features = false;
    directives::assert_predicate(r, "yes=1");
  }));
  EXPECT_TRUE(diagnostics.empty());
}

TEST_F(ExprTest, WidePrecisionAndDeepNesting) {
  const options_setup wide = [](reader::reader_options& o) { o.target_intmax_bits = 128; };
  // The carry has to travel from the low word into the high word; at 64 bits the sum would wrap to
  // 0.
  EXPECT_TRUE(evaluate("0xffffffffffffffff + 1 == 0x10000000000000000", wide));
  EXPECT_TRUE(evaluate("0x100000000 * 0x100000000 == 0x10000000000000000", wide));
  // Exercises shifts across the word boundary and the refilling of sign bits at the very top of
  // the 128-bit value.
  EXPECT_TRUE(evaluate("-1 >> 127 == -1 && (1 << 100) >> 100 == 1", wide));
  EXPECT_TRUE(evaluate("170141183460469231731687303715884105727 > 0", wide));
  EXPECT_TRUE(diagnostics.empty());
  const options_setup narrow = [](reader::reader_options& o) { o.target_intmax_bits = 32; };
  // At 32 bits -1u is 0xffffffff. In the second comparison 0u makes the sum unsigned, so passing
  // 2147483647 gives 0x80000000 with no overflow message.
  EXPECT_TRUE(evaluate("0xffffffff == -1u && 2147483647 + 0u + 1 == 0x80000000", narrow));
  EXPECT_TRUE(diagnostics.empty());
  // The operator stack grows past its first twenty entries.
  std::string deep(100, '(');
  deep += "1";
  deep += std::string(100, ')');
  // A hundred open parentheses plus the bottom entry need 101 entries, so the stack grows from 20
  // to 60 and then to 140. The second half reaches the same depth again on top of the pending '+'.
  EXPECT_TRUE(evaluate(deep + " + " + deep));
  EXPECT_TRUE(diagnostics.empty());
}

}  // namespace
}  // namespace expr
