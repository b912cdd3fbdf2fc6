/*
 * Lexes small in-memory texts and compares the described tokens and recorded diagnostics with
 * expected strings. The table tests hand golden records to run_golden, which makes a reader,
 * applies the record's setup, lexes to CPP_EOF and compares both lists. The other tests call make,
 * change options, then use lex_all, or open and lex_one_token to stop between tokens and look at
 * the reader. Option changes belong between make and open, because open finishes the options and
 * copies the comment setting into the lexer.
 */
#include "compiler/cpp/lex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/cpp/buffers.h"
#include "compiler/cpp/lex_test_support.h"

namespace lex {
namespace {

using lines = std::vector<std::string>;
using lex_test::golden;

// Overrides nothing, so tokens_of stays lex_all and run_golden compares the lexer's own tokens,
// before any macro expansion.
class LexTest : public lex_test::LexFixture {};

// An expected token reads as kind, spelling, flags and position. In "a+=b" the operator starts at
// column 2 and b at column 4, so they are "+= += - 1:2" and "NAME b - 1:4". The end of input sits
// at column 0 of a line after the text, hence "EOF B 2:0" even for an empty text.
TEST_F(LexTest, PunctuatorsWhiteSpaceAndLines) {
  // Several rows need lookahead past the longest match. "..." is one token but ".." is two, so the
  // lexer must see the third dot before joining them. "<::" splits as "<" and "::" in C++17 unless
  // another colon follows, as in "<:::", while C++98 takes the digraph "<:" first. A name
  // continued over a line keeps the position of its first character: "bc" is at 2:1, and lacks B
  // because the continued line is still the same logical line.
  const golden cases[] = {
      {"empty text", reader::c17_extended, nullptr, "", {"EOF B 2:0"}, {}},
      {"operators by longest match",
       reader::c17_extended,
       nullptr,
       "a+=b>>=c<<=d->e&&f||g!=h==i...j++--k,l;m?n:o~p^=q%=r*=s/=t|=u&=v",
       {"NAME a B 1:1",  "+= += - 1:2",   "NAME b - 1:4",   ">>= >>= - 1:5", "NAME c - 1:8",
        "<<= <<= - 1:9", "NAME d - 1:12", "-> -> - 1:13",   "NAME e - 1:15", "&& && - 1:16",
        "NAME f - 1:18", "|| || - 1:19",  "NAME g - 1:21",  "!= != - 1:22",  "NAME h - 1:24",
        "== == - 1:25",  "NAME i - 1:27", "... ... - 1:28", "NAME j - 1:31", "++ ++ - 1:32",
        "-- -- - 1:34",  "NAME k - 1:36", ", , - 1:37",     "NAME l - 1:38", "; ; - 1:39",
        "NAME m - 1:40", "? ? - 1:41",    "NAME n - 1:42",  ": : - 1:43",    "NAME o - 1:44",
        "~ ~ - 1:45",    "NAME p - 1:46", "^= ^= - 1:47",   "NAME q - 1:49", "%= %= - 1:50",
        "NAME r - 1:52", "*= *= - 1:53",  "NAME s - 1:55",  "/= /= - 1:56",  "NAME t - 1:58",
        "|= |= - 1:59",  "NAME u - 1:61", "&= &= - 1:62",   "NAME v - 1:64", "EOF B 2:0"},
       {}},
      {"white space, lines and single characters",
       reader::c17_extended,
       nullptr,
       "  (a)\t[b]\n{ } # ## @\n\n.",
       {"( ( BW 1:3", "NAME a - 1:4", ") ) - 1:5", "[ [ W 1:7", "NAME b - 1:8", "] ] - 1:9",
        "{ { B 2:1", "} } W 2:3", "# # W 2:5", "## ## W 2:7", "@ @ W 2:10", ". . B 4:1",
        "EOF B 5:0"},
       {}},
      {"two dots are two tokens",
       reader::c17_extended,
       nullptr,
       "a..b",
       {"NAME a B 1:1", ". . - 1:2", ". . - 1:3", "NAME b - 1:4", "EOF B 2:0"},
       {}},
      {"digraphs",
       reader::c17_extended,
       nullptr,
       "%:%: %:% <: :> <% %>",
       {"## %:%: BD 1:1", "# %: WD 1:6", "% % - 1:8", "[ <: WD 1:10", "] :> WD 1:13",
        "{ <% WD 1:16", "} %> WD 1:19", "EOF B 2:0"},
       {}},
      {"<:: in C++ after 1998",
       reader::cxx17_extended,
       nullptr,
       "a<::b <:::",
       {"NAME a B 1:1", "< < - 1:2", ":: :: - 1:3", "NAME b - 1:5", "[ <: WD 1:7", ":: :: - 1:9",
        "EOF B 2:0"},
       {}},
      {"<:: in C++98",
       reader::cxx98_iso,
       nullptr,
       "a<::b",
       {"NAME a B 1:1", "[ <: D 1:2", ": : - 1:4", "NAME b - 1:5", "EOF B 2:0"},
       {}},
      {"C++ operators",
       reader::cxx20_extended,
       nullptr,
       "a->*b.*c::d<=>e",
       {"NAME a B 1:1", "->* ->* - 1:2", "NAME b - 1:5", ".* .* - 1:6", "NAME c - 1:8",
        ":: :: - 1:9", "NAME d - 1:11", "<=> <=> - 1:12", "NAME e - 1:15", "EOF B 2:0"},
       {}},
      {"C has no scope operator, and a colon before a colon is marked",
       reader::c11_iso,
       nullptr,
       "a::b<=>c->*d",
       {"NAME a B 1:1", ": : C 1:2", ": : - 1:3", "NAME b - 1:4", "<= <= - 1:5", "> > - 1:7",
        "NAME c - 1:8", "-> -> - 1:9", "* * - 1:11", "NAME d - 1:12", "EOF B 2:0"},
       {}},
      {"named operators in C++",
       reader::cxx17_extended,
       nullptr,
       "a and b not_eq c",
       {"NAME a B 1:1", "&& and WN 1:3", "NAME b W 1:7", "!= not_eq WN 1:9", "NAME c W 1:16",
        "EOF B 2:0"},
       {}},
      {"other characters",
       reader::c17_extended,
       [](preproc_reader* r) { r->options.dollars_in_identifiers = false; },
       "a$b `\\",
       {"NAME a B 1:1", "OTHER $ - 1:2", "NAME b - 1:3", "OTHER ` W 1:5", "OTHER \\ - 1:6",
        "EOF B 2:0"},
       {}},
      {"form feed in a line and continued lines",
       reader::c17_extended,
       nullptr,
       "a\f\\\nb\\  \nc",
       {"NAME a B 1:1", "NAME bc W 2:1", "EOF B 5:0"},
       {"0 0 2:2 backslash and newline separated by space"}},
      {"CR LF and lone CR",
       reader::c17_extended,
       nullptr,
       "a\r\nb\rc",
       {"NAME a B 1:1", "NAME b B 2:1", "NAME c B 3:1", "EOF B 4:0"},
       {}},
  };
  // Diagnostics are cleared after the setup runs, so a record's messages are those of opening and
  // lexing its text.
  for (const golden& g : cases) run_golden(g);
}

// The kinds' table: the fixed numbering, and the digraph spellings of the
// six kinds that have one and of no other.
TEST(TokenKinds, TextCategoryAndDigraphs) {
  // Literal indexes pin the order of the table: a kind inserted before "@" would move it from 53
  // and fail here, even if the enum and the table still agreed.
  EXPECT_STREQ(token_kind_table[0].text, "=");
  EXPECT_STREQ(token_kind_table[CPP_EOF].text, "EOF");
  // With category_none, describe leaves out the spelling, which is why end of input appears as
  // "EOF B 2:0" with no text between.
  EXPECT_EQ(token_kind_table[CPP_EOF].category, category_none);
  EXPECT_STREQ(token_kind_table[53].text, "@");
  EXPECT_EQ(token_kind_table[CPP_AT_NAME].category, category_identifier);
  EXPECT_STREQ(token_kind_table[81].text, "COMMENT");
  EXPECT_EQ(token_kind_table[CPP_COMMENT].category, category_literal);
  EXPECT_STREQ(token_kind_table[token_kind_count - 1].text, "PADDING");
  // Indexed by kind - CPP_HASH, so the order must be that of the kinds from CPP_HASH to
  // CPP_CLOSE_BRACE: "%:" is entry 0 and "%>" entry 5.
  const char* const digraphs[] = {"%:", "%:%:", "<:", ":>", "<%", "%>"};
  for (int kind = 0; kind < token_kind_count; ++kind) {
    const char* spelling = digraph_spelling(kind);
    if (kind >= CPP_HASH && kind <= CPP_CLOSE_BRACE) {
      EXPECT_STREQ(spelling, digraphs[kind - CPP_HASH]) << kind;
    } else {
      EXPECT_EQ(spelling, nullptr) << kind;
    }
  }
}

TEST_F(LexTest, NullCharactersAreIgnoredWithOneWarning) {
  make();
  // The explicit length of 6 is needed because a string built from a plain char pointer would stop
  // at the first zero. Both zeros count as columns, which puts b at 6, and the single warning
  // points at column 2, where the white space starts.
  EXPECT_EQ(lex_all(std::string("a \0\0 b", 6)),
            (lines{"NAME a B 1:1", "NAME b W 1:6", "EOF B 2:0"}));
  EXPECT_EQ(diagnostics, (lines{"0 0 1:2 null character(s) ignored"}));
}

TEST_F(LexTest, Comments) {
  const golden cases[] = {
      {"comments are white space",
       reader::c17_extended,
       nullptr,
       "a/**/b/* x\n y */c// z\nd",
       {"NAME a B 1:1", "NAME b W 1:6", "NAME c W 2:6", "NAME d B 3:1", "EOF B 4:0"},
       {}},
      {"slash star slash does not end a comment",
       reader::c17_extended,
       nullptr,
       "a/*/ b */c",
       {"NAME a B 1:1", "NAME c W 1:10", "EOF B 2:0"},
       {}},
      {"unterminated comment",
       reader::c17_extended,
       nullptr,
       "a /* b\nc",
       {"NAME a B 1:1", "EOF B 3:0"},
       {"3 0 1:3 unterminated comment"}},
      {"nested comment start and multi-line comment",
       reader::c17_extended,
       [](preproc_reader* r) { r->options.warn_comment_nesting = true; },
       "/* /* */ /* /*/ x // a\\\nb",
       {"NAME x BW 1:17", "EOF B 4:0"},
       {"0 2 1:4 \"/*\" within comment", "0 2 1:19 multi-line comment"}},
      {"ISO C90: // then * is division and a comment",
       reader::c89_iso,
       nullptr,
       "a //**/ b\nc // d\ne // f",
       {"NAME a B 1:1", "/ / W 1:3", "NAME b W 1:9", "NAME c B 2:1", "NAME e B 3:1", "EOF B 4:0"},
       {"3 0 2:3 C++ style comments are not allowed in ISO C90",
        "5 0 2:3 (this will be reported only once per input file)"}},
      {"C90 compatibility warning",
       reader::c11_extended,
       [](preproc_reader* r) { r->options.warn_c90_c99_compat = 1; },
       "a // b\n// c",
       {"NAME a B 1:1", "EOF B 3:0"},
       {"0 0 1:3 C++ style comments are incompatible with C90",
        "5 0 1:3 (this will be reported only once per input file)"}},
      {"extended C89 pedantic",
       reader::c89_extended,
       [](preproc_reader* r) { r->options.pedantic_warnings = true; },
       "a // b",
       {"NAME a B 1:1", "EOF B 2:0"},
       {"2 0 1:3 C++ style comments are not allowed in ISO C90",
        "5 0 1:3 (this will be reported only once per input file)"}},
  };
  for (const golden& g : cases) run_golden(g);
}

TEST_F(LexTest, SavedComments) {
  make();
  // Must precede lex_all, since open derives lexer.save_comments from this option.
  r->options.drop_comments = false;
  EXPECT_EQ(lex_all("a /* x */ // y\nb"),
            (lines{"NAME a B 1:1", "COMMENT /* x */ W 1:3", "COMMENT // y W 1:11", "NAME b B 2:1",
                   "EOF B 3:0"}));
  uint32_t count = 0;
  const saved_comment* comments = saved_comments(r, &count);
  ASSERT_EQ(count, 2u);
  // A saved_comment has no length field, so the comparison relies on the saved text ending in a
  // zero. The newline after the comment is not part of it.
  EXPECT_STREQ(reinterpret_cast<const char*>(comments[1].text), "// y");

  // Inside a directive a line comment becomes a block comment.
  make();
  r->options.drop_comments = false;
  open("//a */ b\n");
  r->lexer.in_directive = 1;
  r->lexer.buffers.top->line_exhausted = 0;
  buffers::prepare_line(r);
  const preproc_token* t = lex_one_token(r);
  EXPECT_EQ(lex_test::describe(r, t), "COMMENT /*a *| b*/ - 1:1");
  // The end of the line ends the directive's tokens without popping.
  t = lex_one_token(r);
  EXPECT_EQ(t->kind, CPP_EOF);
  // This EOF ends only the directive, so it lacks the BOL flag that the real end of input carries
  // below.
  EXPECT_EQ(t->flags & BOL, 0);
  EXPECT_NE(r->lexer.buffers.top, nullptr);
  // Leaving directive mode lets the next call go past the line, reach the real end and pop the
  // buffer.
  r->lexer.in_directive = 0;
  t = lex_one_token(r);
  EXPECT_EQ(lex_test::describe(r, t), "EOF B 2:0");
  EXPECT_EQ(r->lexer.buffers.top, nullptr);
}

TEST_F(LexTest, FallthroughComments) {
  struct Case {
    int level;
    const char* comment;
    bool counts;
  } cases[] = {
      {0, "/* anything */", false},
      {1, "/* anything */", true},
      {5, "/* FALLTHRU */", false},
      {2, "/* falls through here */", true},
      {2, "// Fall-Thru\n", true},
      {2, "/* fall */", false},
      {3, "/*-fallthrough*/", true},
      {3, "/* -fallthrough*/", false},
      {3, "/*@fallthrough@*/", true},
      {3, "/*lint -fallthrough \t*/", true},
      {3, "/* -fallthrough x*/", false},
      {3, "/* else, fall through */", true},
      {3, "/* Else fall through */", true},
      {3, "// Intentionally falls through\n", true},
      {3, "// intentionally Fall through\n", false},
      {3, "// intentionally fall through - see above\n", true},
      {3, "/* FALLTHRU! */", true},
      {3, "/* ELSE FALLTHROUGH */", true},
      {3, "/* else FALLTHROUGH */", false},
      {3, "/* FallThrough. */", true},
      {3, "/* fall through and more */", false},
      {4, "/* FALLTHRU */", true},
      {4, "/* fallthru */", false},
      {4, "// FALLTHROUGH\n", true},
  };
  for (const Case& c : cases) {
    make();
    r->options.fallthrough_comment_level = static_cast<uint8_t>(c.level);
    // Line comments in the table bring their own newline, without which the x would be part of the
    // comment. Comments are dropped here, so tokens[0] is the x that may carry the flag.
    const lines tokens = lex_all(std::string(c.comment) + " x");
    ASSERT_GE(tokens.size(), 2u);
    // describe writes the flag letters in a fixed order with F after B and W, so a marked x reads
    // like "NAME x BWF ...". Neither the kind nor the spelling contains an F, so a match can only
    // come from the flags.
    EXPECT_EQ(tokens[0].find(" F") != std::string::npos || tokens[0].find("F ") == 6 ||
                  tokens[0].find("WF") != std::string::npos ||
                  tokens[0].find("BF") != std::string::npos,
              c.counts)
        << c.level << " " << c.comment << " -> " << tokens[0];
  }
}

TEST_F(LexTest, EndOfFileAtTheBottomPopsTheBuffer) {
  make();
  open("x");
  EXPECT_EQ(lex_test::describe(r, lex_one_token(r)), "NAME x B 1:1");
  const preproc_token* t = lex_one_token(r);
  EXPECT_EQ(t->kind, CPP_EOF);
  EXPECT_EQ(t->flags, BOL);
  EXPECT_EQ(r->lexer.buffers.top, nullptr);
  // Asking again gives end of input again.
  EXPECT_EQ(lex_one_token(r)->kind, CPP_EOF);
}

TEST_F(LexTest, TokensCarryRanges) {
  make();
  open("abc  \"xy\" 123\n");
  struct Case {
    int start;
    int finish;
  } cases[] = {{1, 3}, {6, 9}, {11, 13}};
  // Finish columns are inclusive: the string starts at its opening quote in column 6 and finishes
  // at its closing quote in column 9.
  for (const Case& c : cases) {
    const preproc_token* t = lex_one_token(r);
    const line_map::source_span span = line_map::source_range_of_location(&maps, t->location);
    EXPECT_EQ(line_map::expand_location_with_aspect(&maps, span.start, 0).column, c.start);
    EXPECT_EQ(line_map::expand_location_with_aspect(&maps, span.finish, 0).column, c.finish);
  }
}

TEST_F(LexTest, ManyTokensOnALineMoveToAnotherRun) {
  make();
  std::string text;
  // The token with index i starts at column 2i + 1, so index 599 is at 1199; the end of input
  // makes the count 601.
  for (int i = 0; i < 600; ++i) text += "a ";
  const lines tokens = lex_all(text);
  ASSERT_EQ(tokens.size(), 601u);
  EXPECT_EQ(tokens[599], "NAME a W 1:1199");
  // A non-null link shows that the tokens of this one line did not fit in base_run and went on
  // into a chained run.
  EXPECT_NE(r->lexer.base_run.chain_next, nullptr);
}

}  // namespace
}  // namespace lex

