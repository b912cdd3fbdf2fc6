#include "compiler/cpp/pragmas.h"

#include <gtest/gtest.h>
#include <utime.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/cpp/files.h"
#include "compiler/cpp/lex_test_support.h"
#include "compiler/cpp/macro-expand.h"
#include "compiler/cpp/macro.h"
#include "compiler/cpp/spelling-lines.h"
#include "compiler/cpp/token-stream.h"
#include "tests/support/support.h"

namespace pragmas {
namespace {

using lex_test::golden;

// What the callbacks saw, in order with the tokens.
std::vector<std::string>* events = nullptr;

std::string where(preproc_reader* r, line_map::location_t location) {
  const line_map::expanded_locus at =
      line_map::expand_location_with_aspect(r->line_maps, location, line_map::ASPECT_CARET);
  return std::to_string(at.line) + ":" + std::to_string(at.column);
}

// The client of unknown pragmas reads the rest of the line itself.
void unknown_pragma(preproc_reader* r, line_map::location_t location) {
  // Reading the line here also consumes it, so its tokens don't turn up in the stream afterwards.
  // The returned text belongs to the caller and is copied into the event before it is freed.
  char* text = spelling::line_as_text(r, nullptr);
  events->push_back("unknown " + where(r, location) + " [" + text + "]");
  std::free(text);
}

// Records the map's system flag and the buffer's system level side by side, so a test sees whether
// both had changed by the time the callback ran.
void file_change(preproc_reader* r, const line_map::ordinary_map* map) {
  // Leaving the buffer that stands for a file: nothing to resume.
  if (map == nullptr || r->lexer.buffers.top == nullptr) return;
  events->push_back("file change " + std::to_string(map->reason) + " " + map->file_name + ":" +
                    std::to_string(map->first_line) + " system " +
                    std::to_string(map->system_header) + " buffer system " +
                    std::to_string(r->lexer.buffers.top->system_level));
}

std::string describe(preproc_reader* r, const preproc_token* t) {
  std::string d = lex_test::describe(r, t);
  if (t->kind == lex::CPP_EOF) return d.substr(0, d.rfind(' '));
  if (t->kind == lex::CPP_PRAGMA) {
    d.insert(6, " " + std::to_string(t->val.pragma));
    if (t->flags & lex::PRAGMA_OP) d += " op";
  }
  return d;
}

// A file the current buffer stands for, other than the main file.
files::include_file header{};

// Overrides the base fixture's token reader so that table cases can list callback events among
// their tokens. Tests that need macro expansion call open() and read_expanded() instead, and these
// append to the same list without clearing it.
class PragmaTest : public lex_test::LexFixture {
 protected:
  void SetUp() override {
    LexFixture::SetUp();
    events = &out;
  }
  // The pointer is cleared only after the base teardown, so a callback that runs while the base
  // class cleans up still has a list to write to.
  void TearDown() override {
    LexFixture::TearDown();
    events = nullptr;
  }
  // Every token the token stream delivers, with the callbacks' events
  // among them; the prevent-expansion counter is back at 0 after each.
  std::vector<std::string> tokens_of(const std::string& text) override {
    out.clear();
    reader::get_reader_callbacks(r)->on_file_change = file_change;
    open(text);
    if (in_header) r->lexer.buffers.top->source_file = &header;
    // The bound keeps a stream that never ends from hanging the test; the missing "EOF B" then
    // makes the comparison fail.
    for (int guard = 0; guard < 10000; ++guard) {
      const preproc_token* t = token_stream::_cpp_lex_token(r);
      std::string d = describe(r, t);
      if (r->lexer.prevent_expansion != 0 && !r->lexer.in_deferred_pragma) d += " (held back)";
      out.push_back(d);
      if (t->kind == lex::CPP_EOF) break;
    }
    return out;
  }
  // The macro-expanded tokens of what open() pushed, padding left out, up
  // to the end (or a hundred of them).
  void read_expanded() {
    for (int guard = 0; guard < 100; ++guard) {
      const preproc_token* t = macro_expand::expanded_token_with_location(r, nullptr);
      if (t->kind == lex::CPP_PADDING) continue;
      out.push_back(describe(r, t));
      if (t->kind == lex::CPP_EOF) break;
    }
  }
  // The text of NAME's definition, or "undefined" / "built-in".
  std::string definition_of(const char* name) {
    // Looking the name up yields a node even for a name that was never defined, so its kind
    // decides the answer. Built-ins are tested first because they have no definition text to
    // print. For a user macro the text starts with the name, as in "X 1".
    symtab::ident_node* node =
        identifiers::lookup_identifier(r->tables, reinterpret_cast<const unsigned char*>(name),
                                       static_cast<uint32_t>(std::strlen(name)));
    if (node->kind == symtab::NODE_BUILTIN_MACRO) return "built-in";
    if (node->kind != symtab::NODE_USER_MACRO) return "undefined";
    return reinterpret_cast<const char*>(macro::macro_definition_text(r, node));
  }
  std::vector<std::string> out;
  bool in_header = false;
};

auto with_unknown = [](preproc_reader* r) {
  reader::get_reader_callbacks(r)->on_unknown_pragma = unknown_pragma;
};

// Of the ten registrations only the first "omp parallel" and "ZQL own" succeed; the other eight
// give one message each, in call order. The checks after them show that a refused call left
// nothing behind.
TEST_F(PragmaTest, Registry) {
  make();
  diagnostics.clear();
  register_deferred_pragma(r, "omp", "parallel", 1, false, false);
  register_deferred_pragma(r, "omp", "for", 2, false, true);
  register_deferred_pragma(r, "omp", "parallel", 3, false, false);
  register_deferred_pragma(r, nullptr, "omp", 4, false, false);
  register_pragma_handler(
      r, "once", "x", [](preproc_reader*) {}, false);
  register_deferred_pragma(r, nullptr, "redefine", 5, false, true);
  register_pragma_handler(
      r, nullptr, "once", [](preproc_reader*) {}, false);
  register_pragma_handler(r, nullptr, "mine", nullptr, false);
  register_pragma_handler(
      r, "ZQL", "own", [](preproc_reader*) {}, true);
  register_pragma_handler(
      r, "ZQL", "poison", [](preproc_reader*) {}, false);
  EXPECT_EQ(diagnostics,
            (std::vector<std::string>{
                "4 0 0:0 registering pragmas in namespace \"omp\" with mismatched name expansion",
                "4 0 0:0 #pragma omp parallel is already registered",
                "4 0 0:0 registering \"omp\" as both a pragma and a pragma namespace",
                "4 0 0:0 registering \"once\" as both a pragma and a pragma namespace",
                "4 0 0:0 registering pragma \"redefine\" with name expansion and no namespace",
                "4 0 0:0 #pragma once is already registered",
                "4 0 0:0 registering pragma with NULL handler",
                "4 0 0:0 #pragma ZQL poison is already registered"}));
  // The library's eight, the namespace "omp" with one pragma and "own".
  EXPECT_EQ(count_pragma_entries(r->pragma.registry), 12u);
  char** saved = save_pragma_names(r);
  std::vector<std::string> names;
  for (char** p = saved; *p != nullptr; ++p) names.push_back(*p);
  EXPECT_EQ(names, (std::vector<std::string>{"omp", "parallel", "ZQL", "own", "error", "warning",
                                             "dependency", "system_header", "poison", "pop_macro",
                                             "push_macro", "once"}));
  restore_pragma_names(r, saved);
  diagnostics.clear();
  r->options.warn_unused_macros = false;
  // The token carries identifier 1, not the 3 of the refused duplicate. "ZQL own" has an immediate
  // handler that does nothing, so its line leaves no token at all.
  tokens_of("#pragma omp parallel\n#pragma ZQL own\n");
  EXPECT_EQ(out, (std::vector<std::string>{"PRAGMA 1 W 1:9", "PRAGMA_EOL - 1:21", "EOF B"}));
}

TEST_F(PragmaTest, DeferredAndUnknownPragmas) {
  auto deferred = [](preproc_reader* r) {
    register_deferred_pragma(r, "omp", "parallel", 7, false, false);
    register_deferred_pragma(r, nullptr, "pack", 8, true, false);
    register_deferred_pragma(r, "name", "x", 9, false, true);
    with_unknown(r);
  };
  const golden cases[] = {
      {"deferred pragmas hand their lines over",
       reader::c17_extended,
       deferred,
       "#pragma omp parallel num(2)\n  # pragma pack ( 1 )\n#pragma name x\na\n",
       {"PRAGMA 7 W 1:9", "NAME num W 1:22", "( ( - 1:25", "NUMBER 2 - 1:26", ") ) - 1:27",
        "PRAGMA_EOL - 1:28", "PRAGMA 8 W 2:12", "( ( W 2:17", "NUMBER 1 W 2:19", ") ) W 2:21",
        "PRAGMA_EOL - 2:22", "PRAGMA 9 W 3:9", "PRAGMA_EOL - 3:15", "NAME a B 4:1", "EOF B"},
       {}},
      {"unknown pragmas go to the client whole",
       reader::c17_extended,
       deferred,
       "#pragma foo bar\n#pragma omp other 1\n#pragma ZQL nosuch\n#pragma omp\n#pragma\n"
       "#pragma 3 x\na\n",
       {"unknown 1:0 [foo bar]", "unknown 2:0 [omp other 1]", "unknown 3:0 [ZQL nosuch]",
        "unknown 4:0 [omp]", "unknown 5:0 []", "unknown 6:0 [3 x]", "NAME a B 7:1", "EOF B"},
       {}},
      {"without the client they are dropped",
       reader::c17_extended,
       nullptr,
       "#pragma foo bar\n#pragma ZQL nosuch\na\n",
       {"NAME a B 3:1", "EOF B"},
       {}},
      {"in a skipped group nothing runs",
       reader::c17_extended,
       deferred,
       "#if 0\n#pragma foo\n#pragma omp parallel\n#pragma ZQL error \"e\"\n#endif\n",
       {"EOF B"},
       {}},
  };
  for (const golden& g : cases) run_golden(g);
}

// Through macro expansion: a macro may name the pragma after a namespace
// that allows it, and an unknown name so made reaches the client as it was
// read, namespace and name not expanded again.
TEST_F(PragmaTest, PragmaNamesFromMacros) {
  make();
  register_deferred_pragma(r, "omp", "parallel", 1, false, true);
  register_deferred_pragma(r, nullptr, "pack", 2, true, false);
  with_unknown(r);
  open(
      "#define N parallel\n#define O omp\n#define M other\n#pragma omp N O\n#pragma omp M O\n"
      "#pragma pack(O)\n#pragma O N\nO\n");
  read_expanded();
  EXPECT_EQ(out,
            (std::vector<std::string>{"PRAGMA 1 W 4:9", "NAME O W 4:15", "PRAGMA_EOL - 4:16",
                                      "unknown 5:0 [omp other O]", "PRAGMA 2 W 6:9", "( ( - 6:13",
                                      "NAME omp - 2:11", ") ) - 6:15", "PRAGMA_EOL - 6:16",
                                      "unknown 7:0 [O N]", "NAME omp - 2:11", "EOF B"}));
  EXPECT_EQ(diagnostics, std::vector<std::string>{});
}

// A macro that pops its own definition back inside its expansion stays
// disabled there: its name at the end is not expanded again.
TEST_F(PragmaTest, PopInsideTheMacrosOwnExpansion) {
  make();
  // The operator has to be installed under its name here, since the test relies on macro expansion
  // finding _Pragma by itself.
  reader::reinstall_special_builtin(r, "_Pragma");
  open("#define F _Pragma(\"push_macro(\\\"F\\\")\") _Pragma(\"pop_macro(\\\"F\\\")\") F\nF\n");
  read_expanded();
  // The pop gives F a new definition while the old one is still being expanded. If the disabled
  // state were lost with the old definition, the last F would expand again, pushing and popping
  // each time, until the reading bound stopped it.
  EXPECT_EQ(out, (std::vector<std::string>{"NAME F WX 1:68", "EOF B"}));
  EXPECT_EQ(definition_of("F"),
            "F _Pragma(\"push_macro(\\\"F\\\")\") _Pragma(\"pop_macro(\\\"F\\\")\") F");
}

TEST_F(PragmaTest, OnceAndSystemHeader) {
  const golden cases[] = {
      {"in the main file",
       reader::c17_extended,
       nullptr,
       "#pragma once\n#pragma once x\n#pragma ZQL system_header\na\n",
       {"NAME a B 4:1", "EOF B"},
       {"0 0 1:9 #pragma once in main file", "0 0 2:9 #pragma once in main file",
        "2 0 2:14 extra tokens at end of #pragma directive",
        "0 0 3:13 #pragma system_header ignored outside include file"}},
  };
  for (const golden& g : cases) run_golden(g);
  EXPECT_TRUE(r->includes.seen_once_only);

  // Must be set before the cases run, because the token reader looks at it right after opening the
  // text. The header object is file-level, so it is reset to keep an earlier mark from satisfying
  // the check below.
  in_header = true;
  header = {};
  const golden in_header_cases[] = {
      {"in a header",
       reader::c17_extended,
       nullptr,
       "a\n#pragma once\n#pragma ZQL system_header x\nb\n",
       {"NAME a B 1:1", "file change 2 t.c:4 system 1 buffer system 1", "NAME b B 4:1", "EOF B"},
       {"2 0 3:27 extra tokens at end of #pragma directive"}},
  };
  for (const golden& g : in_header_cases) run_golden(g);
  // The mark lands on the file the buffer stands for, not just on the reader-wide flag.
  EXPECT_EQ(header.once_only, 1);
  EXPECT_TRUE(r->includes.seen_once_only);
}

TEST_F(PragmaTest, PushAndPopMacro) {
  struct pushed_case {
    const char* name;
    const char* text;
    std::vector<std::string> definitions;  // of X, F and __LINE__ afterwards
    std::vector<std::string> messages;
  };
  // Every text ends with the macros in their final state, which is then read from the identifier
  // table. In the malformed case, extra tokens after a good operand still let the push happen, but
  // a missing parenthesis or an unquoted name makes the pops do nothing, so X stays undefined
  // after its #undef.
  const pushed_case cases[] = {
      {"a pop restores what the push saved",
       "#define X 1\n#pragma push_macro(\"X\")\n#undef X\n#define X 2\n#pragma pop_macro(\"X\")\n",
       {"X 1", "undefined", "built-in"},
       {}},
      {"two pushes, one pop: the newer state",
       "#define X 1\n#pragma push_macro(\"X\")\n#undef X\n#define X 2\n#pragma push_macro(\"X\")\n"
       "#undef X\n#pragma pop_macro(\"X\")\n",
       {"X 2", "undefined", "built-in"},
       {}},
      {"an undefined name stays undefined",
       "#pragma push_macro(\"X\")\n#define X 3\n#pragma pop_macro(\"X\")\n",
       {"undefined", "undefined", "built-in"},
       {}},
      {"a pop without a push does nothing",
       "#define X 4\n#pragma pop_macro(\"X\")\n#pragma pop_macro(\"Y\")\n",
       {"X 4", "undefined", "built-in"},
       {}},
      {"function-like and built-in macros",
       "#define F(a, ...) a + __VA_ARGS__ #a\n#pragma push_macro(\"F\")\n#pragma "
       "push_macro(\"__LINE__\")\n#undef F\n#undef __LINE__\n#define __LINE__ 0\n"
       "#pragma pop_macro(\"F\")\n#pragma pop_macro(\"__LINE__\")\n",
       {"undefined", "F(a,...) a + __VA_ARGS__ #a", "built-in"},
       {"0 0 5:8 undefining \"__LINE__\""}},
      {"a wide string names the macro too",
       "#define X 5\n#pragma push_macro(L\"X\")\n#undef X\n#pragma pop_macro(L\"X\")\n",
       {"X 5", "undefined", "built-in"},
       {}},
      {"malformed operands",
       "#define X 6\n#pragma push_macro X\n#pragma push_macro(\"X\") y\n#undef X\n"
       "#pragma pop_macro(\"X\"\n#pragma pop_macro\n#pragma pop_macro(X)\n",
       {"undefined", "undefined", "built-in"},
       {"3 0 2:20 invalid #pragma push_macro directive",
        "2 0 3:25 extra tokens at end of #pragma directive",
        "3 0 5:19 invalid #pragma pop_macro directive",
        "3 0 6:9 invalid #pragma pop_macro directive",
        "3 0 7:19 invalid #pragma pop_macro directive"}},
  };
  for (const pushed_case& c : cases) {
    make();
    // Without the special built-ins, __LINE__ would be an ordinary undefined name and the third
    // expected definition could not be "built-in".
    reader::install_special_builtins(r);
    diagnostics.clear();
    tokens_of(c.text);
    EXPECT_EQ(out, std::vector<std::string>{"EOF B"}) << c.name;
    EXPECT_EQ((std::vector<std::string>{definition_of("X"), definition_of("F"),
                                        definition_of("__LINE__")}),
              c.definitions)
        << c.name;
    EXPECT_EQ(diagnostics, c.messages) << c.name;
  }
}

TEST_F(PragmaTest, PoppedDefinitionKeepsItsLineAndFlags) {
  make();
  r->options.warn_unused_macros = true;
  tokens_of("\n#define X 1\n#pragma push_macro(\"X\")\n#undef X\n#pragma pop_macro(\"X\")\n");
  symtab::ident_node* node =
      identifiers::lookup_identifier(r->tables, reinterpret_cast<const unsigned char*>("X"), 1);
  ASSERT_EQ(node->kind, symtab::NODE_USER_MACRO);
  EXPECT_EQ(where(r, node->value.macro->definition_location), "2:9");
  EXPECT_EQ(node->value.macro->flags & (symtab::MACRO_IN_SYSTEM_HEADER | symtab::MACRO_USED), 0);
  EXPECT_EQ(diagnostics, std::vector<std::string>{"0 14 2:9 macro \"X\" is not used"});
  // A state still pushed when the reader ends is freed with it.
  tokens_of("#define Y 1\n#pragma push_macro(\"Y\")\n#pragma push_macro(\"Z\")\n");
}

TEST_F(PragmaTest, PoisonAndMessages) {
  const golden cases[] = {
      {"poisoned names",
       reader::c17_extended,
       nullptr,
       "#define m 1\n#pragma ZQL poison a m\n#pragma ZQL poison a\na m\n",
       {"NAME a B 4:1", "NAME m W 4:3", "EOF B"},
       {"0 0 2:22 poisoning existing macro \"m\"", "3 0 4:1 attempt to use poisoned \"a\"",
        "5 0 2:20 poisoned here", "3 0 4:3 attempt to use poisoned \"m\"",
        "5 0 2:22 poisoned here"}},
      {"poison of something else",
       reader::c17_extended,
       nullptr,
       "#pragma ZQL poison b 1 c\nb c\n",
       {"NAME b B 2:1", "NAME c W 2:3", "EOF B"},
       {"3 0 1:22 invalid #pragma ZQL poison directive", "3 0 2:1 attempt to use poisoned \"b\"",
        "5 0 1:20 poisoned here"}},
      {"warning and error",
       reader::c17_extended,
       nullptr,
       "#pragma ZQL warning \"w \\x41\" x\n#pragma ZQL error \"e\"\n#pragma ZQL warning w\n"
       "#pragma ZQL error L\"e\"\n#pragma ZQL error\n#pragma ZQL warning \"\"\n",
       {"EOF B"},
       {"0 0 1:21 w A", "3 0 2:19 e", "3 0 3:21 invalid \"#pragma ZQL warning\" directive",
        "3 0 4:19 invalid \"#pragma ZQL error\" directive",
        "3 0 5:18 invalid \"#pragma ZQL error\" directive", "0 0 6:21 "}},
      {"dependency",
       reader::c17_extended,
       nullptr,
       "#pragma ZQL dependency \"/no/such/file.h\" more\n#pragma ZQL dependency\n"
       "#pragma ZQL dependency x\n",
       {"EOF B"},
       {"6 0 0:0 /no/such/file.h: No such file or directory",
        "0 0 1:24 cannot find source file /no/such/file.h",
        "3 0 2:23 #pragma dependency expects \"FILENAME\" or <FILENAME>",
        "3 0 3:24 #pragma dependency expects \"FILENAME\" or <FILENAME>"}},
  };
  for (const golden& g : cases) run_golden(g);
}

// A file newer than the current one: the warning, and the rest of the
// line as a second one at its first token.
TEST_F(PragmaTest, DependencyOnANewerFile) {
  Test_Support::Temp_Dir temp;
  const std::string main_file = Test_Support::Write_File(
      temp.Path() + "/t.c",
      "#pragma ZQL dependency \"dep.h\" rebuild   it\n#pragma ZQL dependency \"old.h\"\n");
  const std::string newer = Test_Support::Write_File(temp.Path() + "/dep.h", "");
  const std::string older = Test_Support::Write_File(temp.Path() + "/old.h", "");
  // Fixed times make the order certain, as files written in quick succession could share a
  // timestamp. The current file is at 2000000000, dep.h 100 seconds later and old.h far earlier,
  // so only dep.h draws the warning.
  const utimbuf old_times{1000000000, 1000000000};
  const utimbuf new_times{2000000000, 2000000000};
  ASSERT_EQ(utime(main_file.c_str(), &new_times), 0);
  ASSERT_EQ(utime(older.c_str(), &old_times), 0);
  const utimbuf newest{2000000100, 2000000100};
  ASSERT_EQ(utime(newer.c_str(), &newest), 0);
  make();
  diagnostics.clear();
  ASSERT_NE(reader::read_main_file(r, main_file.c_str(), false), nullptr);
  while (token_stream::_cpp_lex_token(r)->kind != lex::CPP_EOF) {
  }
  // The rest of the line is spelled again from its tokens, so the three spaces in "rebuild   it"
  // become one.
  EXPECT_EQ(diagnostics, (std::vector<std::string>{"0 0 1:24 current file is older than dep.h",
                                                   "0 0 1:32 rebuild it"}));
}

TEST_F(PragmaTest, UnescapedOperands) {
  // Only a backslash before a quote or another backslash is dropped: the second case keeps \n as
  // two characters, for the lexer to interpret later.
  const struct {
    const char* spelling;
    const char* text;
  } cases[] = {
      {"\"a\"", "a"},
      {"L\"a\\\"b\\\\c\\n\"", "a\"b\\c\\n"},
      {"\"\"", ""},
      {"\"\\\"\"", "\""},
  };
  for (const auto& c : cases) {
    char* text = unescape_pragma_string(reinterpret_cast<const unsigned char*>(c.spelling),
                                        std::strlen(c.spelling));
    EXPECT_STREQ(text, c.text) << c.spelling;
    std::free(text);
  }
}

class PragmaOperatorTest : public PragmaTest {
 protected:
  // Runs the operator over TEXT, which follows the name _Pragma, takes the
  // tokens it pushed as macro expansion's contexts (into TOKENS), then
  // reads what the token stream gives next.
  bool run(const std::string& text, line_map::location_t* at = nullptr) {
    open(text);
    const preproc_token* name = token_stream::_cpp_lex_token(r);
    if (at != nullptr) *at = name->location;
    const bool result = run_pragma_operator(r, name->location);
    // Starts at the base context but steps on before looking, so the base itself is skipped and
    // the pushed contexts are read oldest first. When the operator fails nothing was pushed,
    // current is still the base, and the token list stays empty.
    for (const macro_expand::expansion_context* c = &r->expansion.base;
         c != r->expansion.current;) {
      c = c->next;
      EXPECT_EQ(c->form, macro_expand::value_tokens);
      for (const preproc_token* t = c->first.token; t != c->last.token; ++t)
        tokens.push_back(describe(r, t));
    }
    // The contexts are dropped by hand because the token stream read next lies below macro
    // expansion and would not use them up.
    macro_expand::pop_all_contexts(r);
    for (;;) {
      const preproc_token* t = token_stream::_cpp_lex_token(r);
      after.push_back(describe(r, t));
      if (t->kind == lex::CPP_EOF) break;
    }
    return result;
  }
  std::vector<std::string> tokens;
  std::vector<std::string> after;
};

TEST_F(PragmaOperatorTest, DeferredPragmaTokens) {
  make();
  register_deferred_pragma(r, "omp", "parallel", 7, false, false);
  diagnostics.clear();
  // Each pushed token is located at the operator's name, 1:1, since the string's contents have no
  // place of their own in the source. The escaped quotes come out as a real string token.
  EXPECT_TRUE(run("_Pragma ( \"omp parallel x \\\"y\\\"\" ) z\n"));
  EXPECT_EQ(tokens, (std::vector<std::string>{"PRAGMA 7 - 1:1 op", "NAME x WX 1:1",
                                              "STRING \"y\" WX 1:1", "PRAGMA_EOL X 1:1"}));
  EXPECT_EQ(after, (std::vector<std::string>{"NAME z W 1:36", "EOF B"}));
  EXPECT_EQ(diagnostics, std::vector<std::string>{});
  EXPECT_EQ(r->lexer.prevent_expansion, 0u);
  EXPECT_EQ(r->lexer.keep_tokens, 0u);
  EXPECT_FALSE(r->lexer.in_deferred_pragma);
}

TEST_F(PragmaOperatorTest, ImmediatePragmaRunsAtOnce) {
  make();
  reader::get_reader_callbacks(r)->on_line_change = [](preproc_reader* r, const preproc_token* t,
                                                       int collecting) {
    events->push_back("line change " + where(r, t->location) + " " + std::to_string(collecting));
  };
  EXPECT_TRUE(run("_Pragma(\"ZQL poison q\") q\n"));
  EXPECT_EQ(tokens, std::vector<std::string>{"PADDING -"});
  EXPECT_EQ(after, (std::vector<std::string>{"NAME q W 1:25", "EOF B"}));
  // The line of the name, the pragma's own line, the line after the
  // operator and the end of input.
  EXPECT_EQ(out, (std::vector<std::string>{"line change 1:1 0", "line change 1:1 0",
                                           "line change 1:1 0", "line change 2:0 0"}));
  // The note's column counts within the string's text: q is the 12th character of "ZQL poison q",
  // while the use at column 25 counts in the source line.
  EXPECT_EQ(diagnostics, (std::vector<std::string>{"3 0 1:25 attempt to use poisoned \"q\"",
                                                   "5 0 1:12 poisoned here"}));
}

TEST_F(PragmaOperatorTest, UnknownPragmaThroughTheOperator) {
  make();
  with_unknown(r);
  EXPECT_TRUE(run("_Pragma(\"foo \\\"bar\\\"\") after\n"));
  EXPECT_EQ(out, std::vector<std::string>{"unknown 1:0 [foo \"bar\"]"});
  EXPECT_EQ(tokens, std::vector<std::string>{"PADDING -"});
  EXPECT_EQ(after, (std::vector<std::string>{"NAME after W 1:24", "EOF B"}));
}

TEST_F(PragmaOperatorTest, OperandErrors) {
  const struct {
    const char* text;
    std::vector<std::string> after;
  } cases[] = {
      {"_Pragma \"x\"\n", {"EOF B"}}, {"_Pragma(x)\n", {") ) - 1:10", "EOF B"}},
      {"_Pragma(\"x\"\n", {"EOF B"}}, {"_Pragma(\n", {"EOF B"}},
      {"_Pragma\n", {"EOF B"}},
  };
  // Running the operator only appends to the two lists, so both are cleared for each case along
  // with the new reader. What remains to be read shows how far the operator got: with "(x)" it
  // takes the x and leaves the closing parenthesis.
  for (const auto& c : cases) {
    make();
    diagnostics.clear();
    tokens.clear();
    after.clear();
    EXPECT_FALSE(run(c.text)) << c.text;
    EXPECT_EQ(tokens, std::vector<std::string>{}) << c.text;
    EXPECT_EQ(after, c.after) << c.text;
    ASSERT_EQ(diagnostics.size(), 1u) << c.text;
    // The search from index 4 skips the two one-digit fields and finds the space after the
    // location, so only the message is compared and the position may differ between cases.
    EXPECT_EQ(diagnostics[0].substr(diagnostics[0].find(' ', 4) + 1),
              "_Pragma takes a parenthesized string literal")
        << c.text;
  }
}

}  // namespace
}  // namespace pragmas
