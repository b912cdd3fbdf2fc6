// Definitions read from definition lines: their text as -dM prints it, the
// messages of bad definitions and of redefinitions, and undefining.
#include "compiler/cpp/macro.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/cpp/directives.h"
#include "compiler/cpp/lex_test_support.h"
#include "compiler/cpp/token-stream.h"

namespace {

// One row of a table-driven test. Each line of text should give one entry in definitions. The
// messages must match in number, order and wording, and the pair of numbers with a colon in them
// is line and column: in "F(a,) a" the ")" is reported at 1:5.
struct definition_case {
  const char* name;
  std::function<void(preproc_reader*)> setup;
  const char* text;
  std::vector<std::string> definitions;
  std::vector<std::string> messages;
};

class MacroDefinitionTest : public lex_test::LexFixture {
 protected:
  // Reads each line of TEXT as the line of a #define after its '#define':
  // the definition's text, or "-" when it failed.
  std::vector<std::string> define_lines(const std::string& text) {
    open(text);
    std::vector<std::string> out;
    for (;;) {
      // While in_directive is set, the end of a line comes back as CPP_EOF. Clearing it lets the
      // lexer move on to the next line, so a CPP_EOF for the name means that the whole text is
      // used up.
      r->lexer.in_directive = 0;
      const preproc_token* name = token_stream::_cpp_lex_token(r);
      if (name->kind == lex::CPP_EOF) break;
      // Set once the first token is read, so that the definition ends with its own line. A line
      // holding just "E" then gets an empty replacement instead of taking tokens from the line
      // below.
      r->lexer.in_directive = 1;
      if (name->kind != lex::CPP_NAME) {
        out.push_back("not a name");
        // The rest of the line has to be consumed here, or its next token would be taken for the
        // name of another definition.
        while (token_stream::_cpp_lex_token(r)->kind != lex::CPP_EOF) {
        }
        continue;
      }
      // The node and the location are taken from the token before the definition is read, so
      // nothing depends on the token once lexing goes on.
      symtab::ident_node* node = name->val.ident.node;
      // The name's location becomes the definition's, which is why the Redefinitions rows see the
      // previous definition at 1:1.
      if (macro::create_macro_definition(r, node, name->location)) {
        // The returned text is valid until the next call for this reader, so it is copied into a
        // string at once.
        out.push_back(reinterpret_cast<const char*>(macro::macro_definition_text(r, node)));
      } else {
        out.push_back("-");
        // The rest of the line is discarded, as after any failed directive.
        while (token_stream::_cpp_lex_token(r)->kind != lex::CPP_EOF) {
        }
      }
    }
    r->lexer.in_directive = 0;
    return out;
  }
  // Each case on a fresh reader of LANGUAGE.
  void run(const std::vector<definition_case>& cases, int32_t language = reader::c17_extended) {
    for (const definition_case& c : cases) {
      // A new reader for each row keeps macros and options from leaking into the next one; several
      // rows define the same names, such as F and A.
      make(language);
      // A row with nullptr has an empty std::function, and calling that would throw.
      if (c.setup) c.setup(r);
      // Cleared after the setup, so that the row's messages are those of its definition lines
      // alone.
      diagnostics.clear();
      // This call also fills diagnostics, so it has to come before the comparison of the messages.
      // EXPECT rather than ASSERT lets a failing row still reach release() and the rows after it.
      EXPECT_EQ(define_lines(c.text), c.definitions) << c.name;
      EXPECT_EQ(diagnostics, c.messages) << c.name;
      release();
    }
  }
  symtab::ident_node* node(const char* name) {
    // The length leaves out the terminating NUL. A name the reader has not met yet gets a node
    // too, which the tests for "never" and "DEFERRED" rely on.
    return identifiers::lookup_identifier(r->tables, reinterpret_cast<const unsigned char*>(name),
                                          static_cast<uint32_t>(std::strlen(name)));
  }
};

// The expected texts are normalized: a run of blanks becomes one, parameter lists lose their
// blanks, the digraph %: prints as #, and an empty replacement still leaves the blank after the
// name ("E "). In the last row x becomes a macro itself, which shows that it stopped being a
// parameter when F was finished.
TEST_F(MacroDefinitionTest, DefinitionsAndTheirText) {
  const std::vector<definition_case> cases = {
      {"object-like", nullptr, "A 1 +  2\nE\nS   x", {"A 1 + 2", "E ", "S x"}, {}},
      {"blank before the parenthesis makes it object-like", nullptr, "O (x) x", {"O (x) x"}, {}},
      {"function-like", nullptr, "F(a, b) a+b\nG() g", {"F(a,b) a+b", "G() g"}, {}},
      {"variadic",
       nullptr,
       "V(a,...) a __VA_ARGS__\nN(rest...) rest\nW(...)",
       {"V(a,...) a __VA_ARGS__", "N(rest...) rest", "W(...) "},
       {}},
      {"stringify and paste",
       nullptr,
       "T(a,...) #a ## b\nP(x,y) x##y\nQ(x) %:x",
       {"T(a,...) #a ## b", "P(x,y) x ##y", "Q(x) #x"},
       {}},
      {"two pastes in a row", nullptr, "D(x,y) x ## ## y", {"D(x,y) x ## y"}, {}},
      {"stringified __VA_OPT__",
       nullptr,
       "S(x,...) #__VA_OPT__(x)",
       {"S(x,...) #__VA_OPT__(x)"},
       {}},
      {"parameters are plain names again after the definition",
       nullptr,
       "F(x) x\nx x",
       {"F(x) x", "x x"},
       {}},
  };
  run(cases);
}

// Rows whose message starts with 3 expect "-", while the two starting with 2 keep the definition.
// A misplaced token is reported where it stands, as the ## at 1:3 in "A ## b"; something missing
// at the end of the line is reported one column past it, as 1:7 for the six characters of "A b
// ##".
TEST_F(MacroDefinitionTest, BadDefinitions) {
  const std::vector<definition_case> cases = {
      {"trailing comma",
       nullptr,
       "F(a,) a",
       {"-"},
       {"3 0 1:5 expected parameter name, found \")\""}},
      {"no closing parenthesis",
       nullptr,
       "F(a",
       {"-"},
       {"3 0 1:4 expected ')' before end of line"}},
      {"nothing after a comma",
       nullptr,
       "F(a,",
       {"-"},
       {"3 0 1:5 expected parameter name before end of line"}},
      {"name after the ellipsis",
       nullptr,
       "F(... x) x",
       {"-"},
       {"3 0 1:7 expected ')' after \"...\""}},
      {"two names", nullptr, "F(a b) a", {"-"}, {"3 0 1:5 expected ',' or ')', found \"b\""}},
      {"duplicate parameter",
       nullptr,
       "F(x,x) x",
       {"-"},
       {"3 0 1:5 duplicate macro parameter \"x\""}},
      {"# before a non-parameter",
       nullptr,
       "F(x) #y",
       {"-"},
       {"3 0 1:7 '#' is not followed by a macro parameter"}},
      {"## first",
       nullptr,
       "A ## b\nF(x) ## x",
       {"-", "-"},
       {"3 0 1:3 '##' cannot appear at either end of a macro expansion",
        "3 0 2:6 '##' cannot appear at either end of a macro expansion"}},
      {"## last",
       nullptr,
       "A b ##",
       {"-"},
       {"3 0 1:7 '##' cannot appear at either end of a macro expansion"}},
      {"__VA_ARGS__ outside a variadic macro",
       nullptr,
       "F(x) __VA_ARGS__",
       {"F(x) __VA_ARGS__"},
       {"2 0 1:6 __VA_ARGS__ can only appear in the expansion of a C99 variadic macro"}},
      {"## closing __VA_OPT__",
       nullptr,
       "F(x,...) __VA_OPT__(x ##)",
       {"-"},
       {"3 0 1:23 '##' cannot appear at either end of __VA_OPT__"}},
      {"## opening __VA_OPT__",
       nullptr,
       "F(x,...) __VA_OPT__(## x)",
       {"-"},
       {"3 0 1:21 '##' cannot appear at either end of __VA_OPT__"}},
      {"__VA_OPT__ without parenthesis",
       nullptr,
       "F(...) __VA_OPT__ x",
       {"-"},
       {"3 0 1:8 __VA_OPT__ must be followed by an open parenthesis"}},
      {"unterminated __VA_OPT__",
       nullptr,
       "F(...) __VA_OPT__(x",
       {"-"},
       {"3 0 1:8 unterminated __VA_OPT__"}},
      {"nested __VA_OPT__",
       nullptr,
       "F(...) __VA_OPT__(__VA_OPT__())",
       {"-"},
       {"3 0 1:19 __VA_OPT__ may not appear in a __VA_OPT__"}},
      {"missing white space",
       nullptr,
       "A+1",
       {"A +1"},
       {"2 0 1:2 ISO C99 requires whitespace after the macro name"}},
  };
  // The language matters to the white space row: LanguageWarnings expects another wording for the
  // same "A+1" under c89_iso.
  run(cases, reader::c17_iso);
}

void make_builtin(preproc_reader* r) {
  symtab::ident_node* n = identifiers::lookup_identifier(
      r->tables, reinterpret_cast<const unsigned char*>("__LINE__"), 8);
  // Kind and value are set together, as the kind tells how the value is to be read. The node then
  // counts as a built-in macro without any #define.
  n->kind = symtab::NODE_BUILTIN_MACRO;
  n->value.builtin = 1;
}

TEST_F(MacroDefinitionTest, LanguageWarnings) {
  auto pedantic = [](preproc_reader* r) { r->options.pedantic_warnings = true; };
  // A parameter name inside a literal is reported at the start of the literal, once for each
  // parameter: "x+y" opens at column 9 and gives two messages there, 'y' gives one at 15, and "z"
  // gives none.
  run({{"named variadic",
        pedantic,
        "F(a...) a",
        {"F(a...) a"},
        {"2 10 1:4 ISO C does not permit named variadic macros"}},
       {"traditional stringification",
        [](preproc_reader* r) { r->options.warn_traditional_c = true; },
        "F(x, y) \"x+y\" 'y' \"z\"",
        {"F(x,y) \"x+y\" 'y' \"z\""},
        {"0 6 1:9 macro argument \"x\" would be stringified in traditional C",
         "0 6 1:9 macro argument \"y\" would be stringified in traditional C",
         "0 6 1:15 macro argument \"y\" would be stringified in traditional C"}}});
  // Both definitions without white space are kept, but the first number of the message depends on
  // the character after the name: 0 for '+', 2 for '@'.
  run({{"anonymous variadic before C99",
        pedantic,
        "F(...) __VA_ARGS__",
        {"F(...) __VA_ARGS__"},
        {"2 10 1:3 anonymous variadic macros were introduced in C99"}},
       {"missing white space before C99",
        nullptr,
        "A+1\nB@",
        {"A +1", "B @"},
        {"0 0 1:2 missing whitespace after the macro name",
         "2 0 2:2 missing whitespace after the macro name"}}},
      reader::c89_iso);
  // The same kind of replacement is an error in BadDefinitions, where # must be followed by a
  // parameter.
  run({{"# stays a token in assembler", nullptr, "F(x) #y x", {"F(x) #y x"}, {}}},
      reader::assembler);
}

// A redefinition takes effect even when it is warned about, so the second text is always the new
// one. The warning stands at the new name and the note after it at the old one; a built-in has no
// such note. __STDC_X is reported even for an identical definition, __STDC_LIMIT_MACROS is not.
TEST_F(MacroDefinitionTest, Redefinitions) {
  const std::vector<definition_case> cases = {
      {"identical",
       nullptr,
       "A 1 + 2\nA 1 + 2\nF(x) #x\nF(x) #x",
       {"A 1 + 2", "A 1 + 2", "F(x) #x", "F(x) #x"},
       {}},
      {"two pastes in a row twice",
       nullptr,
       "D(x,y) x ## ## y\nD(x,y) x ## ## y",
       {"D(x,y) x ## y", "D(x,y) x ## y"},
       {}},
      {"other tokens",
       nullptr,
       "A 1\nA 2",
       {"A 1", "A 2"},
       {"2 0 2:1 \"A\" redefined", "5 0 1:1 this is the location of the previous definition"}},
      {"white space",
       nullptr,
       "A 1 + 2\nA 1 +2",
       {"A 1 + 2", "A 1 +2"},
       {"2 0 2:1 \"A\" redefined", "5 0 1:1 this is the location of the previous definition"}},
      {"parameter names",
       nullptr,
       "F(x) x\nF(y) y",
       {"F(x) x", "F(y) y"},
       {"2 0 2:1 \"F\" redefined", "5 0 1:1 this is the location of the previous definition"}},
      {"object-like and function-like",
       nullptr,
       "F() 1\nF 1",
       {"F() 1", "F 1"},
       {"2 0 2:1 \"F\" redefined", "5 0 1:1 this is the location of the previous definition"}},
      {"reserved name",
       nullptr,
       "__STDC_X 1\n__STDC_X 1\n__STDC_LIMIT_MACROS\n__STDC_LIMIT_MACROS",
       {"__STDC_X 1", "__STDC_X 1", "__STDC_LIMIT_MACROS ", "__STDC_LIMIT_MACROS "},
       {"2 0 2:1 \"__STDC_X\" redefined",
        "5 0 1:1 this is the location of the previous definition"}},
      {"built-in", make_builtin, "__LINE__ 1", {"__LINE__ 1"}, {"2 11 1:1 \"__LINE__\" redefined"}},
      {"built-in quietly",
       [](preproc_reader* r) {
         make_builtin(r);
         // Turns off just the message that the row above expects; the definition still replaces
         // the built-in.
         r->options.warn_builtin_redefinition = false;
       },
       "__LINE__ 1",
       {"__LINE__ 1"},
       {}},
      {"after text definitions",
       [](preproc_reader* r) {
         // The replacement is kept as text and has to be lexed for the comparison. Its two blanks
         // then count the same as one, so "T 1 + 2" is no redefinition.
         directives::define_macro_from_text(r, "T=1 +  2");
         // A definition from text has no source line, hence the 0:0 in the expected note.
         directives::define_macro_from_text(r, "U=1");
       },
       "T 1 + 2\nU 2",
       {"T 1 + 2", "U 2"},
       {"2 0 2:1 \"U\" redefined", "5 0 0:0 this is the location of the previous definition"}},
      {"unused before its redefinition",
       [](preproc_reader* r) { r->options.warn_unused_macros = true; },
       "M 1\nM 1",
       {"M 1", "M 1"},
       {"0 14 1:1 macro \"M\" is not used"}},
  };
  run(cases);
}

TEST_F(MacroDefinitionTest, Undefining) {
  make();
  define_lines("__STDC_X 1\nA 1");
  diagnostics.clear();
  macro::undefine_macro(r, node("__STDC_X"));
  macro::undefine_macro(r, node("A"));
  macro::undefine_macro(r, node("never"));
  // One message for three calls: A is an ordinary name and "never" was no macro. The location is
  // 3:0 because the two definition lines have already been read.
  EXPECT_EQ(diagnostics, std::vector<std::string>{"0 0 3:0 undefining \"__STDC_X\""});
  EXPECT_EQ(node("A")->kind, symtab::NODE_PLAIN);
  EXPECT_EQ(node("__STDC_X")->kind, symtab::NODE_PLAIN);
}

TEST_F(MacroDefinitionTest, ReplacementTokens) {
  make();
  define_lines("D(x,y) #x ## ## y z");
  const symtab::macro_definition* d = node("D")->value.macro;
  // ASSERT, because the checks below index the tokens. The four are x, y, z and the extra ##,
  // which is kept at the end and counted here; real_token_count leaves it out and would give 3.
  ASSERT_EQ(d->token_count, 4u);
  EXPECT_EQ(d->tokens[0].kind, lex::CPP_MACRO_ARG);
  EXPECT_EQ(d->tokens[0].val.macro_arg.index, 1u);
  // The # and the first ## leave no tokens of their own but become flags on the argument x.
  // PREV_WHITE is in the mask to check that it is clear: the blank before the replacement is not
  // part of it.
  EXPECT_EQ(d->tokens[0].flags & (lex::STRINGIFY_ARG | lex::PASTE_LEFT | lex::PREV_WHITE),
            lex::STRINGIFY_ARG | lex::PASTE_LEFT);
  EXPECT_EQ(d->tokens[1].kind, lex::CPP_MACRO_ARG);
  // Parameter indexes start at 1, so y, the second one, has 2.
  EXPECT_EQ(d->tokens[1].val.macro_arg.index, 2u);
  EXPECT_EQ(d->tokens[2].kind, lex::CPP_NAME);
  EXPECT_EQ(d->tokens[3].kind, lex::CPP_PASTE);
  EXPECT_EQ(d->tokens[3].val.token_number, 0u);
  EXPECT_TRUE(d->flags & symtab::MACRO_EXTRA_PASTE);
  EXPECT_EQ(node("x")->kind, symtab::NODE_PLAIN);
}

// A lazy definition is completed by the client once, with its index; a
// deferred one is loaded from the client, and one that cannot be loaded
// leaves a plain identifier that is not a macro in use.
TEST_F(MacroDefinitionTest, LazyAndDeferredDefinitions) {
  make();
  // Static, so that the lambdas below can use it without a capture.
  static std::vector<std::string> calls;
  // A static vector outlives the test, so calls from an earlier run in the same process have to be
  // dropped.
  calls.clear();
  r->callbacks.define_lazy_macro = [](preproc_reader*, symtab::macro_definition*, unsigned index) {
    calls.push_back("lazy " + std::to_string(index));
  };
  r->callbacks.load_deferred_macro = [](preproc_reader*, line_map::location_t,
                                        symtab::ident_node* n) -> symtab::macro_definition* {
    calls.push_back(std::string("load ") + reinterpret_cast<const char*>(n->spelling));
    return nullptr;
  };
  r->callbacks.on_macro_used = [](preproc_reader*, line_map::location_t, symtab::ident_node* n) {
    calls.push_back(std::string("used ") + reinterpret_cast<const char*>(n->spelling));
  };
  define_lines("L 1");
  // Stored as 5, since 0 means a complete definition; the client is handed 4 again.
  macro::mark_macro_lazy(node("L"), 4);
  EXPECT_STREQ(reinterpret_cast<const char*>(macro::macro_definition_text(r, node("L"))), "L 1");
  EXPECT_EQ(macro::_cpp_notify_macro_use(r, node("L"), 0), 1);
  symtab::ident_node* deferred = node("DEFERRED");
  deferred->kind = symtab::NODE_USER_MACRO;
  // A user macro with a null definition is what marks a deferred one.
  deferred->value.macro = nullptr;
  EXPECT_EQ(macro::_cpp_notify_macro_use(r, deferred, 0), 0);
  EXPECT_EQ(deferred->kind, symtab::NODE_PLAIN);
  // "lazy 4" is there once although both the text and the use of L needed the definition, and no
  // "used DEFERRED" follows the failed load.
  EXPECT_EQ(calls, (std::vector<std::string>{"lazy 4", "used L", "load DEFERRED"}));
}

}  // namespace
