/*
 * Runs short texts through the token stream and compares each token, in the fixture's printed
 * form, with the expected kind, spelling, flags and position. The stream helper reads a whole text
 * up to its end token; tests that look at lexer state between tokens open the text and call the
 * lexer themselves. The reader and its options must be set up before the text is opened, and
 * calling make again within a test starts over with a fresh reader.
 */
#include "compiler/cpp/token-stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/cpp/buffers.h"
#include "compiler/cpp/lex_test_support.h"
#include "compiler/cpp/lexer-state.h"

namespace token_stream {
namespace {

using lines = std::vector<std::string>;

class TokenStreamTest : public lex_test::LexFixture {
 protected:
  lines stream(const std::string& text) {
    open(text);
    lines out;
    // The bound turns a stream that does not reach its end token into a failed comparison, not an
    // endless loop.
    for (int guard = 0; guard < 1000; ++guard) {
      const preproc_token* t = _cpp_lex_token(r);
      std::string line = lex_test::describe(r, t);
      // A recognised module keyword carries a node whose spelling ends in a blank. That blank is
      // hard to see in the printed line, so it is marked in words.
      if (t->kind == lex::CPP_NAME &&
          t->val.ident.node->spelling[t->val.ident.node->length - 1] == ' ')
        line += " (blank)";
      out.push_back(line);
      if (t->kind == lex::CPP_EOF) break;
    }
    return out;
  }
};

TEST_F(TokenStreamTest, ModuleControlLines) {
  make(reader::cxx20_extended);
  r->options.module_directives = true;
  EXPECT_EQ(
      stream("export foo;\nimport <x.h>;\nexport module m;\n"),
      (lines{"NAME export B 1:1", "NAME foo W 1:8", "; ; - 1:11", "NAME import  BX 2:1 (blank)",
             "HEADER_NAME <x.h> W 2:8", "; ; - 2:13", "PRAGMA_EOL - 2:14",
             "NAME export  BX 3:1 (blank)", "NAME module  WX 3:8 (blank)", "NAME m W 3:15",
             "; ; - 3:16", "PRAGMA_EOL - 3:17", "EOF B 4:0"}));
  EXPECT_EQ(r->lexer.module_directive_kind, 1u);
  EXPECT_EQ(r->lexer.prevent_expansion, 0u);
  EXPECT_EQ(diagnostics, lines{});
}

TEST_F(TokenStreamTest, ModuleKeywordThatDoesNotQualify) {
  make(reader::cxx20_extended);
  r->options.module_directives = true;
  EXPECT_EQ(stream("module = 1;\nimport\n"),
            (lines{"NAME module B 1:1", "= = W 1:8", "NUMBER 1 W 1:10", "; ; - 1:11",
                   "NAME import B 2:1", "EOF B 3:0"}));
}

TEST_F(TokenStreamTest, ImportOfPreprocessedInputPreventsExpansion) {
  make(reader::cxx20_extended);
  r->options.module_directives = true;
  r->options.input_preprocessed = true;
  open("import \"a.h\";\n");
  const preproc_token* t = _cpp_lex_token(r);
  EXPECT_EQ(lex_test::describe(r, t), "NAME import  BX 1:1");
  // Just the keyword has been read, so the control line is still open and expansion is still held
  // back.
  EXPECT_EQ(r->lexer.module_directive_kind, 0x12u);
  EXPECT_EQ(r->lexer.prevent_expansion, 1u);
}

TEST_F(TokenStreamTest, ModuleLineInAnIncludedFile) {
  make(reader::cxx20_extended);
  r->options.module_directives = true;
  open("x\n");
  // The 8 characters of text are followed by 40 zero bytes. The allocation is handed to the pushed
  // buffer through owned_storage, and the test does not free it.
  unsigned char* copy = static_cast<unsigned char*>(std::calloc(48, 1));
  std::memcpy(copy, "module;\n", 8);
  line_map::add_ordinary_map(&maps, line_map::LC_ENTER, 0, "inner.h", 1);
  buffers::push_input_buffer(r, copy, 8, false)->owned_storage = copy;
  _cpp_lex_token(r);
  EXPECT_EQ(diagnostics, (lines{"3 0 1:1 module control-line cannot be in included file"}));
}

TEST_F(TokenStreamTest, HashAtTheStartOfALine) {
  // The directive takes its line; a '#' later in a line is a token.
  make();
  EXPECT_EQ(stream("# define x\ny # z\n"),
            (lines{"NAME y B 2:1", "# # W 2:3", "NAME z W 2:5", "EOF B 3:0"}));
  const auto* x = reinterpret_cast<const unsigned char*>("x");
  EXPECT_EQ(identifiers::lookup_identifier(r->tables, x, 1)->kind, symtab::NODE_USER_MACRO);

  // While a macro's name waits for its '(' the '#' is a token.
  make();
  open("#define y\n");
  // Set by hand, as if a function-like macro's name had just been read.
  r->lexer.collecting_args = lex::collecting_open_paren;
  EXPECT_EQ(_cpp_lex_token(r)->kind, lex::CPP_HASH);
  const auto* y = reinterpret_cast<const unsigned char*>("y");
  EXPECT_NE(identifiers::lookup_identifier(r->tables, y, 1)->kind, symtab::NODE_USER_MACRO);
}

TEST_F(TokenStreamTest, LookaheadAndBackedUpTokens) {
  make();
  open("a b c\nd\n");
  const preproc_token* first = _cpp_lex_token(r);
  EXPECT_EQ(lex_test::describe(r, peek_token_ahead(r, 0)), "NAME b W 1:3");
  // Index 0 is the next token, so index 3 passes b, c and d to the end token and leaves 4 tokens
  // of lookahead.
  EXPECT_EQ(lex_test::describe(r, peek_token_ahead(r, 3)), "EOF B 3:0");
  EXPECT_EQ(r->lexer.lookahead, 4u);
  EXPECT_EQ(lex_test::describe(r, first), "NAME a B 1:1");
  // A temporary token goes in front of the lookahead tokens.
  preproc_token* temporary = make_temporary_token(r);
  temporary->kind = lex::CPP_COMMA;
  EXPECT_EQ(temporary->location, first->location);
  EXPECT_EQ(lex_test::describe(r, _cpp_lex_token(r)), "NAME b W 1:3");
  _cpp_backup_tokens(r, 1);
  EXPECT_EQ(lex_test::describe(r, _cpp_lex_token(r)), "NAME b W 1:3");
  EXPECT_EQ(lex_test::describe(r, _cpp_lex_token(r)), "NAME c W 1:5");
  EXPECT_EQ(lex_test::describe(r, _cpp_lex_token(r)), "NAME d B 2:1");
  EXPECT_EQ(lex_test::describe(r, _cpp_lex_token(r)), "EOF B 3:0");
  EXPECT_EQ(r->lexer.lookahead, 0u);
}

TEST_F(TokenStreamTest, SkippedTokensAreDropped) {
  make();
  open("a\nb\n");
  // Both names are dropped, so the first token returned is the end of the input.
  r->lexer.skipping = true;
  EXPECT_EQ(_cpp_lex_token(r)->kind, lex::CPP_EOF);
}

}  // namespace
}  // namespace token_stream
