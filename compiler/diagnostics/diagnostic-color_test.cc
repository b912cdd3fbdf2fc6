/*
 * Checks the colour table, its replacement through ZQL_COLORS, and the colour and hyperlink
 * decisions for the modes. The results depend on process-wide state: five environment variables,
 * the colour table and standard error. Environment and Stderr_On change that state for a scope and
 * put it back in their destructors, so a test creates an Environment first, sets the variables it
 * needs, and then calls the functions. Larger sets of cases are tables, with a new Environment for
 * each row.
 */
#include "compiler/diagnostics/diagnostic-color.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace diagnostic_color {
namespace {

// The order is a contract: set() and saved_ match their values to these names by position.
const char* const variables[] = {"ZQL_COLORS", "TERM", "COLORTERM", "ZQL_URLS", "TERM_URLS"};

// Sets the five variables for one case (null: unset) and puts the
// originals and the default colours back afterwards.
class Environment {
 public:
  Environment() {
    for (const char* name : variables) {
      const char* value = getenv(name);
      // Whether the variable was set is kept apart from its value, because an empty ZQL_COLORS
      // turns colour off and an unset one does not. The text is copied, as later setenv calls may
      // overwrite what getenv returned.
      saved_.emplace_back(value != nullptr, value != nullptr ? value : "");
    }
  }
  ~Environment() {
    for (size_t i = 0; i < saved_.size(); ++i)
      put(variables[i], saved_[i].first ? saved_[i].second.c_str() : nullptr);
    // Also releases sequences a test has put on the heap.
    reset_color_table();
  }
  static void put(const char* name, const char* value) {
    if (value == nullptr) {
      unsetenv(name);
    } else {
      setenv(name, value, 1);
    }
  }
  // ZQL_COLORS, TERM, COLORTERM, ZQL_URLS, TERM_URLS.
  void set(const char* colors, const char* term, const char* colorterm, const char* urls,
           const char* term_urls) {
    const char* values[] = {colors, term, colorterm, urls, term_urls};
    for (int i = 0; i < 5; ++i) put(variables[i], values[i]);
  }

 private:
  std::vector<std::pair<bool, std::string>> saved_;
};

// Standard error on a pseudo-terminal (or on /dev/null) while it lives.
class Stderr_On {
 public:
  explicit Stderr_On(bool terminal) {
    saved_ = dup(STDERR_FILENO);
    int target;
    if (terminal) {
      // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
      // process.
      master_ = posix_openpt(O_RDWR | O_NOCTTY);
      EXPECT_GE(master_, 0);
      EXPECT_EQ(grantpt(master_), 0);
      EXPECT_EQ(unlockpt(master_), 0);
      target = open(ptsname(master_), O_RDWR | O_NOCTTY);
    } else {
      target = open("/dev/null", O_WRONLY);
    }
    EXPECT_GE(target, 0);
    // From here standard error holds the target open by itself, so the extra descriptor can go.
    dup2(target, STDERR_FILENO);
    close(target);
  }
  ~Stderr_On() {
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    // The master stays open until standard error is back, so the terminal has both ends while it
    // is in use.
    if (master_ >= 0) close(master_);
  }

