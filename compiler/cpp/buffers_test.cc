/*
 * Runs line preparation, note processing, buffer nesting, both line scanners and the pool blocks
 * on small literal or random inputs. The preparation tests open a text in the fixture's reader,
 * fetch lines with fetch_next_line and compare the prepared bytes and note offsets. The note tests
 * then move the buffer's position past the notes by hand, as no lexer runs, and compare the
 * diagnostics collected. The pool test works on block pointers directly and frees the blocks it
 * took itself.
 */
#include "compiler/cpp/buffers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "compiler/cpp/lex_test_support.h"
#include "compiler/cpp/lexer-state.h"

namespace buffers {
namespace {

class BuffersTest : public lex_test::LexFixture {
 protected:
  // Every prepared line of the top buffer, each with its notes as
  // "kind@offset" (offsets from the line's start); the sentinel is left out.
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    while (fetch_next_line(r)) {
      // Looked up again after each fetch, because a fetch at the end of a nested buffer can leave
      // another buffer on top.
      input_buffer* b = r->lexer.buffers.top;
      std::string line;
      for (unsigned char* p = b->line_start; *p != '\n'; ++p) line += static_cast<char>(*p);
      for (uint32_t i = 0; i < b->note_count; ++i) {
        if (b->line_notes[i].kind == note_sentinel) continue;
        line += " [" + std::string(1, static_cast<char>(b->line_notes[i].kind)) + "@" +
                std::to_string(b->line_notes[i].where - b->line_start) + "]";
      }
      out.push_back(line);
      // The line was read here without the lexer, so it has to be marked as used up by hand before
      // the next fetch.
      b->line_exhausted = 1;
    }
    return out;
  }
};

TEST_F(BuffersTest, PreparedLinesAndNotes) {
  // Offsets count in the prepared text, not the source. In the case that yields "abc", the second
  // and third breaks both sit at offset 2, since the empty continued line between them adds no
  // characters. The trigraph backslash before a newline leaves two notes at one offset, '/' for
  // the trigraph and '\\' for the break. The "?\?" spelling keeps a compiler that replaces
  // trigraphs from changing the literals.
  struct Case {
    const char* text;
    bool trigraphs;
    std::vector<std::string> expected;
  } cases[] = {
      {"", false, {}},
      {"a\nb\n", false, {"a", "b"}},
      {"no final newline", false, {"no final newline"}},
      {"crlf\r\nmac\rend\r\n", false, {"crlf", "mac", "end"}},
      {"a\\\nb\n", false, {"ab [\\@1]"}},
      {"a\\  \nb\n", false, {"ab [ @1]"}},
      {"a\\\r\nb\\\n\\\nc\n", false, {"abc [\\@1] [\\@2] [\\@2]"}},
      {"a \\ b\n", false, {"a \\ b"}},
      {"?\?=x?\?/\ny\n", true, {"#xy [=@0] [/@2] [\\@2]"}},
      {"?\?=x\n", false, {"?\?=x [=@0]"}},
      {"a?\?=b?\?)c\n", true, {"a#b]c [=@1] [)@3]"}},
      {"x?\?/\n", false, {"x?\?/ [/@1]"}},
      {"?\? ?\\\n", false, {"?\? ? [\\@4]"}},
  };
  for (const Case& c : cases) {
    make();
    r->options.trigraph_replacement = c.trigraphs;
    open(c.text);
    EXPECT_EQ(lines(), c.expected) << c.text;
  }
}

TEST_F(BuffersTest, ContinuationNotesAdvanceTheLineAndWarn) {
  make();
  r->options.pedantic_warnings = true;
  input_buffer* b = open("ab\\ \ncd\\\n");
  ASSERT_TRUE(fetch_next_line(r));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b->line_start), 5), "abcd\n");
  // Both notes count as passed only when the position has reached offset 4, the newline of the
  // prepared line.
  b->position = b->line_start + 4;
  _cpp_process_line_notes(r, false);
  EXPECT_EQ(b->line_start, b->line_notes[1].where);
  EXPECT_EQ(diagnostics,
            (std::vector<std::string>{"0 0 1:3 backslash and newline separated by space",
                                      "2 0 2:3 backslash-newline at end of file"}));
  EXPECT_EQ(b->next_line_start, b->text_end);

  // The last line continued without a final newline is no such case.
  diagnostics.clear();
  make();
  r->options.pedantic_warnings = true;
  b = open("a\\\nb");
  ASSERT_TRUE(fetch_next_line(r));
  b->position = b->line_start + 2;
  _cpp_process_line_notes(r, false);
  EXPECT_EQ(diagnostics, std::vector<std::string>{});
}

TEST_F(BuffersTest, TrigraphWarnings) {
  // Inside a comment only a trigraph that does or would continue the line is reported. Blanks
  // between it and the newline do not matter, but other text does, so "x?\?/ y" stays silent.
  struct Case {
    const char* text;
    bool replace;
    bool in_comment;
    std::vector<std::string> expected;
  } cases[] = {
      {"?\?=\n", true, false, {"0 4 1:1 trigraph ?\?= converted to #"}},
      {"?\?=\n", false, false, {"0 4 1:1 trigraph ?\?= ignored, use -trigraphs to enable"}},
      {"?\?=\n", false, true, {}},
      {"?\?( \n", true, true, {}},
      // The backslash trigraph that continues a line counts in comments too.
      {"x?\?/\ny\n", true, true, {"0 4 1:2 trigraph ?\?/ converted to \\"}},
      {"x?\?/ \ny\n", false, true, {"0 4 1:2 trigraph ?\?/ ignored, use -trigraphs to enable"}},
      {"x?\?/ y\n", false, true, {}},
  };
  for (const Case& c : cases) {
    make();
    r->options.trigraph_replacement = c.replace;
    diagnostics.clear();
    input_buffer* b = open(c.text);
    r->options.warn_trigraph_use = 1;
    ASSERT_TRUE(fetch_next_line(r));
    // The trigraphs here start at offset 0 or 1, so offset 3 is past their notes.
    b->position = b->line_start + 3;
    _cpp_process_line_notes(r, c.in_comment);
    EXPECT_EQ(diagnostics, c.expected) << c.text;
  }
}

