#include "compiler/diagnostics/pretty-print.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "core/util.h"

namespace pretty_print {
namespace {

class Printer : public testing::Test {
 protected:
  void TearDown() override { pw_destroy(&printer_); }
  void start(int max_line_length) { pw_init(&printer_, max_line_length); }
  std::string text() { return pw_finished_text(&printer_); }
  pp_writer printer_{};
};

TEST_F(Printer, NoWrappingKeepsLeadingBlanks) {
  start(0);
  pw_put_text(&printer_, "   indented text that is rather long for any line at all, yes");
  EXPECT_EQ(text(), "   indented text that is rather long for any line at all, yes");
  EXPECT_EQ(printer_.buffer->line_length,
            static_cast<int>(std::strlen(pw_finished_text(&printer_))));
  pw_end_line(&printer_);
  EXPECT_EQ(printer_.buffer->line_length, 0);
}

TEST_F(Printer, PrefixOnceThenIndentedContinuations) {
  start(20);
  pw_replace_prefix(&printer_, Util::checked_strdup("p: "));
  pw_put_text(&printer_, "one two three four five six seven eight nine");
  EXPECT_EQ(text(),
            "p: one two three \n"
            "   four five six \n"
            "   seven eight nine");
  pw_end_line_and_flush(&printer_);  // resets the prefix cycle (to stderr)
  EXPECT_FALSE(printer_.prefix_emitted);
  EXPECT_EQ(printer_.indentation, 0);
}

TEST_F(Printer, PrefixOnEveryLineAndNever) {
  start(40);
  printer_.prefix_rule = prefix_every_line;
  pw_replace_prefix(&printer_, Util::checked_strdup("> "));
  pw_put_text(&printer_, "alpha beta gamma delta epsilon zeta eta theta iota");
  EXPECT_EQ(text(), "> alpha beta gamma delta epsilon zeta \n> eta theta iota");
  pw_clear_output(&printer_);
  printer_.prefix_rule = prefix_never;
  pw_put_text(&printer_, "alpha");
  EXPECT_EQ(text(), "alpha");
}

TEST_F(Printer, LongWordsAreNotSplit) {
  start(10);
  pw_put_text(&printer_, "ab abcdefghijklmno cd");
  EXPECT_EQ(text(), "ab \nabcdefghijklmno\ncd");
}

TEST_F(Printer, CutoffLeavesRoomBesideLongPrefixes) {
  struct Case {
    int max;
    int rule;
    size_t prefix_length;
    int cutoff;
  } cases[] = {
      {80, prefix_every_line, 70, 112}, {80, prefix_every_line, 48, 80},
      {80, prefix_every_line, 49, 112}, {80, prefix_once, 70, 80},
      {0, prefix_every_line, 70, 0},    {20, prefix_every_line, 0, 52},
  };
  for (const Case& c : cases) {
    start(0);
    printer_.prefix_rule = c.rule;
    pw_replace_prefix(&printer_, Util::checked_strdup(std::string(c.prefix_length, 'x').c_str()));
    pw_set_max_line_length(&printer_, c.max);
    EXPECT_EQ(printer_.line_cutoff, c.cutoff) << c.max << " " << c.rule << " " << c.prefix_length;
    pw_destroy(&printer_);
  }
  start(0);
}

TEST_F(Printer, BlankAtTheCutoffEndsTheLine) {
  start(5);
  pw_put_text(&printer_, "abcde");
  pw_put_char(&printer_, ' ');
  pw_put_char(&printer_, 'f');
  EXPECT_EQ(text(), "abcde\nf");
  pw_clear_output(&printer_);
  pw_put_text(&printer_, "abcd");
  pw_put_char(&printer_, 'e');
  pw_put_char(&printer_, '\xc3');
  pw_put_char(&printer_, '\xa9');  // a continuation byte stays on its line
  EXPECT_EQ(text(), "abcde\n\xc3\xa9");
}

TEST_F(Printer, Numbers) {
  start(0);
  pw_put_u64_number(&printer_, UINT64_MAX);
  pw_put_char(&printer_, ' ');
  pw_put_u64_number(&printer_, uint64_t{1} << 63);
  pw_put_char(&printer_, ' ');
  pw_put_i64_number(&printer_, INT64_MIN);
  EXPECT_EQ(text(), "18446744073709551615 9223372036854775808 -9223372036854775808");
}

TEST_F(Printer, IndentationAndRoom) {
  start(30);
  pw_put_text(&printer_, "abc");
  EXPECT_EQ(pw_room_on_line(&printer_), 27);
  EXPECT_EQ(*pw_last_char_position(&printer_), 'c');
  pw_end_line_and_indent(&printer_, 2);
  pw_put_text(&printer_, "d");
  EXPECT_EQ(text(), "abc\n  d");
  pw_clear_output(&printer_);
  EXPECT_EQ(pw_last_char_position(&printer_), nullptr);
}

}  // namespace
}  // namespace pretty_print
