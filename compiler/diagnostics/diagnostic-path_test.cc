/*
 * Exercises recorded event paths, the wording of event meanings, diagnostic metadata and the CWE
 * and rule suffixes an engine prints. The Path tests share one printer, which formats event text
 * and receives meanings, so they also check that recording an event leaves nothing behind in it.
 * The Suffixes tests build a private engine and a warning record, then change the metadata and
 * printer settings step by step and read back what each print call added. Later expectations in a
 * test therefore depend on the settings made before them.
 */
#include "compiler/diagnostics/diagnostic-path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "compiler/diagnostics/diagnostic.h"
#include "compiler/diagnostics/intl.h"
#include "core/util.h"

namespace diagnostic_path {
namespace {

// The printer is set up anew for each test, while the cases inside one test share it and have to
// clear it themselves if they print to it.
class Path : public testing::Test {
 protected:
  void SetUp() override { pretty_print::pw_init(&printer_, 0); }
  pretty_print::pp_writer printer_;
};

TEST_F(Path, StartsWithTheMainThreadAndFormatsEvents) {
  recorded_event_path path(&printer_);
  EXPECT_EQ(path.thread_count(), 1);
  EXPECT_STREQ(path.thread_at(0).thread_name(), "main");
  EXPECT_EQ(path.event_count(), 0);
  EXPECT_EQ(path.append_thread("worker"), 1);
  EXPECT_STREQ(path.thread_at(1).thread_name(), "worker");

  // The path takes a function as a plain pointer, so the address of a static object is enough to
  // identify one.
  static const int function = 0;
  EXPECT_EQ(path.append_event(7, &function, 2, "calling %qs with %i", "f", 3), 0);
  EXPECT_EQ(path.append_thread_event(1, 9, nullptr, 0, "%s", "joined"), 1);
  // Event text is formatted when the event is appended, through the same printer that later writes
  // diagnostics. Leftover text here would end up in the next message.
  EXPECT_STREQ(pretty_print::pw_finished_text(&printer_), "");
  const diagnostic_event& first = path.event_at(0);
  EXPECT_EQ(std::string(first.event_text()),
            std::string("calling ") + intl::open_quote + "f" + intl::close_quote + " with 3");
  EXPECT_EQ(first.event_location(), 7u);
  EXPECT_EQ(first.event_function(), &function);
  EXPECT_EQ(first.event_depth(), 2);
  EXPECT_EQ(first.event_thread(), 0u);
  EXPECT_EQ(first.event_logical_location(), nullptr);
  const meaning_record meaning = first.event_meaning();
  // The OR is zero only if the three fields are zero, so one check covers an event without a
  // meaning.
  EXPECT_EQ(meaning.verb | meaning.noun | meaning.property, 0u);
  EXPECT_STREQ(path.event_at(1).event_text(), "joined");
  EXPECT_EQ(path.event_at(1).event_thread(), 1u);
}

TEST_F(Path, Interprocedural) {
  // Two distinct addresses act as two functions, and their values do not matter.
  static const int f = 0, g = 0;
  struct Event {
    const void* function;
    int depth;
  };
  struct Case {
    const char* what;
    std::vector<Event> events;
    int first;  // -1: none in a function
    bool interprocedural;
  } cases[] = {
      {"no events", {}, -1, false},
      {"none in a function", {{nullptr, 0}, {nullptr, 0}}, -1, false},
      {"one function at depth 0", {{&f, 0}, {&f, 0}, {&f, 0}}, 0, false},
      {"a deeper event after", {{&f, 0}, {&f, 1}}, 0, true},
      {"another function", {{&f, 0}, {&g, 0}}, 0, true},
      {"plain events before", {{nullptr, 0}, {nullptr, 0}, {&f, 1}, {&f, 1}}, 2, false},
      {"depth without a function", {{nullptr, 2}, {nullptr, 2}}, 0, false},
  };
  // In "plain events before" the search settles on index 2, and its depth of 1 becomes the
  // baseline, so the equal depth at index 3 does not make the path interprocedural. In "depth
  // without a function" a nonzero depth alone is enough for index 0 to be chosen.
  for (const Case& c : cases) {
    recorded_event_path path(&printer_);
    for (const Event& event : c.events) path.append_event(0, event.function, event.depth, "e");
    // Starting from -1 shows that the output argument keeps its value when no event qualifies.
    int first = -1;
    EXPECT_EQ(first_event_in_function(path, &first), c.first >= 0) << c.what;
    EXPECT_EQ(first, c.first) << c.what;
    EXPECT_EQ(path_is_interprocedural(path), c.interprocedural) << c.what;
  }
}

TEST_F(Path, Meanings) {
  const std::string q = intl::open_quote, e = intl::close_quote;
  struct Case {
    meaning_record meaning;
    std::string text;
  } cases[] = {
      {{0, 0, 0}, "{}"},
      {{0, 0, property_true}, "{property: " + q + "true" + e + "}"},
      {{verb_danger, 0, property_false},
       "{verb: " + q + "danger" + e + ", property: " + q + "false" + e + "}"},
      {{verb_acquire, noun_resource, 0},
       "{verb: " + q + "acquire" + e + ", noun: " + q + "resource" + e + "}"},
  };
  for (const Case& c : cases) {
    // Meanings accumulate in the shared printer, so it is emptied before each case.
    pretty_print::pw_clear_output(&printer_);
    print_event_meaning(c.meaning, &printer_);
    EXPECT_EQ(pretty_print::pw_finished_text(&printer_), c.text);
  }
  EXPECT_STREQ(maybe_get_noun_str(noun_taint), "taint");
  EXPECT_EQ(maybe_get_verb_str(verb_none), nullptr);
  // The pattern stops at the colon because the line number after it may move, and it expects the
  // directories to have been trimmed from the path.
  EXPECT_DEATH(maybe_get_verb_str(9), "in maybe_get_verb_str, at diagnostic-path.cc:");
  EXPECT_DEATH(maybe_get_noun_str(7), "in maybe_get_noun_str, at diagnostic-path.cc:");
  EXPECT_DEATH(maybe_get_property_str(3), "in maybe_get_property_str, at diagnostic-path.cc:");
}

TEST(Metadata, CweAndRules) {
  diagnostic_metadata metadata;
  EXPECT_EQ(diagnostic_metadata_cwe(&metadata), 0);
  EXPECT_EQ(diagnostic_metadata_cwe(nullptr), 0);
  metadata.add_cwe(476);
  EXPECT_EQ(diagnostic_metadata_cwe(&metadata), 476);
  predefined_rule named("MEM30-C", "https://example.org/rule");
  predefined_rule anonymous(nullptr, nullptr);
  metadata.add_rule(&named);
  metadata.add_rule(&anonymous);
  ASSERT_EQ(metadata.get_num_rules(), 2);
  char* description = metadata.get_rule(0).make_description();
  char* url = metadata.get_rule(0).make_url();
  EXPECT_STREQ(description, "MEM30-C");
  EXPECT_STREQ(url, "https://example.org/rule");
  // The description and URL are heap copies that belong to the caller.
  std::free(description);
  std::free(url);
  // A rule built from null strings yields null here, so there is nothing to free.
  EXPECT_EQ(metadata.get_rule(1).make_description(), nullptr);
  EXPECT_EQ(metadata.get_rule(1).make_url(), nullptr);
  char* address = cwe_url(476);
  EXPECT_EQ(std::string(address),
            std::string("https://") + cwe_catalogue_host + "/data/definitions/476.html");
  std::free(address);
}

// The suffixes an engine's printer gets after a message.
class Suffixes : public testing::Test {
 protected:
  void SetUp() override {
    diagnostic::diagnostic_engine_initialize(&engine_, 8);
    record_.kind = diagnostic::kind_warning;
    record_.metadata = &metadata_;
  }
  void TearDown() override { diagnostic::diagnostic_engine_finish(&engine_); }
  // Copies the text before clearing the printer's buffer, because the pointer refers to the
  // printer's own storage. Each call thus returns what was printed since the previous one.
  std::string printed() {
    std::string text = pretty_print::pw_finished_text(engine_.printer);
    pretty_print::pw_clear_output(engine_.printer);
    return text;
  }
  diagnostic::diagnostic_engine engine_;
  diagnostic::diagnostic_record record_;
  diagnostic_metadata metadata_;
};

TEST_F(Suffixes, CweAndRules) {
  print_cwe_suffix(&engine_, &record_);
  EXPECT_EQ(printed(), "");  // no CWE identifier
  metadata_.add_cwe(476);
  print_cwe_suffix(&engine_, &record_);
  EXPECT_EQ(printed(), " [CWE-476]");
  // The color comes from the record's kind, which SetUp made a warning, and it wraps the
  // identifier but not the brackets.
  engine_.printer->show_color = true;
  print_cwe_suffix(&engine_, &record_);
  EXPECT_EQ(printed(), " [\033[01;35m\033[KCWE-476\033[m\033[K]");
  engine_.printer->show_color = false;
  // With this URL format the link's escape sequences end in the bell character, both before and
  // after the visible text.
  engine_.printer->url_format = 2;
  char* url = cwe_url(476);
  print_cwe_suffix(&engine_, &record_);
  EXPECT_EQ(printed(), std::string(" [\033]8;;") + url + "\aCWE-476\033]8;;\a]");
  std::free(url);

  predefined_rule linked("R1", "https://example.org/r1");
  predefined_rule plain("R2", nullptr);
  predefined_rule nameless(nullptr, "https://example.org/none");
  metadata_.add_rule(&linked);
  // This rule has a URL but no description, so it adds nothing to the output, not even empty
  // brackets.
  metadata_.add_rule(&nameless);
  metadata_.add_rule(&plain);
  print_rules_if_any(&engine_, &record_);
  EXPECT_EQ(printed(), " [\033]8;;https://example.org/r1\aR1\033]8;;\a] [R2]");
  engine_.printer->url_format = 0;
  pretty_print::pw_replace_prefix(engine_.printer, Util::checked_strdup("p: "));
  print_rules_suffix(&engine_, &record_);
  EXPECT_EQ(printed(), " [R1] [R2]");
  EXPECT_STREQ(engine_.printer->prefix, "p: ");  // put back after each
  // Without metadata both functions have to return before reading a rule or a CWE number.
  record_.metadata = nullptr;
  print_rules_if_any(&engine_, &record_);
  print_cwe_suffix(&engine_, &record_);
  EXPECT_EQ(printed(), "");
}

}  // namespace
}  // namespace diagnostic_path