// Backslash-newline and trigraph stay as they are and leave no notes, yet the carriage return
// before the newline is still dropped.
TEST_F(BuffersTest, AlreadyPreprocessedTextKeepsItsBackslashes) {
  make();
  open("");
  std::string text = "a\\\nb?\?=\r\n";
  // The 32 extra bytes hold the sentinel and the readable slack that push_input_buffer requires
  // after the text.
  unsigned char* copy = static_cast<unsigned char*>(std::calloc(text.size() + 32, 1));
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\n';
  input_buffer* b = push_input_buffer(r, copy, text.size(), true);
  b->owned_storage = copy;
  b->stop_at_end = 1;
  EXPECT_EQ(lines(), (std::vector<std::string>{"a\\", "b?\?="}));
}

TEST_F(BuffersTest, EndOfNestedBufferPopsBackToTheIncluder) {
  make();
  open("outer\n");
  unsigned char* copy = static_cast<unsigned char*>(std::calloc(48, 1));
  std::memcpy(copy, "inner", 5);
  // "inner" has no newline of its own, so this sentinel is what ends its line.
  copy[5] = '\n';
  push_input_buffer(r, copy, 5, false)->owned_storage = copy;
  EXPECT_EQ(lines(), (std::vector<std::string>{"inner", "outer"}));
  EXPECT_EQ(r->lexer.buffers.top->below, nullptr);
}

TEST_F(BuffersTest, VectorScanAgreesWithScalarScan) {
  std::mt19937 random(12345);
  const char alphabet[] = "ab \\?\r\t";
  // The seed is fixed, so a failing round can be repeated. Starting at each offset of a text
  // covers the different positions within a 16-byte block, including a start on the sentinel
  // itself.
  for (int round = 0; round < 2000; ++round) {
    const size_t length = random() % 70;
    // 16-byte aligned, with the sentinel and the slack after it.
    unsigned char* text = static_cast<unsigned char*>(std::aligned_alloc(16, 112));
    // Clears the slack too, so that the vector form reads defined bytes there. With the longest
    // text, 69 characters, the sentinel's block ends at byte 80 of 112.
    std::memset(text, 0, 112);
    for (size_t i = 0; i < length; ++i) text[i] = alphabet[random() % (sizeof alphabet - 1)];
    text[length] = '\n';
    for (size_t from = 0; from <= length; ++from)
      ASSERT_EQ(scan_line_specials_vector(text + from, text + length),
                scan_line_specials_scalar(text + from, text + length));
    std::free(text);
  }
}

TEST_F(BuffersTest, PoolBlocksAreReusedWithinTheirLimit) {
  make();
  pool_block* small = acquire_pool_block(r, 100);
  EXPECT_EQ(pool_block_size(small), 8000u);
  pool_block* odd = acquire_pool_block(r, 8001);
  // Sizes are rounded up to a multiple of 8, so 8001 becomes 8008.
  EXPECT_EQ(pool_block_size(odd), 8008u);
  pool_block* big = acquire_pool_block(r, 20000);
  release_pool_blocks(r, big);
  // 7000 x 3 / 2 + 8000 = 18500 is below 20000; 8000 gives 20000.
  pool_block* other = acquire_pool_block(r, 7000);
  EXPECT_NE(other, big);
  EXPECT_EQ(acquire_pool_block(r, 8000), big);
  EXPECT_EQ(big->fill, big->start);

  // Growing keeps the bytes written past the fill pointer.
  big->fill = big->end - 3;
  std::memcpy(big->fill, "xyz", 3);
  pool_block* grown = grow_pool_block_chained(r, big, 10);
  EXPECT_EQ(big->chain, grown);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(grown->start), 3), "xyz");
  // Three pending bytes and ten extra make 13, which rounds up to 16.
  EXPECT_GE(pool_block_size(grown), 16u);
  pool_block* reference = other;
  other->fill = other->end - 2;
  std::memcpy(other->fill, "pq", 2);
  grow_pool_block_in_place(r, &reference, 1);
  // Growing in place puts the new block in front of the old one, whereas the chained form above
  // hangs it behind.
  EXPECT_EQ(reference->chain, other);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(reference->start), 2), "pq");
  free_pool_blocks(small);
  free_pool_blocks(odd);
  // Freeing takes the whole chain: this call also releases grown, and the one for reference
  // releases other.
  free_pool_blocks(big);
  free_pool_blocks(reference);

  // Spelling allocations move to a new block when the current one is full.
  unsigned char* a = copy_to_spelling_pool(r, reinterpret_cast<const unsigned char*>("abc"), 3);
  EXPECT_STREQ(reinterpret_cast<char*>(a), "abc");
  pool_block* before = r->lexer.buffers.spelling_block;
  spelling_alloc(r, 9000);
  EXPECT_EQ(r->lexer.buffers.spelling_block->chain, before);
}

}  // namespace
}  // namespace buffers
