/*
 * Checks the spelling functions on tokens lexed from short texts, and on a few built by hand where
 * a kind is easier to set than to lex. The fixture's tokens() lexes a whole text and spelled()
 * turns one token into a string. Each test makes a reader for a language first, since the language
 * decides, for example, whether "and" is an operator.
 */
#include "compiler/cpp/spelling.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "compiler/cpp/buffers.h"
#include "compiler/cpp/lex.h"
#include "compiler/cpp/lex_test_support.h"
#include "compiler/cpp/spelling-lines.h"

namespace spelling {
namespace {

class SpellingTest : public lex_test::LexFixture {
 protected:
  // The tokens of TEXT up to the end of input (EOF left out).
  std::vector<const preproc_token*> tokens(const std::string& text) {
    open(text);
    // The vector keeps pointers to the reader's tokens, so earlier ones must stay in place while
    // later ones are lexed.
    r->lexer.keep_tokens = 1;
    std::vector<const preproc_token*> out;
    for (;;) {
      const preproc_token* t = lex::lex_one_token(r);
      if (t->kind == lex::CPP_EOF) break;
      out.push_back(t);
    }
    return out;
  }
  std::string spelled(const preproc_token* t, bool for_string) {
    // The size isn't checked against token_spelling_bound, so tokens passed in must spell to at
    // most 256 bytes. The string is built from the start and the returned end, as no NUL is
    // written.
    unsigned char out[256];
    return std::string(reinterpret_cast<char*>(out),
                       reinterpret_cast<char*>(spell_token(r, t, out, for_string)));
  }
};

TEST_F(SpellingTest, ExtendedIdentifiersSpellAsUcns) {
  make(reader::c17_extended);
  const auto t = tokens("x\xC3\xA9 y");
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(spelled(t[0], false), "x\\U000000e9");
  EXPECT_EQ(spelled(t[0], true), "x\xC3\xA9");
  EXPECT_STREQ(reinterpret_cast<char*>(token_spelling_text(r, t[0])), "x\\U000000e9");
  // Three source bytes, one for x and two for the accented letter, at ten each.
  EXPECT_EQ(token_spelling_bound(t[0]), 30u);
  unsigned char ucn[10];
  // F0 gives no value bits; 1F, 18 and 00 from the bytes after it make 0x1F000 + 0x600, or
  // 0x1F600.
  EXPECT_EQ(utf8_to_ucn(ucn, reinterpret_cast<const unsigned char*>("\xF0\x9F\x98\x80")), 4u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(ucn), 10), "\\U0001f600");
  // The six-byte form of a 32-bit value (from an escape such as \UFFFFFFFF).
  EXPECT_EQ(utf8_to_ucn(ucn, reinterpret_cast<const unsigned char*>("\xFF\xBF\xBF\xBF\xBF\xBF")),
            6u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(ucn), 10), "\\Uffffffff");
}

TEST_F(SpellingTest, OperatorsLiteralsAndKinds) {
  make(reader::cxx17_extended);
  const auto t = tokens("%: and \"s\" 12");
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(spelled(t[0], false), "%:");
  EXPECT_EQ(spelled(t[1], false), "and");
  EXPECT_EQ(spelled(t[2], false), "\"s\"");
  EXPECT_STREQ(token_kind_text(t[0]->kind, t[0]->flags), "%:");
  EXPECT_STREQ(token_kind_text(t[1]->kind, t[1]->flags), "and");
  EXPECT_STREQ(token_kind_text(lex::CPP_NAME, 0), "NAME");
  EXPECT_FALSE(token_is_name(t[1], "and"));
  // The end of input has no spelling, so the pointer must come back unmoved and exactly one
  // message must be recorded.
  preproc_token eof{};
  eof.kind = lex::CPP_EOF;
  unsigned char out[8];
  EXPECT_EQ(spell_token(r, &eof, out, false), out);
  EXPECT_EQ(diagnostics, (std::vector<std::string>{"4 0 2:0 unspellable token EOF"}));
}

