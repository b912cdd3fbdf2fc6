// Formatting messages with the printer: conversions, positional arguments,
// quoting, colours, hyperlinks and the client decoder.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "compiler/diagnostics/diagnostic-color.h"
#include "compiler/diagnostics/pretty-print.h"
#include "core/util.h"

namespace pretty_print {
namespace {

// Each test gets a fresh printer. Tests set options on printer_ and the other two fields first and
// then call format, which runs both stages, pp_format and pp_output_formatted_text, and empties
// the printer again.
class Format : public testing::Test {
 protected:
  void SetUp() override { pw_init(&printer_, 0); }
  void TearDown() override { pw_destroy(&printer_); }

  // The message formatted and output, then taken from the printer.
  std::string format(const char* text, ...) {
    // The message holds a pointer to this list, so the list stays open until both stages are done.
    va_list arguments;
    va_start(arguments, text);
    message_text message{text, &arguments, saved_errno_, nullptr, nullptr};
    pp_format(&printer_, &message, lookup_);
    // The lookup goes to both stages because a quote can be complete within one chunk or only once
    // the chunks are joined.
    pp_output_formatted_text(&printer_, lookup_);
    va_end(arguments);
    // Copied before the output is cleared, so that the next call starts with an empty buffer and
    // this result stays intact.
    std::string result = pw_finished_text(&printer_);
    pw_clear_output(&printer_);
    return result;
  }