 private:
  int saved_ = -1;
  int master_ = -1;
};

// Returns a copy, which outlives a later change of the table.
std::string start(const char* name) { return color_start_sequence(true, name, std::strlen(name)); }

TEST(Colors, DefaultsAndLookup) {
  Environment environment;
  EXPECT_EQ(start("error"), "\033[01;31m\033[K");
  EXPECT_EQ(start("invalid"), "\033[01;31m\033[K");
  EXPECT_EQ(start("diff-hunk"), "\033[36m\033[K");
  EXPECT_EQ(start("err"), "");  // a prefix of a name is no name
  EXPECT_EQ(start("errors"), "");
  EXPECT_STREQ(color_start_sequence(false, "error", 5), "");
  EXPECT_STREQ(color_stop_sequence(true), "\033[m\033[K");
  EXPECT_STREQ(color_stop_sequence(false), "");
  // Counts up to the null name, which shows that the table has color_count entries and then ends.
  int count = 0;
  while (color_table()[count].name != nullptr) ++count;
  EXPECT_EQ(count, color_count);
}

// In "error=31=32:warning=33" the second '=' stops the parsing before error is applied, so neither
// colour changes. In "error:warning=33" the entry without '=' is skipped and warning changes. An
// empty value is valid and gives ESC[m.
TEST(Colors, Overrides) {
  struct Case {
    const char* colors;  // null: unset
    bool shown;
    const char* error;
    const char* warning;
  } cases[] = {
      {nullptr, true, "\033[01;31m\033[K", "\033[01;35m\033[K"},
      {"", false, "\033[01;31m\033[K", "\033[01;35m\033[K"},
      {"error=01;33:warning=35", true, "\033[01;33m\033[K", "\033[35m\033[K"},
      {"error=1x:warning=35", true, "\033[01;31m\033[K", "\033[01;35m\033[K"},
      {"warning=35:error=1x", true, "\033[01;31m\033[K", "\033[35m\033[K"},
      {"=31:error=33", true, "\033[01;31m\033[K", "\033[01;35m\033[K"},
      {"nosuch=31:error=33", true, "\033[33m\033[K", "\033[01;35m\033[K"},
      {"error:warning=33", true, "\033[01;31m\033[K", "\033[33m\033[K"},
      {"error=", true, "\033[m\033[K", "\033[01;35m\033[K"},
      {"error=31=32:warning=33", true, "\033[01;31m\033[K", "\033[01;35m\033[K"},
      {"error=31:error=32", true, "\033[32m\033[K", "\033[01;35m\033[K"},
      {"::error=32:", true, "\033[32m\033[K", "\033[01;35m\033[K"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colors != nullptr ? c.colors : "(unset)");
    // Made anew per row, so the default colours are back before the next text is applied.
    Environment environment;
    environment.set(c.colors, "xterm", nullptr, nullptr, nullptr);
    EXPECT_EQ(colorize_init(color_always), c.shown);
    EXPECT_EQ(start("error"), c.error);
    EXPECT_EQ(start("warning"), c.warning);
    // No row names note, so it shows that the other entries stay untouched.
    EXPECT_EQ(start("note"), "\033[01;36m\033[K");
  }
}

TEST(Colors, RepeatedOverridesReplaceOwnedSequences) {
  Environment environment;
  environment.set("error=31", nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(parse_color_overrides());
  // The second text replaces a sequence already on the heap, the path where the old one is freed.
  environment.set("error=32", nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(parse_color_overrides());
  EXPECT_EQ(start("error"), "\033[32m\033[K");
  EXPECT_TRUE(color_table()[0].sequence_owned);
}

// Colour and hyperlink decisions: mode, whether standard error is a
// terminal, the variables, and the answers.
TEST(Colors, Decisions) {
  struct Case {
    int mode;
    bool terminal;
    const char* term;
    const char* colorterm;
    const char* urls;
    const char* term_urls;
    bool color;
    int url;
  } cases[] = {
      {color_never, true, "xterm-256color", nullptr, "st", nullptr, false, url_none},
      {color_always, false, nullptr, nullptr, nullptr, nullptr, true, url_bel},
      {color_always, false, "dumb", nullptr, "st", nullptr, true, url_st},
      {color_always, false, nullptr, nullptr, nullptr, "st", true, url_st},
      {color_always, false, nullptr, nullptr, "no", "st", true, url_none},
      {color_always, false, nullptr, nullptr, "", nullptr, true, url_none},
      {color_always, false, nullptr, nullptr, "yes", nullptr, true, url_bel},
      {color_always, false, nullptr, "gnome-terminal", nullptr, nullptr, true, url_bel},
      {color_auto, true, nullptr, "truecolor", "st", nullptr, false, url_none},
      {color_auto, true, "dumb", "truecolor", "st", "st", false, url_none},
      {color_auto, false, "xterm-256color", nullptr, "st", nullptr, false, url_none},
      {color_auto, true, "xterm", nullptr, nullptr, nullptr, true, url_none},
      {color_auto, true, "linux", nullptr, nullptr, nullptr, true, url_none},
      {color_auto, true, "xterm-256color", nullptr, nullptr, nullptr, true, url_bel},
      {color_auto, true, "xterm", "truecolor", nullptr, nullptr, true, url_bel},
      {color_auto, true, "xterm", "xfce4-terminal", "st", nullptr, true, url_none},
      {color_auto, true, "xterm-256color", "gnome-terminal", nullptr, nullptr, true, url_none},
      {color_auto, true, "xterm", nullptr, nullptr, "st", true, url_st},
      {color_auto, true, "xterm", nullptr, "no", "st", true, url_none},
      {color_auto, true, "xterm", nullptr, "", nullptr, true, url_none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "mode " << c.mode << " terminal " << c.terminal << " TERM "
                 << (c.term ? c.term : "-") << " COLORTERM " << (c.colorterm ? c.colorterm : "-")
                 << " ZQL_URLS " << (c.urls ? c.urls : "-") << " TERM_URLS "
                 << (c.term_urls ? c.term_urls : "-"));
    Environment environment;
    environment.set(nullptr, c.term, c.colorterm, c.urls, c.term_urls);
    bool color;
    int url;
    {
      // Both questions are asked while standard error is replaced, since the auto mode looks at
      // it; the answers are compared after the block, when it is back.
      Stderr_On stderr_on(c.terminal);
      color = colorize_init(c.mode);
      url = determine_url_format(c.mode);
    }
    EXPECT_EQ(color, c.color);
    EXPECT_EQ(url, c.url);
  }
}

TEST(Colors, EmptyOverrideTurnsAutoColourOff) {
  Environment environment;
  environment.set("", "xterm", nullptr, nullptr, nullptr);
  // With a real terminal and a capable TERM, the false answer can only come from the empty
  // variable.
  Stderr_On stderr_on(true);
  EXPECT_FALSE(colorize_init(color_auto));
}

// The modes run from 0 to 2; 3 and -1 lie just outside and end the process, so a child process
// makes the call.
TEST(ColorsDeath, UnknownModesFailChecks) {
  EXPECT_DEATH(colorize_init(3), "in colorize_init, at diagnostic-color.cc:");
  EXPECT_DEATH(determine_url_format(-1), "in determine_url_format, at diagnostic-color.cc:");
}

}  // namespace
}  // namespace diagnostic_color
