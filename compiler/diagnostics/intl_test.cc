/*
 * Checks the choice of quote marks, the recognition of UTF-8 names, setup from the environment and
 * display widths. The code under test works through process-wide state, the C locale and the quote
 * mark variables, so the fixture saves and restores it around each test.
 */
#include "compiler/diagnostics/intl.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

namespace intl {
namespace {

// The quote marks and the character type of the locale are put back after
// each test.
class Catalogue : public testing::Test {
 protected:
  void SetUp() override {
    // The name is copied into a string because a later setlocale call may overwrite the text
    // returned here.
    ctype_ = std::setlocale(LC_CTYPE, nullptr);
    open_ = open_quote;
    close_ = close_quote;
  }
  void TearDown() override {
    std::setlocale(LC_CTYPE, ctype_.c_str());
    open_quote = open_;
    close_quote = close_;
  }
  std::string ctype_;
  const char* open_;
  const char* close_;
};

// The last two cases translate one mark of the pair, and both marks are then kept as given.
TEST_F(Catalogue, QuoteMarks) {
  struct Case {
    const char* open_translation;
    const char* close_translation;
    bool utf8;
    const char* open;
    const char* close;
  } cases[] = {
      {"`", "'", false, "'", "'"},
      {"`", "'", true, "\u2018", "\u2019"},
      {"\u00ab", "\u00bb", true, "\u00ab", "\u00bb"},
      {"\u201e", "'", true, "\u201e", "'"},
      {"`", "\u00bb", true, "`", "\u00bb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.open_translation) + c.close_translation);
    choose_quote_marks(c.open_translation, c.close_translation, c.utf8);
    EXPECT_STREQ(open_quote, c.open);
    EXPECT_STREQ(close_quote, c.close);
  }
}

TEST_F(Catalogue, Utf8CodesetNames) {
  for (const char* name : {"UTF-8", "utf-8", "UTF8", "Utf-8", "utf8"})
    EXPECT_TRUE(codeset_is_utf8(name)) << name;
  // The comparison covers the whole name, so "utf-8 " with its trailing blank fails.
  for (const char* name : {"ANSI_X3.4-1968", "UTF-16", "utf-8 ", "", "ISO-8859-1"}) {
    EXPECT_FALSE(codeset_is_utf8(name)) << name;
  }
  EXPECT_FALSE(codeset_is_utf8(nullptr));
}

TEST_F(Catalogue, SetUpFromTheEnvironment) {
  struct Case {
    const char* locale;
    bool utf8;
    const char* open;
    const char* close;
  } cases[] = {{"C", false, "'", "'"}, {"C.UTF-8", true, "\u2018", "\u2019"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    // LC_ALL takes precedence over the other locale variables, so the case decides the result
    // whatever the environment holds.
    setenv("LC_ALL", c.locale, 1);
    init_message_catalogue();
    EXPECT_EQ(locale_is_utf8, c.utf8) << locale_charset;
    EXPECT_STREQ(open_quote, c.open);
    EXPECT_STREQ(close_quote, c.close);
  }
  unsetenv("LC_ALL");
  // TearDown puts back just LC_CTYPE, so the message category that setup changed is reset here.
  std::setlocale(LC_MESSAGES, "C");
}

TEST_F(Catalogue, DisplayWidths) {
  // Both the decoding and the character widths follow LC_CTYPE, so the expected numbers hold only
  // in a UTF-8 locale.
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  struct Case {
    const char* text;
    int width;
  } cases[] = {
      {"", 0},         {"abc", 3},     {"\u4e2d", 2},  // one wide East Asian character
      {"a\u4e2db", 4}, {"e\u0301", 1},                 // a combining mark takes no column
      {"\xff", 0},                                     // not UTF-8
      {"a\tb", 0},                                     // a control character has no width
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(text_display_width(c.text), c.width);
    char* blanks = blank_of_text_width(c.text);
    EXPECT_EQ(std::string(blanks), std::string(static_cast<size_t>(c.width), ' '));
    std::free(blanks);
  }
}

}  // namespace
}  // namespace intl