  pp_writer printer_{};
  // The error number that %m reports.
  int saved_errno_ = 0;
  // Null means that quoted text is not looked up.
  const url_lookup* lookup_ = nullptr;
};

// Colour sequences as the default table gives them.
const std::string Bold = "\033[01m\033[K";
const std::string Stop = "\033[m\033[K";
const std::string Path_Color = "\033[01;36m\033[K";

TEST_F(Format, Conversions) {
  // %Z takes a pointer and a count, and a count of 0 prints nothing between the brackets.
  const int numbers[] = {1, 2, 3};
  // %@ takes a pointer to an event number counted from 0 and prints it counted from 1, so 0 gives
  // (1).
  int event = 0;
  // The messages are formatted while the table is being filled; the loop below just compares. In
  // "%2$.*1$s" the precision comes from the first argument and the text from the second, so 4 and
  // "abcdef" give "abcd", while a precision of -1 sets no limit. Hex from %wx carries a 0x prefix
  // and hex from %x does not. Quoted text keeps valid UTF-8 but turns a tab or a stray 0xff into
  // \x escapes. The unsigned limits assume a 64-bit long.
  const struct {
    std::string actual;
    const char* expected;
  } cases[] = {
      {format("%d%%", 5), "5%"},
      {format("%i and %c", -12, 'x'), "-12 and x"},
      {format("%qs", "x"), "'x'"},
      {format("%<quoted%> %'"), "'quoted' '"},
      {format("%2$s %1$s", "a", "b"), "b a"},
      {format("%1$s-%2$d-%3$qs", "a", 7, "c"), "a-7-'c'"},
      {format("%.*s|%.2s", 3, "abcdef", "abcdef"), "abc|ab"},
      {format("%.*s", -1, "all of it"), "all of it"},
      {format("%2$.*1$s", 4, "abcdef"), "abcd"},
      {format("%.10s", "short"), "short"},
      {format("%lu %llu %zu", ULONG_MAX, ULLONG_MAX, SIZE_MAX),
       "18446744073709551615 18446744073709551615 18446744073709551615"},
      {format("%wu %wd", UINT64_MAX, INT64_MIN), "18446744073709551615 -9223372036854775808"},
      {format("%wx %x %lx %wo %o", uint64_t{255}, 255u, 0xabcdefUL, uint64_t{8}, 8u),
       "0xff ff abcdef 10 10"},
      {format("%ld %lld %td", LONG_MIN, -5LL, ptrdiff_t{-3}), "-9223372036854775808 -5 -3"},
      {format("%u %f", 4000000000u, 1.5), "4000000000 1.500000"},
      {format("[%Z]", numbers, 3), "[1, 2, 3]"},
      {format("[%Z]", numbers, 0), "[]"},
      {format("%@", &event), "(1)"},
      {format("%qc %qc %c", 'a', '\t', 'b'), "'a' '\\x09' b"},
      {format("%qs", "tab\there \xc3\xa9 \xff"), "'tab\\x09here \xc3\xa9 \\xff'"},
      {format("%r%s%R", "error", "plain"), "plain"},
      // Positions that leave a gap: the conversion after it keeps its
      // directive characters.
      {format("%1$s %3$s", "a", "b", "c"), "a s"},
      {format("no conversions"), "no conversions"},
      {format(""), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST_F(Format, SavedErrno) {
  // %m uses the number stored in the message and takes no argument; the current errno is not set
  // here.
  saved_errno_ = ENOENT;
  EXPECT_EQ(format("open: %m"), std::string("open: ") + std::strerror(ENOENT));
}

TEST_F(Format, PointersPrintAsThePlatformDoes) {
  int object = 0;
  char expected[64];
  // The text of %p is left to the C library, so the expected value comes from the same platform.
  std::snprintf(expected, sizeof expected, "%p", static_cast<void*>(&object));
  EXPECT_EQ(format("%p", static_cast<void*>(&object)), expected);
}

TEST_F(Format, ColourSequences) {
  // Has to be set before the table, whose initialisers already format.
  printer_.show_color = true;
  int event = 4;
  // The quote marks stay outside the colour. An unknown colour name writes no start sequence, but
  // %R still writes the stop sequence.
  const struct {
    std::string actual;
    std::string expected;
  } cases[] = {
      {format("%qs", "x"), "'" + Bold + "x" + Stop + "'"},
      {format("%<%s%>", "x"), "'" + Bold + "x" + Stop + "'"},
      {format("%r%s%R.", "error", "red"), "\033[01;31m\033[Kred" + Stop + "."},
      {format("%r%s%R", "no-such-colour", "t"), "t" + Stop},
      {format("at %@", &event), "at " + Path_Color + "(5)" + Stop},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST_F(Format, Hyperlinks) {
  // The table holds inputs instead of finished messages, because the hyperlink format must change
  // before each call.
  const struct {
    int url_format;
    const char* url;
    std::string expected;
  } cases[] = {
      {diagnostic_color::url_st, "http://x/", "\033]8;;http://x/\033\\text\033]8;;\033\\."},
      {diagnostic_color::url_bel, "http://x/", "\033]8;;http://x/\atext\033]8;;\a."},
      {diagnostic_color::url_none, "http://x/", "text."},
      // Without an address neither the start nor the end is written.
      {diagnostic_color::url_st, nullptr, "text."},
      {diagnostic_color::url_bel, nullptr, "text."},
  };
  for (const auto& c : cases) {
    printer_.url_format = c.url_format;
    EXPECT_EQ(format("%{%s%}.", c.url, "text"), c.expected) << c.url_format;
    // A null address makes the start set this flag so that the end stays silent too. The end must
    // clear it, or the next link would lose its closing sequence.
    EXPECT_FALSE(printer_.skipping_null_url);
  }
  // The same through the operations themselves.
  printer_.url_format = diagnostic_color::url_st;
  // A skipped link followed by a real one: the first pair leaves just the "t", and the second
  // writes both of its sequences.
  pp_begin_url(&printer_, nullptr);
  pw_put_text(&printer_, "t");
  pp_finish_url(&printer_);
  pp_begin_url(&printer_, "u");
  pp_finish_url(&printer_);
  EXPECT_EQ(std::string(pw_finished_text(&printer_)), "t\033]8;;u\033\\\033]8;;\033\\");
}

// Knows one quoted text.
class Known_Text : public url_lookup {
 public:
  char* url_for_quoted_text(const char* text, size_t length) const override {
    // Counts the requests, so that a test can tell a failed lookup from one never made. The
    // counter is mutable because the method is const.
    ++calls;
    // The text comes with a length, so it is compared by that length and not up to a terminator.
    if (std::string(text, length) != "-Wall") return nullptr;
    return Util::checked_strdup("http://docs/Wall");
  }
  mutable int calls = 0;
};

TEST_F(Format, QuotedTextBecomesAHyperlinkWithALookup) {
  Known_Text known;
  const std::string linked = "'\033]8;;http://docs/Wall\033\\-Wall\033]8;;\033\\'";
  // Without a lookup, nothing is linked.
  printer_.url_format = diagnostic_color::url_st;
  EXPECT_EQ(format("%<-Wall%>"), "'-Wall'");
  // Set before the table is filled, as the messages in it are formatted right there.
  lookup_ = &known;
  // The link goes inside the quote marks. "-W" and "all" come from different chunks and match only
  // as the joined text "-Wall"; unknown or empty quotes stay plain.
  const struct {
    std::string actual;
    std::string expected;
  } cases[] = {
      {format("see %<-Wall%> now", nullptr), "see " + linked + " now"},
      {format("see %qs now", "-Wall"), "see " + linked + " now"},
      // A quote that spans chunks is linked when the chunks are joined.
      {format("see %<%s%> now", "-Wall"), "see " + linked + " now"},
      {format("%<-W%s%> and %<%s%>", "all", "-Wall"), linked + " and " + linked},
      {format("%<other%> and %qs", "unknown"), "'other' and 'unknown'"},
      {format("%<%>"), "''"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
  // With no hyperlink format the lookup is not asked.
  printer_.url_format = diagnostic_color::url_none;
  known.calls = 0;
  EXPECT_EQ(format("%qs", "-Wall"), "'-Wall'");
  EXPECT_EQ(known.calls, 0);
}

TEST_F(Format, OutputTakesThePrefixAndWraps) {
  pw_set_max_line_length(&printer_, 20);
  pw_replace_prefix(&printer_, Util::checked_strdup("p: "));
  // "p: one two three " takes 17 columns, so "four" would end at 21, past the limit of 20. The
  // space before the break stays, and continuation lines are indented by the three columns of the
  // prefix.
  EXPECT_EQ(format("%s three four five six seven", "one two"),
            "p: one two three \n   four five six \n   seven");
  // The unwrapped forms write neither.
  pw_print_unwrapped(&printer_, "%s three four five six seven", "one two");
  EXPECT_EQ(std::string(pw_finished_text(&printer_)), "one two three four five six seven");
  // The unwrapped call must leave the prefix rule and the line length as they were, since later
  // messages rely on them.
  EXPECT_EQ(printer_.prefix_rule, prefix_once);
  EXPECT_EQ(printer_.max_line_length, 20);
  pw_clear_output(&printer_);
  pw_printf_raw(&printer_, "%d", 42);
  EXPECT_EQ(std::string(pw_finished_text(&printer_)), "p: 42");
}

// A client directive: %D prints its int argument in brackets, and %N
// formats a nested message into the argument.
bool decode(pp_writer* printer, message_text* message, const char* directive, int length_class,
            bool, bool plus, bool, bool*, const char**) {
  // Returns true for a directive it has handled. Arguments are taken through the pointer in the
  // message, so the caller's list moves on and the next conversion reads the right one.
  if (*directive == 'D') {
    char text[32];
    // Prints the argument, a plus if that flag was given, and the length class: 2 with "%+lD"
    // gives [2+1], and 1 with "%D" gives [10].
    std::snprintf(text, sizeof text, "[%d%s%d]", va_arg(*message->arguments, int), plus ? "+" : "",
                  length_class);
    pw_put_text(printer, text);
    return true;
  }
  if (*directive == 'N') {
    const char* inner = va_arg(*message->arguments, const char*);
    // The outer message is still being formatted here, so its chunks are on the stack while the
    // nested call formats and outputs its own.
    EXPECT_NE(printer->buffer->chunk_stack, nullptr);
    pw_printf_raw(printer, "<%qs>", inner);
    return true;
  }
  return false;
}

TEST_F(Format, ClientDecoder) {
  printer_.format_decoder = decode;
  EXPECT_EQ(format("%D %+lD %qD", 1, 2, 3), "[10] [2+1] '[30]'");
  // After the nested message has used "in", %s must still find "c", and the outer text on both
  // sides must survive.
  EXPECT_EQ(format("a %N b %s", "in", "c"), "a <'in'> b c");
  // The quote already written of the outer argument stays before the nested text.
  EXPECT_EQ(format("%qN!", "x"), "'<'x'>'!");
  // Each message takes its own chunks off the stack, so none remain at the end.
  EXPECT_EQ(printer_.buffer->chunk_stack, nullptr);
}

// Each malformed format fails an internal check.
TEST_F(Format, MalformedFormatsFailChecks) {
  int unknown_event = -1;
  // Among them are numbered and unnumbered arguments mixed, positions out of range or used twice,
  // repeated flags, a precision on %d and an unfinished directive.
  const char* const formats[] = {
      "trailing %", "%1$s %s", "%s %2$s",  "%0$s",   "%31$s",  "%1$s %1$s", "%1s",  "%.5d",
      "%.x",        "%qqs",    "%##d",     "%++d",   "%wlu",   "%lllu",     "%zlu", "%tzd",
      "%ww",        "%y",      "%1$.*1$s", "%2$.*s", "%.*1$s", "%q",
  };
  for (const char* text : formats) {
    // Each format dies in a child process, so the printer of this test stays unused and fit for
    // the next one.
    EXPECT_DEATH(format(text, "a", "b"), "internal compiler error: in pp_format, at ") << text;
  }
  EXPECT_DEATH(format("%@", &unknown_event), "in pp_format, at ");
  std::string many;
  for (int i = 0; i < 31; ++i) many += "%d";
  EXPECT_DEATH(format(many.c_str(), 1), "in pp_format, at ");
  // 30 conversions with text after each: one chunk too many.
  std::string chunks;
  // The 30 conversions and 30 commas alternate, which makes 60 pieces of text.
  for (int i = 0; i < 30; ++i) chunks += "%d,";
  EXPECT_DEATH(format(chunks.c_str(), 1), "in pp_format, at ");
  // Output needs a preceding pp_format; here the printer has no chunks to write.
  EXPECT_DEATH(pp_output_formatted_text(&printer_), "in pp_output_formatted_text, at ");
  // Not an accepted hyperlink format. The start and the end of a link each check it on their own,
  // so both are tried.
  printer_.url_format = 3;
  EXPECT_DEATH(format("%{x", "u"), "in pp_begin_url, at ");
  EXPECT_DEATH(format("%}"), "in get_end_url_string, at ");
}

}  // namespace
}  // namespace pretty_print
