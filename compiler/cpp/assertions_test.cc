// #assert and #unassert, the answers they keep, the assertion test of #if
// and the client's assertions from text.
#include "compiler/cpp/assertions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/cpp/directives.h"
#include "compiler/cpp/identifiers.h"
#include "compiler/cpp/lex_test_support.h"
#include "compiler/cpp/macro.h"
#include "compiler/cpp/symtab.h"
#include "compiler/cpp/token-stream.h"

namespace directives {
namespace {

class AssertionTest : public lex_test::LexFixture {
 protected:
  // The names TEXT leaves after its directives run.
  std::vector<std::string> names_of(const std::string& text) {
    open(text);
    std::vector<std::string> out;
    // The bound makes a lexer that never reaches the end fail the comparison instead of hanging
    // the test.
    for (int guard = 0; guard < 1000; ++guard) {
      const preproc_token* t = token_stream::_cpp_lex_token(r);
      if (t->kind == lex::CPP_EOF) break;
      out.push_back(reinterpret_cast<const char*>(spelling::token_spelling_text(r, t)));
    }
    return out;
  }
  // How many answers PREDICATE holds.
  int answers(const char* predicate) {
    // The lookup repeats the '#' that parsing puts before a predicate, so "cpu" finds the list
    // kept on "#cpu".
    const std::string name = std::string("#") + predicate;
    const symtab::ident_node* node = identifiers::lookup_identifier(
        r->tables, reinterpret_cast<const unsigned char*>(name.data()),
        static_cast<uint32_t>(name.size()));
    int count = 0;
    for (const symtab::assert_answer* a = node->value.answers; a != nullptr; a = a->next) ++count;
    return count;
  }
};

// Turns the deprecated-feature option off so that its warnings cannot join the message lists that
// the tests compare exactly.
auto quiet = [](preproc_reader* r) { r->options.warn_deprecated_features = false; };

// Spacing after '(' is ignored but spacing inside an answer counts: "pair( x + y)" matches #pair(x
// + y) and not #pair(x+y), while x + y z fails with 4 tokens against 3. In the expansion row, A &&
// B becomes #machine + 0 && #machine(x), which works only if the '+' read after the bare predicate
// is given back.
TEST_F(AssertionTest, AnswersAndTheTestOfIf) {
  const struct {
    const char* name;
    const char* text;
    std::vector<std::string> names;
    // The complete list in order, so an unexpected message fails too. The pair before the text is
    // line and column: 2:18 is the closing ')' of "#assert cpu( arm )", the last token read before
    // the warning.
    std::vector<std::string> messages;
  } cases[] = {
      {"asserted answers hold, others do not",
       "#assert machine(mips)\n#assert machine(vax)\n"
       "#if #machine(mips) && #machine( vax) && !#machine(x86) && #machine\na\n#endif\n"
       "#if #system || #system(unix)\nb\n#endif\n",
       {"a"},
       {}},
      {"answers of several tokens compare token by token",
       "#assert pair( x + y)\n#if #pair(x + y)\na\n#endif\n#if #pair(x+y)\nb\n#endif\n"
       "#if #pair(x + y z)\nc\n#endif\n",
       {"a"},
       {}},
      {"a re-asserted answer is kept once",
       "#assert cpu(arm)\n#assert cpu( arm )\n#unassert cpu(arm)\n#if #cpu\na\n#endif\n",
       {},
       {"0 0 2:18 \"cpu\" re-asserted"}},
      {"#unassert of one answer, of every answer",
       "#assert os(a)\n#assert os(b)\n#assert os(c)\n#unassert os(b)\n"
       "#if #os(a) && !#os(b) && #os(c)\nx\n#endif\n#unassert os\n#unassert nothing(z)\n"
       "#if #os\ny\n#endif\n",
       {"x"},
       {}},
      {"the predicate is not a macro",
       "#define m 1\n#assert m(1)\n#if #m(1) && defined m\nm\n#endif\n",
       {"m"},
       {}},
      {"errors",
       "#assert\n#assert 1(a)\n#assert a\n#assert a(b\n#assert a()\n#unassert a b\n"
       "#assert a(b) c\n",
       {},
       {"3 0 1:8 assertion without predicate", "3 0 2:9 predicate must be an identifier",
        "3 0 3:9 missing '(' after predicate", "3 0 4:12 missing ')' to complete answer",
        "3 0 5:11 predicate's answer is empty", "3 0 6:11 missing '(' after predicate",
        "2 0 7:14 extra tokens at end of #assert directive"}},
      {"an assertion from a macro's expansion",
       "#assert machine(x)\n#define A #machine + 0\n#define B #machine(x)\n#if A && "
       "B\nyes\n#endif\n",
       {"yes"},
       {}},
      {"an answer cut short in #if",
       "#assert a(b)\n#if #a(b\nx\n#else\ny\n#endif\n",
       {"y"},
       {"3 0 2:9 missing ')' to complete answer"}},
  };
  for (const auto& c : cases) {
    make();
    quiet(r);
    diagnostics.clear();
    EXPECT_EQ(names_of(c.text), c.names) << c.name;
    EXPECT_EQ(diagnostics, c.messages) << c.name;
  }
}

TEST_F(AssertionTest, ReassertedAnswerStaysSingle) {
  make();
  quiet(r);
  names_of("#assert cpu(arm)\n#assert cpu(arm)\n#assert cpu(x86)\n");
  // Three assertions, one of them a duplicate, leave arm and x86.
  EXPECT_EQ(answers("cpu"), 2);
}

// The client's -A and -A- operations, before and after the main file's
// map exists.
TEST_F(AssertionTest, AssertionsFromText) {
  for (const bool mapped : {false, true}) {
    make();
    quiet(r);
    diagnostics.clear();
    reader::finish_reader_options(r);
    // Only the second round has a map, so the first goes through the branch that forces the token
    // location; the answers must be the same in both.
    if (mapped) line_map::add_ordinary_map(&maps, line_map::LC_ENTER, 0, "t.c", 1);
    assert_predicate(r, "machine=mips");
    assert_predicate(r, "machine(vax)");
    // The ')' is added after the backslash, giving "machine(x86\)", so the backslash becomes part
    // of the answer and does not end the line.
    assert_predicate(r, "machine=x86\\");
    assert_predicate(r, "cpu=a=b");
    EXPECT_EQ(answers("machine"), 3) << mapped;
    // Removes the answer that was added in the parenthesised form, as both forms lead to the same
    // tokens.
    unassert_predicate(r, "machine=vax");
    EXPECT_EQ(answers("machine"), 2) << mapped;
    unassert_predicate(r, "machine");
    EXPECT_EQ(answers("machine"), 0) << mapped;
    EXPECT_EQ(answers("cpu"), 1) << mapped;
    // With neither '=' nor parentheses this is a bare predicate, which #assert refuses. A count of
    // one also shows that the earlier calls reported nothing.
    assert_predicate(r, "oops");
    EXPECT_EQ(diagnostics.size(), 1u) << mapped;
    if (!diagnostics.empty()) {
      // Searching from index 4 passes the spaces after the two leading numbers and finds the one
      // after the position. The position is left out of the comparison because it can differ
      // between the two rounds.
      EXPECT_EQ(diagnostics[0].substr(diagnostics[0].find(' ', 4)), " missing '(' after predicate")
          << mapped;
    }
    // Holds even though the last run failed: its buffer was popped and its directive state closed.
    EXPECT_EQ(r->lexer.buffers.top, nullptr);
    EXPECT_EQ(r->lexer.in_directive, 0);
  }
}

// Undefining everything drops the answers with the macros.
TEST_F(AssertionTest, UndefineAllDropsMacrosAndAnswers) {
  make();
  quiet(r);
  line_map::add_ordinary_map(&maps, line_map::LC_ENTER, 0, "t.c", 1);
  define_macro_formatted(r, "N%d=%s", 2, "two");
  define_macro_formatted_quietly(r, "Q");
  assert_predicate(r, "machine=mips");
  const symtab::ident_node* n =
      identifiers::lookup_identifier(r->tables, reinterpret_cast<const unsigned char*>("N2"), 2);
  // Stops the test on failure, since the next check follows the macro pointer.
  ASSERT_EQ(n->kind, symtab::NODE_USER_MACRO);
  EXPECT_STREQ(reinterpret_cast<const char*>(n->value.macro->replacement_text), "two");
  undefine_all_macros(r);
  EXPECT_EQ(n->kind, symtab::NODE_PLAIN);
  EXPECT_EQ(n->value.macro, nullptr);
  EXPECT_EQ(answers("machine"), 0);
  EXPECT_TRUE(diagnostics.empty());
}

}  // namespace
}  // namespace directives
