/*
 * Drives a printer through its buffer functions and compares the exact bytes that result, together
 * with the line length and cut-off that decide where lines break. Most tests use one fixture
 * printer: start() gives it a buffer, text() reads the buffer back, and TearDown destroys it.
 * Stream output is caught in memory by written(). The UTF-8 decoder and the identifier conversion
 * need no printer and are called directly, the latter under locale globals that the test sets and
 * puts back.
 */
#include "compiler/diagnostics/pretty-print.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "compiler/diagnostics/intl.h"
#include "core/util.h"

namespace pretty_print {
namespace {

// Each test must call start() before it touches the printer, since printer_ begins with a null
// buffer. Loops that destroy the printer after each case call start(0) once more at the end, which
// leaves TearDown a live buffer.
class Printer : public testing::Test {
 protected:
  void TearDown() override { pw_destroy(&printer_); }
  // pw_init drops what the printer held without freeing it, so a second start() in one test has to
  // follow pw_destroy.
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
  // The printer owns its prefix, so it is handed a heap copy and not the literal.
  pw_replace_prefix(&printer_, Util::checked_strdup("p: "));
  // The first line holds 3 + 14 = 17 characters, and "four" would make 21, past the cut-off of 20.
  // Continuation lines are indented by the prefix's width of 3, so they break by the same sum.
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
  // With "> " the first line reaches 38 characters, and "eta" would end at 41, past 40. The new
  // line then gets the prefix again instead of an indentation.
  pw_put_text(&printer_, "alpha beta gamma delta epsilon zeta eta theta iota");
  EXPECT_EQ(text(), "> alpha beta gamma delta epsilon zeta \n> eta theta iota");
  pw_clear_output(&printer_);
  printer_.prefix_rule = prefix_never;
  // The printer still holds "> " here; the rule alone keeps it from being written.
  pw_put_text(&printer_, "alpha");
  EXPECT_EQ(text(), "alpha");
}

TEST_F(Printer, LongWordsAreNotSplit) {
  start(10);
  // The 15-letter word exceeds the cut-off of 10 but is written whole on its own line. The blank
  // after "ab" stays because the line still had room, while the blank after the long word turns
  // into the line break.
  pw_put_text(&printer_, "ab abcdefghijklmno cd");
  EXPECT_EQ(text(), "ab \nabcdefghijklmno\ncd");
}

// With a prefix on every line, fewer than 32 columns left beside it raise the cut-off by 32: 80 -
// 49 = 31 gives 112, while 80 - 48 = 32 keeps 80. An absent prefix counts as length 0, so a
// maximum of 20 gives 52. Other rules ignore the prefix length, and 0 stays 0 because it turns
// wrapping off.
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
    // Comes after the rule and the prefix, because the cut-off is computed from both.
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
  // The line is full with five characters, so this lead byte first starts a new line.
  pw_put_char(&printer_, '\xc3');
  pw_put_char(&printer_, '\xa9');  // a continuation byte stays on its line
  EXPECT_EQ(text(), "abcde\n\xc3\xa9");
}

// These are the extremes of the 64-bit types; INT64_MIN has no positive counterpart in int64_t, so
// its digits cannot come from plain negation.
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

// Malformed sequences are escaped byte by byte, while a valid multi-byte sequence passes through
// unchanged. The texts are std::string with an explicit length so that an embedded NUL reaches the
// printer and comes out as \x00.
TEST_F(Printer, Escaping) {
  struct Case {
    std::string text;
    const char* escaped;
  } cases[] = {
      {"a\tb\xc3\xa9", "a\\x09b\xc3\xa9"},
      {"\xff", "\\xff"},
      {"\x7f\x01", "\\x7f\\x01"},
      {"\xc0\x80", "\\xc0\\x80"},           // overlong
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},  // a surrogate
      {"\xe2\x82", "\\xe2\\x82"},           // cut short
      {"\xe2\x82\xac!", "\xe2\x82\xac!"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"", ""},
  };
  for (const Case& c : cases) {
    start(0);
    pw_put_escaped(&printer_, c.text.data(), static_cast<int64_t>(c.text.size()));
    EXPECT_EQ(text(), c.escaped);
    pw_destroy(&printer_);
  }
  start(0);
  pw_put_escaped(&printer_, "x\ny", -1);
  EXPECT_EQ(text(), "x\\x0ay");
}