namespace lex {
namespace {

// The callback lambda captures nothing, so it reaches the test's local vector through this
// pointer, which is null outside the test.
std::vector<std::string>* comment_texts = nullptr;

TEST_F(LexTest, CommentCallbackAndForcedLocation) {
  make();
  std::vector<std::string> texts;
  comment_texts = &texts;
  r->callbacks.on_comment = [](preproc_reader*, line_map::location_t, const unsigned char* text,
                               size_t length) {
    comment_texts->emplace_back(reinterpret_cast<const char*>(text), length);
  };
  open("a /* b */ c // d\n");
  const preproc_token* a = lex_one_token(r);
  // While the location is forced, c takes the position of a, although it stands at column 11.
  set_forced_token_location(r, a->location);
  const preproc_token* c = lex_one_token(r);
  // Comparing loci leaves out any range data attached to the locations, which may differ between
  // the tokens.
  EXPECT_EQ(line_map::location_locus(&maps, c->location),
            line_map::location_locus(&maps, a->location));
  clear_forced_token_location(r);
  EXPECT_EQ(lex_one_token(r)->kind, CPP_EOF);
  // The second comment is read only while looking for the token after c, so this check has to
  // follow the call that returns CPP_EOF.
  EXPECT_EQ(texts, (std::vector<std::string>{"/* b */", "// d"}));
  comment_texts = nullptr;
}

}  // namespace
}  // namespace lex
