// A reader over an in-memory text for the lexer's tests, recording every
// diagnostic as "level reason line:column message".
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "compiler/cpp/line-map_test_support.h"
#include "compiler/cpp/multi-range-location.h"
// The reader and every unit state its record refers to, which tests read.
#include "compiler/cpp/buffers.h"
#include "compiler/cpp/builtins.h"
#include "compiler/cpp/charset-conversion.h"
#include "compiler/cpp/directive-core.h"
#include "compiler/cpp/expr.h"
#include "compiler/cpp/files.h"
#include "compiler/cpp/identifiers.h"
#include "compiler/cpp/lex.h"
#include "compiler/cpp/line-map.h"
#include "compiler/cpp/macro-expand.h"
#include "compiler/cpp/macro.h"
#include "compiler/cpp/pragmas.h"
#include "compiler/cpp/reader.h"
#include "compiler/cpp/reader_test_support.h"
#include "compiler/cpp/spelling.h"
#include "compiler/cpp/symtab.h"
#include "compiler/cpp/traditional.h"

namespace lex_test {

inline std::vector<std::string>* diagnostics_sink = nullptr;

inline bool record_diagnostic(preproc_reader*, int level, int reason,
                              line_map::multi_range_location* where, const char* message,
                              va_list* arguments) {
  const std::string text = reader_test::formatted_message(message, arguments);
  const line_map::expanded_locus at = where->expanded_range_location(0);
  char line[600];
  std::snprintf(line, sizeof line, "%d %d %d:%d %s", level, reason, at.line, at.column,
                text.c_str());
  if (diagnostics_sink != nullptr) diagnostics_sink->push_back(line);
  return true;
}

// "KIND spelling flags line:column", the flags as letters (B first of a
// line, W white space before, D digraph, N named operator, F after a
// fallthrough comment, C a colon before a colon, X never expanded) or "-".
inline std::string describe(preproc_reader* r, const preproc_token* t) {
  std::string out = lex::token_kind_table[t->kind].text;
  const lex::token_category category = lex::token_kind_table[t->kind].category;
  if (category != lex::category_none || (t->flags & lex::NAMED_OP))
    out += std::string(" ") + reinterpret_cast<const char*>(spelling::token_spelling_text(r, t));
  std::string flags;
  static const struct {
    unsigned bit;
    char letter;
  } letters[] = {{lex::BOL, 'B'},      {lex::PREV_WHITE, 'W'},       {lex::DIGRAPH, 'D'},
                 {lex::NAMED_OP, 'N'}, {lex::PREV_FALLTHROUGH, 'F'}, {lex::COLON_SCOPE, 'C'},
                 {lex::NO_EXPAND, 'X'}};
  for (const auto& l : letters)
    if (t->flags & l.bit) flags += l.letter;
  out += " " + (flags.empty() ? std::string("-") : flags);
  if (t->location >= line_map::reserved_location_count) {
    const line_map::expanded_locus at =
        line_map::expand_location_with_aspect(r->line_maps, t->location, line_map::ASPECT_CARET);
    out += " " + std::to_string(at.line) + ":" + std::to_string(at.column);
  }
  return out;
}

// A golden token list: TEXT lexed under LANGUAGE after SETUP gives TOKENS
// (described) and MESSAGES (recorded).
struct golden {
  const char* name;
  int32_t language;
  std::function<void(preproc_reader*)> setup;
  const char* text;
  std::vector<std::string> tokens;
  std::vector<std::string> messages;
};

class LexFixture : public reader_test::ReaderFixture {
 protected:
  void SetUp() override { diagnostics_sink = &diagnostics; }
  void TearDown() override {
    release();
    diagnostics_sink = nullptr;
  }
  // A reader of LANGUAGE; options may be changed before open().
  preproc_reader* make(int32_t language = reader::c17_extended) {
    return make_reader(language, record_diagnostic);
  }
  // Pushes TEXT as the bottom buffer (the reader owns the copy, with its
  // sentinel and 16 zero bytes after it) and enters a file in the line maps.
  buffers::input_buffer* open(const std::string& text, bool finish_options = true) {
    if (r == nullptr) make();
    if (finish_options) reader::finish_reader_options(r);
    r->lexer.save_comments = !r->options.drop_comments;
    const size_t length = text.size();
    unsigned char* copy = static_cast<unsigned char*>(std::calloc(length + 32, 1));
    std::memcpy(copy, text.data(), length);
    copy[length] = '\n';
    line_map::add_ordinary_map(&maps, line_map::LC_ENTER, 0, "t.c", 1);
    buffers::input_buffer* buffer = buffers::push_input_buffer(r, copy, length, false);
    buffer->owned_storage = copy;
    return buffer;
  }
  // Every token up to the end of input, described.
  std::vector<std::string> lex_all(const std::string& text) {
    open(text);
    std::vector<std::string> out;
    for (int guard = 0; guard < 10000; ++guard) {
      const preproc_token* t = lex::lex_one_token(r);
      out.push_back(describe(r, t));
      if (t->kind == lex::CPP_EOF) break;
    }
    return out;
  }
  // The tokens a golden list compares: the lexer's own by default.
  virtual std::vector<std::string> tokens_of(const std::string& text) { return lex_all(text); }
  void run_golden(const golden& g) {
    make(g.language);
    if (g.setup) g.setup(r);
    diagnostics.clear();
    EXPECT_EQ(tokens_of(g.text), g.tokens) << g.name;
    EXPECT_EQ(diagnostics, g.messages) << g.name;
  }
  std::vector<std::string> diagnostics;
};

}  // namespace lex_test