TEST(Utf8, Decoding) {
  struct Case {
    std::string bytes;
    int length;
    int32_t value;
  } cases[] = {
      {"A", 1, 0x41},
      {"\xc3\xa9", 2, 0xe9},
      {"\xe2\x82\xac", 3, 0x20ac},
      {"\xf0\x9f\x98\x80", 4, 0x1f600},
      {"\xf8\x88\x80\x80\x80", 5, 0x200000},
      {"\xfc\x84\x80\x80\x80\x80", 6, 0x4000000},
      {"\xc0\x80", 0, -1},
      {"\xe0\x80\xaf", 0, -1},
      {"\xed\xa0\x80", 0, -1},
      {"\xe2\x82", 0, -1},
      {"\x80", 0, -1},
      {"\xfe\x80\x80\x80\x80\x80\x80", 0, -1},
      {"\xc3(", 0, -1},
  };
  for (const Case& c : cases) {
    // Starts at a value no case expects, so a decoder that left *OUT untouched on failure would be
    // noticed.
    int32_t value = 7;
    EXPECT_EQ(decode_utf8_char(reinterpret_cast<const unsigned char*>(c.bytes.data()),
                               c.bytes.size(), &value),
              c.length);
    EXPECT_EQ(value, c.value);
  }
  // A length of 0 breaks the precondition and aborts, unlike malformed bytes, which return 0.
  EXPECT_DEATH(decode_utf8_char(reinterpret_cast<const unsigned char*>("x"), 0, nullptr),
               "in decode_utf8_char, at pretty-print.cc:");
}

// The values sit on both sides of the points where the encoding grows by a byte, such as 0x7ff (2
// bytes) and 0x800 (3). The line length counts bytes, not columns, so 0x20ac adds 3.
TEST_F(Printer, CodePointsRoundTrip) {
  for (uint32_t code_point : {0x41u, 0xe9u, 0x7ffu, 0x800u, 0x20acu, 0xffffu, 0x10000u, 0x1f600u,
                              0x1fffffu, 0x200000u, 0x3ffffffu, 0x4000000u, 0x7fffffffu}) {
    start(0);
    pw_put_code_point(&printer_, code_point);
    const std::string bytes = text();
    int32_t value;
    EXPECT_EQ(decode_utf8_char(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                               &value),
              static_cast<int>(bytes.size()))
        << code_point;
    EXPECT_EQ(static_cast<uint32_t>(value), code_point);
    EXPECT_EQ(printer_.buffer->line_length, static_cast<int>(bytes.size()));
    pw_destroy(&printer_);
  }
  start(0);
}

// The text written to the stream by WRITE.
template <typename Write>
std::string written(pp_writer* printer, const char* text, Write write) {
  char* output = nullptr;
  size_t size = 0;
  FILE* stream = open_memstream(&output, &size);
  printer->buffer->stream = stream;
  pw_put_text(printer, text);
  write(printer);
  // open_memstream brings output and size up to date only on a flush or close, so the stream is
  // closed before they are read.
  std::fclose(stream);
  // Keeps the printer from pointing at the closed stream.
  printer->buffer->stream = stderr;
  std::string result(output, size);
  std::free(output);
  return result;
}

TEST_F(Printer, DotLabelsAndHtml) {
  start(0);
  // Binds the flag so that the result takes just a printer, as written() expects of WRITE.
  auto label = [](bool record) {
    return [record](pp_writer* printer) { pp_write_text_as_dot_label_to_stream(printer, record); };
  };
  // A newline becomes \l, then a backslash and the newline itself. Braces, bars and blanks stay as
  // they are outside record labels.
  EXPECT_EQ(written(&printer_, "a\nb \"c\" \\d {x|y} <z>", label(false)),
            "a\\l\\\nb \\\"c\\\" \\\\d {x|y} <z>");
  EXPECT_EQ(written(&printer_, "{x|y} <z>", label(true)), "\\{x\\|y\\}\\ \\<z\\>");
  EXPECT_EQ(printer_.buffer->line_length, 0);
  EXPECT_STREQ(pw_finished_text(&printer_), "");
  // An entity already in the text is not recognised: its ampersand is escaped again, giving
  // &amp;amp;.
  EXPECT_EQ(written(&printer_, "<a href=\"x\">&amp;</a>", pw_write_html_escaped),
            "&lt;a href=&quot;x&quot;&gt;&amp;amp;&lt;/a&gt;");
  // Text that ends in a backslash aborts. The death test runs in a child process, so this text
  // never enters the parent's printer.
  EXPECT_DEATH(written(&printer_, "ends in \\", label(false)),
               "in pp_write_text_as_dot_label_to_stream, at pretty-print.cc:");
}

// Counts its clones and calls; a clone shares the counters.
class CountingPostProcessor : public format_post_processor {
 public:
  // The counter is borrowed and must outlive the processor and its clones, since each destructor
  // writes to it.
  explicit CountingPostProcessor(int* live) : live_(live) { ++*live_; }
  ~CountingPostProcessor() override { --*live_; }
  format_post_processor* clone() const override { return new CountingPostProcessor(live_); }
  void handle(pp_writer*) override {}

 private:
  int* live_;
};