TEST_F(SpellingTest, AdjacentTokensThatNeedASpace) {
  // Each row gives two tokens and whether writing them side by side would lex differently. "x"
  // before "1.5" needs the space because x1 would form, while "x" before ".5" doesn't, as a dot
  // can't continue a name.
  struct Case {
    const char* first;
    const char* second;
    bool needed;
  } cases[] = {
      {"+", "+", true},   {"+", "=", true},   {"<<", "=", true},    {">>", "=", true},
      {"->", "=", false}, {"-", ">", true},   {"/", "*", true},     {"<", ":", true},
      {"%:", "%", true},  {"#", "#", true},   {".", "1", true},     {".", "x", false},
      {"x", "1e5", true}, {"x", "1.5", true}, {"x", "y", true},     {"x", "'c'", true},
      {"1", "x", true},   {"1", ".", true},   {"1", "+", true},     {"(", ")", false},
      {"x", ".5", false}, {"and", "x", true}, {"\"s\"", "x", true}, {"\"s\"", "'c'", false},
      {"\\", "x", true},  {":", ">", true},   {"&", "&", true},     {"|", "|", true},
  };
  for (const Case& c : cases) {
    make(reader::cxx17_extended);
    // The space in the text makes sure two separate tokens are lexed; tokens_need_space doesn't
    // look at PREV_WHITE, so it can't sway the answer.
    const auto t = tokens(std::string(c.first) + " " + c.second);
    ASSERT_EQ(t.size(), 2u) << c.first << " " << c.second;
    EXPECT_EQ(tokens_need_space(r, t[0], t[1]), c.needed) << c.first << " " << c.second;
  }
}

TEST_F(SpellingTest, Equivalence) {
  make(reader::c17_extended);
  // The leading x puts a space before the first a, so that t[1] and t[2] have the same flags as
  // well as the same node.
  const auto t = tokens("x a a b \"s\" \"s\" 1 +\n a");
  ASSERT_EQ(t.size(), 9u);
  EXPECT_TRUE(tokens_equivalent(t[1], t[2]));
  EXPECT_FALSE(tokens_equivalent(t[2], t[3]));
  EXPECT_TRUE(tokens_equivalent(t[4], t[5]));
  EXPECT_FALSE(tokens_equivalent(t[5], t[6]));
  // The first of a line differs by its flags.
  EXPECT_FALSE(tokens_equivalent(t[1], t[8]));
}

TEST_F(SpellingTest, Printing) {
  make(reader::c17_extended);
  // Two spaces in the source must come out as one, and none may appear around the parentheses.
  open("a  b(c) \"s\"\n");
  char* text = nullptr;
  size_t size = 0;
  FILE* stream = open_memstream(&text, &size);
  print_token_line(r, stream);
  preproc_token header{};
  header.kind = lex::CPP_HEADER_NAME;
  header.val.str.text = reinterpret_cast<const unsigned char*>("x.h");
  header.val.str.length = 3;
  print_token(&header, stream);
  // The buffer and its size are only sure to be up to date after a flush or close, so the stream
  // is closed before they are read. The buffer is then the test's to free.
  std::fclose(stream);
  EXPECT_EQ(std::string(text, size), "a b(c) \"s\"\n\"x.h\"");
  std::free(text);

  make(reader::c17_extended);
  open("x + y\n");
  // line_as_text reads up to CPP_EOF, so the reader is put by hand into the state of being inside
  // a directive, where the end of the line ends the tokens. Otherwise it would read on past the
  // line.
  r->lexer.in_directive = 1;
  r->lexer.buffers.top->line_exhausted = 0;
  buffers::prepare_line(r);
  char* line = line_as_text(r, "error");
  // The space after "#error" comes from the prefix; the first token's own PREV_WHITE isn't
  // consulted, so it can't be doubled.
  EXPECT_STREQ(line, "#error x + y");
  std::free(line);
}

}  // namespace
}  // namespace spelling
