/*
 * Lexes short texts at chosen warning levels and compares the recorded diagnostics, then drives
 * the context stack and the escape parser directly. An expected line reads level, reason,
 * line:column and message. The fixture's lex builds a reader, sets its options and clears the
 * records, so cases in a table do not see one another's results. Range captions come through a
 * callback that writes to a file-level pointer, which SetUp aims at the running fixture.
 */
#include "compiler/cpp/bidi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "compiler/cpp/lex_test_support.h"
#include "compiler/cpp/lexer-state.h"
#include "compiler/cpp/multi-range-location.h"

namespace bidi {
namespace {

using lines = std::vector<std::string>;

// UTF-8 of the controls.
const std::string RLO = "\xE2\x80\xAE";
const std::string PDF = "\xE2\x80\xAC";
const std::string LRI = "\xE2\x81\xA6";
const std::string LRE = "\xE2\x80\xAA";
const std::string PDI = "\xE2\x81\xA9";

// Records the captions of a diagnostic's ranges too.
std::vector<std::string>* captions_sink = nullptr;

// A plain function serves as the reader's callback and cannot hold the fixture, hence the pointer
// above. It first records the message as the fixture expects, then adds the captions.
bool record_with_captions(preproc_reader* r, int level, int reason,
                          line_map::multi_range_location* where, const char* message,
                          va_list* arguments) {
  lex_test::record_diagnostic(r, level, reason, where, message, arguments);
  for (int i = 0; i < where->range_count(); ++i) {
    const line_map::range_entry& range = where->range_at(i);
    // Ranges without a caption are skipped, but the index still counts them, because
    // text_for_range expects the range's own number.
    if (range.caption == nullptr) continue;
    const line_map::caption_text text = range.caption->text_for_range(i);
    const line_map::expanded_locus at = where->expanded_range_location(i);
    captions_sink->push_back(std::to_string(at.line) + ":" + std::to_string(at.column) + " " +
                             text.text);
  }
  return true;
}

class BidiTest : public lex_test::LexFixture {
 protected:
  void SetUp() override {
    LexFixture::SetUp();
    captions_sink = &captions;
  }
  void TearDown() override {
    LexFixture::TearDown();
    // Cleared after the base class has finished, so a diagnostic during its teardown still has a
    // place to go and no pointer to this fixture is left behind.
    captions_sink = nullptr;
  }
  void lex(uint8_t level, const std::string& text, uint8_t utf8 = 0) {
    // The options below are set on the reader in r, so make has to come first.
    make(reader::c17_extended);
    r->callbacks.on_diagnostic = record_with_captions;
    r->options.bidi_warning_level = level;
    r->options.invalid_utf8_warning = utf8;
    diagnostics.clear();
    captions.clear();
    lex_all(text);
  }
  lines captions;
};

// The RLO takes columns 4 to 6 and the comment's final slash is column 9. That is where the
// context ends, so the warning and the first caption point there and the second caption points to
// the opener.
TEST_F(BidiTest, UnpairedControlInAComment) {
  lex(1, "/* " + RLO + " */ x");
  EXPECT_EQ(diagnostics,
            (lines{"0 28 1:9 unpaired UTF-8 bidirectional control character detected"}));
  EXPECT_EQ(captions,
            (lines{"1:9 end of bidirectional context", "1:4 U+202E (RIGHT-TO-LEFT OVERRIDE)"}));
  // The context ended with its comment.
  EXPECT_EQ(r->lexer.bidi_contexts.count, 0u);
}

TEST_F(BidiTest, WarningsByLevel) {
  // LEVEL adds up bits: 1 for unpaired contexts, 2 for any control and 4 for escapes too. Columns
  // count bytes: in the mismatch case the quote is column 1 and the escape fills 2 to 7, so the
  // PDI is at 8.
  struct Case {
    uint8_t level;
    std::string text;
    lines expected;
  } cases[] = {
      {1, "/* " + RLO + PDF + " */", {}},
      {0, "/* " + RLO + " */", {}},
      {2,
       "// " + PDI + "\n",
       {"0 28 1:4 \"U+2069 (POP DIRECTIONAL ISOLATE)\" is closing an unopened context"}},
      {2,
       "\"" + LRE + PDF + "\"",
       {"0 28 1:2 found problematic Unicode character \"U+202A (LEFT-TO-RIGHT EMBEDDING)\""}},
      // U+2069 pops the isolate and the embedding above it.
      {1, "\"" + LRI + LRE + PDI + "\"", {}},
      // A UCN escape closed by UTF-8 bytes.
      {5,
       "\"\\u2066" + PDI + "\"",
       {"0 28 1:8 UTF-8 vs UCN mismatch when closing a context by \"U+2069 (POP DIRECTIONAL "
        "ISOLATE)\""}},
      // Contexts opened by UCNs count only with the UCN bit.
      {1, "\"\\u202E\"", {}},
      {5, "\"\\u{202e}\"", {"0 28 1:9 unpaired UTF-8 bidirectional control character detected"}},
      {6,
       "\"\\N{RIGHT-TO-LEFT MARK}\"",
       {"0 28 1:2 found problematic Unicode character \"U+200F (RIGHT-TO-LEFT MARK)\""}},
      {1,
       "\"" + RLO + LRI + "\"",
       {"0 28 1:7 unpaired UTF-8 bidirectional control characters detected"}},
  };
  for (const Case& c : cases) {
    lex(c.level, c.text);
    EXPECT_EQ(diagnostics, c.expected) << int(c.level) << " " << c.text;
    // Holds for each level, including 0, as the end of the literal or comment empties the stack
    // without regard to the warnings.
    EXPECT_EQ(r->lexer.bidi_contexts.count, 0u);
  }
}

TEST_F(BidiTest, ControlsInIdentifiers) {
  const std::string found =
      "0 28 1:2 found problematic Unicode character \"U+202E (RIGHT-TO-LEFT OVERRIDE)\"";
  // Looks for one line among the diagnostics, so others from the same text do not disturb the
  // test.
  const auto has = [&](const std::string& line) {
    return std::find(diagnostics.begin(), diagnostics.end(), line) != diagnostics.end();
  };
  // A control spelled as a UCN counts only with the UCN bit.
  make(reader::cxx23_extended);
  r->options.bidi_warning_level = 2;
  lex_all("a\\u202Eb");
  EXPECT_FALSE(has(found));
  diagnostics.clear();
  make(reader::cxx23_extended);
  r->options.bidi_warning_level = 6;
  lex_all("a\\u202Eb");
  EXPECT_TRUE(has(found));
  // C11's ranges take U+202E in identifiers; its context ends with the
  // identifier.
  diagnostics.clear();
  make(reader::c17_extended);
  r->options.bidi_warning_level = 1;
  // The identifier's three control bytes are spelled as a UCN in the result, yet the warning's
  // column still counts source bytes: a is 1, the control 2 to 4 and b 5.
  EXPECT_EQ(lex_all("a" + RLO + "b"), (lines{"NAME a\\U0000202eb B 1:1", "EOF B 2:0"}));
  EXPECT_EQ(diagnostics,
            (lines{"0 28 1:5 unpaired UTF-8 bidirectional control character detected"}));
  EXPECT_EQ(r->lexer.bidi_contexts.count, 0u);
}

// Forty contexts fill the 16 inline places and 24 on the heap, so the heap is allocated at the
// 17th and doubled at the 33rd.
TEST_F(BidiTest, StackGrowsPastItsInlineContexts) {
  std::string text = "\"";
  for (int i = 0; i < 40; ++i) text += LRI;
  text += PDI + "\"";
  // At level 0 nothing is reported, but the contexts are still pushed. The PDI removes one and the
  // closing quote the other 39.
  lex(0, text);
  EXPECT_EQ(r->lexer.bidi_contexts.count, 0u);
  bidi_state stack{};
  for (int i = 0; i < 40; ++i) on_char(stack, control_kind::lre, false, 2);
  EXPECT_EQ(stack.count, 40u);
  EXPECT_EQ(closing_kind_of_top(stack), control_kind::pdf);
  // The isolate goes on top of the 40 embeddings. The PDI then takes off just that one, and the
  // PDF one embedding, which leaves 39.
  on_char(stack, control_kind::lri, true, 3);
  EXPECT_TRUE(top_opened_by_ucn(stack));
  EXPECT_EQ(top_location(stack), 3u);
  on_char(stack, control_kind::pdi, false, 4);
  EXPECT_EQ(stack.count, 40u);
  on_char(stack, control_kind::pdf, false, 5);
  EXPECT_EQ(stack.count, 39u);
  // This stack belongs to no reader, so the test must free its heap itself.
  bidi::release(stack);
  EXPECT_EQ(stack.heap, nullptr);
}

TEST_F(BidiTest, InvalidUtf8) {
  // The columns here are offsets from the start of the line, so the byte after an opening quote is
  // at 1 and a byte that begins the line is at 0.
  struct Case {
    std::string text;
    lines expected;
  } cases[] = {
      {"/* \xC3\x28 */", {"0 29 1:3 invalid UTF-8 character <c3>"}},
      {"\"\xE2\x82\x41\"", {"0 29 1:1 invalid UTF-8 character <e2><82>"}},
      {"// \xF8\x88\x80\x80\x80\n",
       {"0 29 1:3 invalid UTF-8 character <f8><88><80><80>",
        "0 29 1:7 invalid UTF-8 character <80>"}},
      {"'\xBF'", {"0 29 1:1 invalid UTF-8 character <bf>"}},
      {"\"\xC3\xA9\"", {}},
      // Outside literals and comments: the undecodable lead byte and its
      // continuation bytes are reported once.
      {"\xE0\x80\x80", {"0 29 1:0 invalid UTF-8 character <e0><80><80>"}},
      {"\xC3\xA9", {}},
  };
  for (const Case& c : cases) {
    lex(0, c.text, 1);
    EXPECT_EQ(diagnostics, c.expected) << c.text;
  }
  // The pedantic form.
  make();
  // Both options are needed for the pedantic form, which has level 2 and reason 0 instead of 0 and
  // 29.
  r->options.invalid_utf8_warning = 2;
  r->options.pedantic_warnings = true;
  lex_all("/* \xC3\x28 */");
  EXPECT_EQ(diagnostics, (lines{"2 0 1:3 invalid UTF-8 character <c3>"}));
}

TEST_F(BidiTest, KindsOfEscapes) {
  // The cases that give none fail in different places: a missing closing brace, upper digits that
  // are not zero, and a complete number, 2070, that is no control.
  struct Case {
    const char* digits;
    bool is_long;
    control_kind kind;
  } cases[] = {
      {"202a", false, control_kind::lre},     {"202E", false, control_kind::rlo},
      {"200e", false, control_kind::lrm},     {"{000202C}", false, control_kind::pdf},
      {"{2069", false, control_kind::none},   {"00002068", true, control_kind::fsi},
      {"00012068", true, control_kind::none}, {"2070", false, control_kind::none},
  };
  for (const Case& c : cases) {
    const unsigned char* end = nullptr;
    EXPECT_EQ(bidi_kind_of_ucn(reinterpret_cast<const unsigned char*>(c.digits), c.is_long, &end),
              c.kind)
        << c.digits;
  }
  EXPECT_STREQ(to_str(control_kind::fsi), "U+2068 (FIRST STRONG ISOLATE)");
}

}  // namespace
}  // namespace bidi