TEST_F(Printer, CopiesTakeSettingsButNotText) {
  int live = 0;
  start(20);
  printer_.prefix_rule = prefix_every_line;
  printer_.show_color = true;
  printer_.url_format = 2;
  printer_.pending_space = 1;
  printer_.indentation = 4;
  printer_.translate_identifiers = false;
  printer_.post_processor = new CountingPostProcessor(&live);
  pw_replace_prefix(&printer_, Util::checked_strdup("prefix: "));
  pw_put_text(&printer_, "kept here");
  pp_writer* copy = printer_.make_copy();
  // The copy has its own buffer and no prefix, so later writes to either printer leave the other's
  // text alone.
  EXPECT_STREQ(pw_finished_text(copy), "");
  EXPECT_EQ(copy->prefix, nullptr);
  EXPECT_EQ(copy->indentation, 0);
  EXPECT_EQ(copy->prefix_rule, prefix_every_line);
  EXPECT_EQ(copy->line_cutoff, 52);  // below 32 columns: 32 more
  EXPECT_EQ(copy->max_line_length, 20);
  EXPECT_TRUE(copy->show_color);
  EXPECT_EQ(copy->url_format, 2);
  EXPECT_EQ(copy->pending_space, 1);
  EXPECT_FALSE(copy->translate_identifiers);
  ASSERT_NE(copy->post_processor, nullptr);
  EXPECT_NE(copy->post_processor, printer_.post_processor);
  EXPECT_EQ(live, 2);
  pw_put_text(copy, "own");
  EXPECT_STREQ(pw_finished_text(copy), "own");
  EXPECT_EQ(text(), "prefix: kept here");
  delete copy;
  EXPECT_EQ(live, 1);
  // Must happen inside the test: the processor's destructor decrements live, which is gone by the
  // time TearDown runs.
  pw_destroy(&printer_);
  EXPECT_EQ(live, 0);
  start(0);
}

// Reading the finished text must not leave its terminating NUL in the middle of what is appended
// later, or "abcd" would read back as "ab".
TEST_F(Printer, TextGrowsPastItsFinishedForm) {
  start(0);
  pw_put_text(&printer_, "ab");
  EXPECT_STREQ(pw_finished_text(&printer_), "ab");
  pw_put_text(&printer_, "cd");
  EXPECT_EQ(text(), "abcd");
  // Text well past one chunk of the store stays whole.
  const std::string big(100000, 'x');
  pw_put_text(&printer_, big.c_str());
  pw_put_u16_number(&printer_, 65535);
  EXPECT_EQ(text(), "abcd" + big + "65535");
  EXPECT_EQ(*pw_last_char_position(&printer_), '5');
  pw_clear_output(&printer_);
  EXPECT_EQ(text(), "");
  // The buffer's chunk store is a second, separate store.
  printer_.buffer->current_store = &printer_.buffer->chunk_store;
  pw_put_text(&printer_, "chunk");
  EXPECT_EQ(text(), "chunk");
  pw_clear_output(&printer_);
  printer_.buffer->current_store = &printer_.buffer->formatted_text;
}

// The result is either the input pointer itself, when nothing changes, or a new text to be
// released. Control characters and invalid bytes become octal per byte, so U+0085 gives two
// escapes, whereas a valid character the charset lacks becomes one \U escape.
TEST(IdentifierConversion, ForTheLocale) {
  const bool was_utf8 = intl::locale_is_utf8;
  const char* was_charset = intl::locale_charset;
  struct Case {
    const char* charset;
    const char* text;
    const char* converted;  // null: the input itself
  } cases[] = {
      {"ANSI_X3.4-1968", "plain_name", nullptr},
      {"ANSI_X3.4-1968", "", nullptr},
      {"ANSI_X3.4-1968", "a\x01z", "a\\001z"},
      {"ANSI_X3.4-1968", "bad\xff", "bad\\377"},
      {"ANSI_X3.4-1968", "c\xc2\x85", "c\\302\\205"},  // U+0085 is a control
      {"UTF-8", "caf\xc3\xa9", nullptr},
      {"ISO-8859-1", "caf\xc3\xa9", "caf\xe9"},
      {"ANSI_X3.4-1968", "caf\xc3\xa9", "caf\\U000000e9"},  // iconv cannot
      {nullptr, "\xe2\x82\xac", "\\U000020ac"},
  };
  for (const Case& c : cases) {
    intl::locale_charset = c.charset;
    // The flag is kept in step with the charset name; a null name counts as not UTF-8 and is never
    // passed to codeset_is_utf8.
    intl::locale_is_utf8 = c.charset != nullptr && intl::codeset_is_utf8(c.charset);
    const char* result = convert_identifier_for_locale(c.text);
    if (c.converted == nullptr) {
      EXPECT_EQ(result, c.text) << c.text;
    } else {
      EXPECT_NE(result, c.text);
      EXPECT_STREQ(result, c.converted) << c.text;
      // Only converted texts are released, through the hook that pairs with their allocation; an
      // unchanged result is the caller's own literal.
      identifier_release(const_cast<char*>(result));
    }
  }
  intl::locale_is_utf8 = was_utf8;
  intl::locale_charset = was_charset;
}

}  // namespace
}  // namespace pretty_print
