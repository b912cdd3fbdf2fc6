// The diagnostic engine: kinds, counting, option control with the pragma
// history, groups, prefixes, include chains, the fix-it notation and the
// engine's set-up and finishing.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "compiler/cpp/line-map_test_support.h"
#include "compiler/diagnostics/diagnostic-path.h"
#include "compiler/diagnostics/diagnostic.h"
#include "compiler/diagnostics/text-art/canvas.h"
#include "compiler/diagnostics/text-art/theme.h"
#include "core/util.h"
#include "tests/support/support.h"
#include "tests/tools/trace_probe_test_support.h"

namespace diagnostic {
namespace {

// Files main.c, a.h included at main.c:10, b.h included at a.h:2, c.h
// included at main.c:12 and the system header sys.h included at
// main.c:14.  Lines 1 to 9 of main.c come before every include.
class Engine : public testing::Test {
 protected:
  void SetUp() override {
    line_map::init_location_maps(&maps_, line_map::builtin_location);
    maps_.default_range_bits = 5;
    input::line_table = &maps_;
    main_ = enter(line_map::LC_ENTER, 0, "main.c", 1, 10);
    a_ = enter(line_map::LC_ENTER, 0, "a.h", 1, 2);
    b_ = enter(line_map::LC_ENTER, 0, "b.h", 1, 6);
    enter(line_map::LC_LEAVE, 0, "a.h", 2, 3);
    main_again_ = enter(line_map::LC_LEAVE, 0, "main.c", 11, 12);
    c_ = enter(line_map::LC_ENTER, 0, "c.h", 1, 2);
    enter(line_map::LC_LEAVE, 0, "main.c", 13, 14);
    // The 1 marks the map as a system header, which DroppedDiagnostics relies on.
    sys_ = enter(line_map::LC_ENTER, 1, "sys.h", 1, 2);
    // Shows up in output, as in "probe: all warnings being treated as errors".
    set_program_name("probe");
    // Room for 10 options, 0 to 9; OptionControl uses 10 and -1 as numbers that must be refused.
    diagnostic_engine_initialize(global_engine, 10);
    engine_ = global_engine;
    stream_ = std::tmpfile();
    // The printer writes to a temporary file, so output() can read the text back.
    engine_->printer->buffer->stream = stream_;
    engine_->show_column = true;
  }
  void TearDown() override {
    // A test may have finished the engine already, so it is asked first.
    if (engine_initialized(engine_)) diagnostic_engine_finish(engine_);
    set_program_name(nullptr);
    // Closed after the engine is finished, because finishing may still write to it.
    std::fclose(stream_);
    input::line_table = nullptr;
    line_map::release_test_maps(&maps_);
  }

  // The index of a new map for FILE from line FIRST, its lines started up
  // to LAST.
  size_t enter(line_map::map_reason reason, unsigned system, const char* file, uint32_t first,
               uint32_t last) {
    line_map::add_ordinary_map(&maps_, reason, system, file, first);
    line_map::start_line(&maps_, last, 80);
    return maps_.ordinary.used - 1;
  }
  location_t at(size_t map, uint32_t line, uint32_t column) {
    return line_map::location_for_line_and_column(&maps_, &maps_.ordinary.maps[map], line, column);
  }

  // The whole of STREAM.
  static std::string contents(FILE* stream) {
    std::fflush(stream);
    std::string text;
    std::rewind(stream);
    char block[4096];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, stream)) > 0) text.append(block, n);
    return text;
  }
  // What the engine's printer wrote since the last call.
  std::string output() {
    std::string text = contents(stream_);
    std::fclose(stream_);
    // A new file replaces the one read, so the next call sees only later text. The printer has to
    // be pointed at it, as the old stream is closed.
    stream_ = std::tmpfile();
    if (engine_initialized(engine_)) engine_->printer->buffer->stream = stream_;
    return text;
  }
  // Finishes the engine, keeping what its printer writes meanwhile.
  std::string finish() {
    // Unlike output(), this leaves stream_ in place for TearDown to close.
    diagnostic_engine_finish(engine_);
    return contents(stream_);
  }

  line_map::location_maps maps_;
  size_t main_;
  size_t a_;
  size_t b_;
  size_t main_again_;
  size_t c_;
  size_t sys_;
  diagnostic_engine* engine_ = nullptr;
  FILE* stream_ = nullptr;
};

// Three calls add to the errors: error_at_loc, permerror_loc and error_n_loc. With the default
// settings pedwarn_loc counts as a warning, and sorry has a count of its own. The _n_ forms choose
// their text by the number: 2 takes the plural, 1 the singular.
TEST_F(Engine, KindsAndCounting) {
  error_at_loc(at(main_, 1, 2), "e %d", 1);
  warning_at_loc(at(main_, 2, 3), 0, "w");
  inform_loc(at(main_, 2, 4), "n");
  sorry_at_loc(at(main_, 9, 1), "s");
  pedwarn_loc(at(main_, 1, 1), 0, "p");
  permerror_loc(at(main_, 1, 1), "q");
  inform_n_loc(at(main_, 1, 1), 2, "one thing", "%lu things", 2UL);
  error_n_loc(at(main_, 1, 1), 1, "one error", "%lu errors", 1UL);
  EXPECT_EQ(output(),
            "main.c:1:2: error: e 1\n"
            "main.c:2:3: warning: w\n"
            "main.c:2:4: note: n\n"
            "main.c:9:1: sorry, unimplemented: s\n"
            "main.c:1:1: warning: p\n"
            "main.c:1:1: error: q\n"
            "main.c:1:1: note: 2 things\n"
            "main.c:1:1: error: one error\n");
  EXPECT_EQ(engine_->kind_counts[kind_error], 3);
  EXPECT_EQ(engine_->kind_counts[kind_warning], 2);
  EXPECT_EQ(engine_->kind_counts[kind_note], 2);
  EXPECT_EQ(engine_->kind_counts[kind_sorry], 1);
  EXPECT_TRUE(errors_were_reported(engine_));
  // Nothing is printed when the engine finishes without warnings made
  // errors.
  EXPECT_EQ(finish(), "");
}

// The two settings turn the defaults round: pedwarn_loc now gives an error and permerror_loc a
// warning, and the counts follow the kind shown.
TEST_F(Engine, PedanticAndPermissiveSettings) {
  engine_->pedantic_errors = true;
  engine_->permissive = true;
  engine_->permissive_option = 7;
  EXPECT_TRUE(pedwarn_loc(at(main_, 1, 1), 0, "p"));
  EXPECT_TRUE(permerror_loc(at(main_, 1, 2), "q"));
  EXPECT_EQ(output(), "main.c:1:1: error: p\nmain.c:1:2: warning: q\n");
  EXPECT_EQ(engine_->kind_counts[kind_error], 1);
  EXPECT_EQ(engine_->kind_counts[kind_warning], 1);
  EXPECT_FALSE(errors_were_reported(engine_) && engine_->kind_counts[kind_werror] > 0);
}

TEST_F(Engine, WarningsAsErrorsAreCountedApart) {
  engine_->warning_as_error_requested = true;
  warning_at_loc(at(main_, 1, 1), 0, "w");
  EXPECT_EQ(output(), "main.c:1:1: error: w\n");
  // Shown as an error but counted under kind_werror; finish() then adds its closing line about
  // warnings.
  EXPECT_EQ(engine_->kind_counts[kind_werror], 1);
  EXPECT_EQ(engine_->kind_counts[kind_error], 0);
  EXPECT_EQ(finish(), "probe: all warnings being treated as errors\n");
}

TEST_F(Engine, SomeWarningsAsErrorsThroughAnOptionKind) {
  // Only option 3 is made an error and no general request is set, so the closing line says "some"
  // and not "all".
  classify_option(&engine_->classifier, engine_, 3, kind_error, 0);
  EXPECT_TRUE(warning_at_loc(at(main_, 1, 1), 3, "w"));
  EXPECT_TRUE(warning_at_loc(at(main_, 1, 2), 4, "v"));
  EXPECT_EQ(output(), "main.c:1:1: error: w\nmain.c:1:2: warning: v\n");
  EXPECT_EQ(finish(), "probe: some warnings being treated as errors\n");
}

TEST_F(Engine, DroppedDiagnostics) {
  const location_t in_system = at(sys_, 1, 1);
  // The dropped warning prints nothing, not even the include chain; that comes with the error
  // after it.
  EXPECT_FALSE(warning_at_loc(in_system, 0, "dropped"));
  error_at_loc(in_system, "kept");
  engine_->warn_system_headers = true;
  EXPECT_TRUE(warning_at_loc(in_system, 0, "shown"));
  engine_->inhibit_notes = true;
  inform_loc(at(main_, 1, 1), "no note");
  engine_->inhibit_warnings = true;
  EXPECT_FALSE(warning_at_loc(at(main_, 1, 1), 0, "no warning"));
  EXPECT_FALSE(warning_would_be_reported(engine_, at(main_, 1, 1), 0));
  EXPECT_EQ(
      output(),
      "In file included from main.c:14:\nsys.h:1:1: error: kept\nsys.h:1:1: warning: shown\n");
  EXPECT_EQ(engine_->kind_counts[kind_warning], 1);
}

// An odd option counts as enabled: 5 % 2 is 1, 4 % 2 is 0.
int only_odd_options(int option, unsigned, void*) { return option % 2; }

// classify_option answers with the kind the option had before, 0 when none was set. Location 0
// makes a change hold everywhere instead of from a place on.
TEST_F(Engine, OptionControl) {
  // An option ignored everywhere.
  EXPECT_EQ(classify_option(&engine_->classifier, engine_, 2, kind_ignored, 0), 0);
  EXPECT_FALSE(warning_at_loc(at(main_, 1, 1), 2, "ignored"));
  EXPECT_TRUE(warning_would_be_reported(engine_, at(main_, 1, 1), 3));
  EXPECT_FALSE(warning_would_be_reported(engine_, at(main_, 1, 1), 2));
  // An error ignores its option; an option the callback disables is
  // refused.
  engine_->option_enabled_callback = only_odd_options;
  EXPECT_FALSE(warning_at_loc(at(main_, 1, 1), 4, "disabled"));
  EXPECT_TRUE(warning_at_loc(at(main_, 1, 1), 5, "enabled"));
  // Bad requests change nothing.
  EXPECT_EQ(classify_option(&engine_->classifier, engine_, 10, kind_error, 0), 0);
  EXPECT_EQ(classify_option(&engine_->classifier, engine_, -1, kind_error, 0), 0);
  EXPECT_EQ(classify_option(&engine_->classifier, engine_, 3, 15, 0), 0);
  EXPECT_EQ(classify_option(&engine_->classifier, engine_, 2, kind_warning, 0), kind_ignored);
  EXPECT_EQ(output(), "main.c:1:1: warning: enabled\n");
}

TEST_F(Engine, ThePragmaHistory) {
  option_classifier* c = &engine_->classifier;
  // From main.c:2 on, option 3 is ignored.
  EXPECT_EQ(classify_option(c, engine_, 3, kind_ignored, at(main_, 2, 1)), kind_recorded);
  EXPECT_TRUE(warning_at_loc(at(main_, 1, 5), 3, "before"));
  EXPECT_FALSE(warning_at_loc(at(main_, 2, 5), 3, "after"));
  EXPECT_TRUE(warning_at_loc(at(main_, 2, 5), 4, "other option"));
  // A push, a change, a push, another change, two pops: each pop gives
  // back the state of its push.
  push_option_state(c);
  EXPECT_EQ(classify_option(c, engine_, 3, kind_error, at(main_, 5, 1)), kind_ignored);
  push_option_state(c);
  EXPECT_EQ(classify_option(c, engine_, 3, kind_warning, at(main_, 5, 5)), kind_error);
  EXPECT_TRUE(warning_at_loc(at(main_, 5, 2), 3, "made an error"));
  EXPECT_TRUE(warning_at_loc(at(main_, 5, 6), 3, "a warning again"));
  // This pop brings back the error set at 5:1, the next one the ignoring from 2:1.
  pop_option_state(c, at(main_, 5, 10));
  EXPECT_TRUE(warning_at_loc(at(main_, 5, 11), 3, "an error again"));
  pop_option_state(c, at(main_, 5, 20));
  EXPECT_FALSE(warning_at_loc(at(main_, 5, 21), 3, "ignored again"));
  // A pop without a push goes back to the very start.
  pop_option_state(c, at(main_, 5, 30));
  EXPECT_TRUE(warning_at_loc(at(main_, 5, 31), 3, "as at the start"));
  // The kinds recorded before still apply to what comes before them.
  EXPECT_TRUE(warning_at_loc(at(main_, 1, 6), 3, "before again"));
  EXPECT_EQ(output(),
            "main.c:1:5: warning: before\n"
            "main.c:2:5: warning: other option\n"
            "main.c:5:2: error: made an error\n"
            "main.c:5:6: warning: a warning again\n"
            "main.c:5:11: error: an error again\n"
            "main.c:5:31: warning: as at the start\n"
            "main.c:1:6: warning: before again\n");
  // An entry for every option: option 0.
  classify_option(c, engine_, 0, kind_ignored, at(main_, 6, 1));
  // Seven entries: the changes at 2:1, 5:1, 5:5 and 6:1 and the three pops; the pushes add none.
  EXPECT_EQ(c->history_length, 7);
  // Option 5 was never named; the entry for option 0 covers it from 6:1 on.
  EXPECT_FALSE(warning_at_loc(at(main_, 7, 1), 5, "every option"));
}

// A text sink that counts its group calls.
class counting_sink : public text_sink {
 public:
  explicit counting_sink(diagnostic_engine* engine) : text_sink(engine) {}
  // Counting shows when the engine calls its sink, which the printed text would not tell.
  void on_open_group() override { ++opened; }
  void on_close_group() override { ++closed; }
  int opened = 0;
  int closed = 0;
};

TEST_F(Engine, Groups) {
  auto* sink = new counting_sink(engine_);
  set_output_sink(engine_, sink);
  open_diagnostic_group(engine_);
  error_at_loc(at(main_, 1, 1), "e");
  inform_loc(at(main_, 1, 2), "n");
  // The sink hears of a group at its first diagnostic, not at open_diagnostic_group: two reports
  // give one opening, and the empty group below gives none.
  EXPECT_EQ(sink->opened, 1);
  EXPECT_EQ(sink->closed, 0);
  close_diagnostic_group(engine_);
  EXPECT_EQ(sink->opened, 1);
  EXPECT_EQ(sink->closed, 1);
  // Each report outside an explicit group is a group of its own; an empty
  // group closes nothing.
  warning_at_loc(at(main_, 2, 1), 0, "w");
  open_diagnostic_group(engine_);
  close_diagnostic_group(engine_);
  EXPECT_EQ(sink->opened, 2);
  EXPECT_EQ(sink->closed, 2);
  EXPECT_EQ(engine_->group_depth, 0);
}

// The chain goes before the first report in an included file. The one for b.h passes through a.h,
// and the reports in a.h and again in b.h print none. main.c has no chain because nothing includes
// it.
TEST_F(Engine, IncludeChainsAreDescribedOnce) {
  error_at_loc(at(b_, 5, 3), "in b");
  error_at_loc(at(b_, 4, 1), "in b again");
  error_at_loc(at(a_, 1, 1), "in a");
  error_at_loc(at(b_, 3, 1), "in b after a");
  error_at_loc(at(main_again_, 11, 1), "in main");
  error_at_loc(at(c_, 1, 1), "in c");
  error_at_loc(at(c_, 1, 2), "in c again");
  EXPECT_EQ(output(),
            "In file included from a.h:2,\n"
            "                 from main.c:10:\n"
            "b.h:5:3: error: in b\n"
            "b.h:4:1: error: in b again\n"
            "a.h:1:1: error: in a\n"
            "b.h:3:1: error: in b after a\n"
            "main.c:11:1: error: in main\n"
            "In file included from main.c:12:\n"
            "c.h:1:1: error: in c\n"
            "c.h:1:2: error: in c again\n");
}

TEST_F(Engine, ModulesAreAlwaysDescribed) {
  const location_t in_module = line_map::add_module_map(&maps_, at(main_, 8, 3), "M");
  error_at_loc(in_module, "in M");
  // The report in main.c between the two shows that the import line is printed again, unlike an
  // include chain.
  error_at_loc(at(main_, 1, 1), "in main");
  error_at_loc(in_module, "in M again");
  EXPECT_EQ(output(),
            "In module imported at main.c:8:3:\nM: error: in M\n"
            "main.c:1:1: error: in main\n"
            "In module imported at main.c:8:3:\nM: error: in M again\n");
}

TEST_F(Engine, IncludeChainsInColour) {
  engine_->printer->show_color = true;
  error_at_loc(at(c_, 1, 1), "e");
  const std::string bold = "\033[01m\033[K";
  const std::string stop = "\033[m\033[K";
  // The colon after main.c:12 stands outside the bold part, the one after c.h:1:1 inside it.
  EXPECT_EQ(output(), "In file included from " + bold + "main.c:12" + stop + ":\n" + bold +
                          "c.h:1:1:" + stop + " \033[01;31m\033[Kerror: " + stop + "e\n");
}

// The place 2:4 prints column 4 with origin 1 and column 3 with origin 0. Column 0 means no
// column, so only the line appears, and an unknown location is shown by the program's name.
TEST_F(Engine, LocationTexts) {
  const location_t in_main = at(main_, 2, 4);
  const struct {
    bool show_column;
    int unit;
    int origin;
    location_t location;
    const char* expected;
  } cases[] = {
      {true, 0, 1, line_map::builtin_location, "<built-in>: error: e\n"},
      {true, 0, 1, line_map::unknown_location, "probe: error: e\n"},
      {false, 0, 1, in_main, "main.c:2: error: e\n"},
      {true, 1, 0, in_main, "main.c:2:3: error: e\n"},
      {true, 0, 0, in_main, "main.c:2:3: error: e\n"},
      {true, 0, 1, in_main, "main.c:2:4: error: e\n"},
      {true, 1, 1, at(main_, 2, 0), "main.c:2: error: e\n"},
  };
  for (const auto& c : cases) {
    engine_->show_column = c.show_column;
    engine_->column_unit = c.unit;
    engine_->column_origin = c.origin;
    error_at_loc(c.location, "e");
    EXPECT_EQ(output(), c.expected);
  }
  // The prefix of a record, and a located label.
  multi_range_location where(&maps_, at(main_, 1, 7));
  diagnostic_record record;
  diagnostic_set_info(&record, "x", nullptr, &where, kind_warning);
  // The last row left the unit at 1, so both settings are put back before the prefix is built.
  engine_->column_unit = 0;
  engine_->column_origin = 1;
  char* prefix = diagnostic_build_prefix(engine_, &record);
  EXPECT_STREQ(prefix, "main.c:1:7: warning: ");
  std::free(prefix);
  char* label = locus_label(engine_->printer, "here");
  EXPECT_STREQ(label, "here: ");
  std::free(label);
}

TEST_F(Engine, VerbatimTextAndNotesAtOnce) {
  report_verbatim("as %s is", "it");
  append_note_now(engine_, at(main_, 1, 1), "at once %d", 3);
  error_at_loc(at(main_, 2, 1), "e");
  EXPECT_EQ(output(), "as it is\nmain.c:1:1: note: at once 3\nmain.c:2:1: error: e\n");
  // append_note_now prints the note without counting it, though it still obeys inhibit_notes
  // below.
  EXPECT_EQ(engine_->kind_counts[kind_note], 0);
  engine_->inhibit_notes = true;
  append_note_now(engine_, at(main_, 1, 1), "never");
  EXPECT_EQ(output(), "");
}

TEST_F(Engine, OptionSuffixes) {
  engine_->show_option_requested = true;
  engine_->option_name_callback = [](diagnostic_engine*, int option, int, int) -> char* {
    // Null means the warning gets no suffix, as option 4 shows.
    return option == 3 ? Util::checked_strdup("-Wthree") : nullptr;
  };
  warning_at_loc(at(main_, 1, 1), 3, "w");
  warning_at_loc(at(main_, 1, 1), 4, "v");
  // Format 1 ends both link sequences with ESC \, and the name -Wthree stands between the opening
  // and the closing one.
  engine_->printer->url_format = 1;
  engine_->option_url_callback = [](diagnostic_engine*, int, unsigned) -> char* {
    return Util::checked_strdup("http://o/");
  };
  warning_at_loc(at(main_, 1, 1), 3, "u");
  EXPECT_EQ(output(),
            "main.c:1:1: warning: w [-Wthree]\n"
            "main.c:1:1: warning: v\n"
            "main.c:1:1: warning: u [\033]8;;http://o/\033\\-Wthree\033]8;;\033\\]\n");
}

TEST_F(Engine, DiagramsAreIndentedUnderTheirDiagnostic) {
  text_art::art_style_registry registry;
  text_art::art_canvas canvas;
  // The canvas is 3 cells wide and 2 high. Its rows are printed two blanks in, so '-' in column 2
  // has four blanks before it, and the blank cells to the right of '+' are not printed.
  text_art::init_art_canvas(canvas, {3, 2}, registry);
  text_art::paint_cell(canvas, {0, 0}, text_art::styled_unichar('+'));
  text_art::paint_cell(canvas, {2, 1}, text_art::styled_unichar('-'));
  const diagnostic_diagram diagram{&canvas, "a box"};
  error_at_loc(at(main_, 1, 1), "e");
  emit_diagram(engine_, diagram);
  EXPECT_EQ(output(), "main.c:1:1: error: e\n\n  +\n    -\n\n");
  // Without a theme nothing is drawn.
  set_text_art_charset(engine_, 0);
  emit_diagram(engine_, diagram);
  EXPECT_EQ(output(), "");
}

TEST_F(Engine, ClientCallbacksOfAReport) {
  // Static, so the lambdas can use it without a capture; the assignment below resets it when the
  // test is repeated in one process.
  static int callbacks;
  callbacks = 0;
  engine_->set_locations_callback = [](diagnostic_engine*, diagnostic_record* record) {
    ++callbacks;
    record->in_system_header = true;
  };
  // The callback's answer counts: the warning is taken as in a system
  // header.
  EXPECT_FALSE(warning_at_loc(at(main_, 1, 1), 3, "w"));
  EXPECT_EQ(callbacks, 1);
  // Removed again, or the reports below would be marked as in a system header too.
  engine_->set_locations_callback = nullptr;
  // Runs only for a record that carries a path: the count stays 1 for the first error and becomes
  // 2 for the second.
  engine_->print_path_callback = [](diagnostic_engine*, const event_path*) { ++callbacks; };
  multi_range_location where(&maps_, at(main_, 2, 1));
  error_at(&where, "no path");
  EXPECT_EQ(callbacks, 1);
  diagnostic_path::recorded_event_path path(engine_->printer);
  where.path = &path;
  error_at(&where, "a path");
  EXPECT_EQ(callbacks, 2);
  EXPECT_EQ(output(), "main.c:2:1: error: no path\nmain.c:2:1: error: a path\n");
  // An internal error runs its hook once, and the engine's callback before
  // it is counted.
  engine_->internal_error_hook = [](diagnostic_engine*, int kind) {
    // Written to standard error, as that is what EXPECT_EXIT matches; the engine's printer writes
    // to stream_.
    std::fprintf(stderr, "hook %d\n", kind);
  };
  engine_->internal_error_callback = [](diagnostic_engine*, const char* format, va_list*) {
    std::fprintf(stderr, "callback %s\n", format);
  };
  // Two errors were reported above; the count is cleared so that the internal error meets an
  // engine without errors.
  engine_->kind_counts[kind_error] = 0;
  EXPECT_EXIT(internal_error_no_backtrace("ice %d", 1), testing::ExitedWithCode(4),
              "^callback ice %d\nhook 14\nPlease submit");
}

TEST_F(Engine, FinishingLeavesNothingBehind) {
  // Makes the workspace exist, so the null check after finishing has something to show.
  create_edit_context(engine_);
  EXPECT_NE(engine_->edit_workspace, nullptr);
  EXPECT_NE(engine_->text_art_theme, nullptr);
  finish();
  EXPECT_FALSE(engine_initialized(engine_));
  EXPECT_EQ(engine_->printer, nullptr);
  EXPECT_EQ(engine_->file_cache, nullptr);
  EXPECT_EQ(engine_->sink, nullptr);
  EXPECT_EQ(engine_->text_art_theme, nullptr);
  EXPECT_EQ(engine_->edit_workspace, nullptr);
  EXPECT_EQ(engine_->reported_includes, nullptr);
}

TEST_F(Engine, InternalErrorsEndTheProcess) {
  // The backtrace, then the notices.  Its last frame is the test's, with
  // its file and line; a build without debugging information names the
  // test's frame and those after it from the symbol table, with none.
  const std::string last_frames =
      trace_probe_tests::Has_Debug_Info("/proc/self/exe")
          ? "\t[^\n]*diagnostic-engine_test.cc:[0-9]+\n"
          : "Engine_InternalErrorsEndTheProcess_Test::TestBody\\(\\)\n\t\\?\\?\\?:0\n"
            "(0x[0-9a-f]+ [^\n]+\n\t\\?\\?\\?:0\n)*";
  // The statement runs in a child process, so the engine here survives for the checks that follow.
  // Exit status 4 marks an internal error, 1 a fatal one.
  EXPECT_EXIT(ICE_FAIL("get_idx"), testing::ExitedWithCode(4),
              last_frames +
                  "Please submit a full bug report, with "
                  "preprocessed source \\(by using "
                  "-freport-bug\\)\\.\nPlease include the complete backtrace with any bug "
                  "report\\.\nSee <[^>]+> for instructions\\.\n$");
  // The '^' before the notice shows that no backtrace comes first, and the sentence asking for the
  // backtrace is gone too.
  EXPECT_EXIT(internal_error_no_backtrace("no trace"), testing::ExitedWithCode(4),
              "^Please submit a full bug report, with preprocessed source \\(by using "
              "-freport-bug\\)\\.\nSee <[^>]+> for instructions\\.\n$");
  // With report_bug set the notice no longer suggests -freport-bug.
  engine_->report_bug = true;
  EXPECT_EXIT(internal_error("trace"), testing::ExitedWithCode(4),
              "\nPlease submit a full bug report, with preprocessed source\\.\n");
  EXPECT_EXIT(fatal_error(at(main_, 1, 1), "f"), testing::ExitedWithCode(1),
              "^compilation terminated\\.\n$");
  // Set last, because from here an error ends the process; the empty pattern accepts any output.
  engine_->abort_on_error = true;
  EXPECT_DEATH(error_at_loc(at(main_, 1, 1), "e"), "");
}

// LANG "C" gives a theme without Unicode and emoji; unset, empty and C.UTF-8 give both. The names
// fixits-v1 and fixits-v2 set the extra output to 1 and 2, and the unknown fixits-v3 sets 0 like
// an unset variable.
TEST(EngineSetUp, TheEnvironmentChoosesThemesAndExtraOutput) {
  const char* saved_lang = std::getenv("LANG");
  // Copied, since setenv may overwrite the text getenv pointed to.
  const std::string lang = saved_lang != nullptr ? saved_lang : "";
  const struct {
    const char* lang;
    const char* extra;
    bool unicode;
    bool emoji;
    int extra_output;
  } cases[] = {
      {"C", "fixits-v1", false, false, 1},
      {nullptr, "fixits-v2", true, true, 2},
      {"C.UTF-8", "fixits-v3", true, true, 0},
      {"", nullptr, true, true, 0},
  };
  for (const auto& c : cases) {
    if (c.lang != nullptr) {
      setenv("LANG", c.lang, 1);
    } else {
      unsetenv("LANG");
    }
    if (c.extra != nullptr) {
      setenv("ZQL_EXTRA_DIAGNOSTIC_OUTPUT", c.extra, 1);
    } else {
      unsetenv("ZQL_EXTRA_DIAGNOSTIC_OUTPUT");
    }
    // A local engine, made after the variables are set because its set-up reads them.
    diagnostic_engine engine;
    diagnostic_engine_initialize(&engine, 1);
    ASSERT_NE(engine.text_art_theme, nullptr);
    EXPECT_EQ(engine.text_art_theme->uses_unicode(), c.unicode) << c.lang;
    EXPECT_EQ(engine.text_art_theme->uses_emoji(), c.emoji) << c.lang;
    EXPECT_EQ(engine.extra_output, c.extra_output) << c.extra;
    EXPECT_EQ(engine.column_origin, 1);
    EXPECT_EQ(engine.tab_stop, 8);
    set_text_art_charset(&engine, 0);
    EXPECT_EQ(engine.text_art_theme, nullptr);
    diagnostic_engine_finish(&engine);
  }
  unsetenv("ZQL_EXTRA_DIAGNOSTIC_OUTPUT");
  if (saved_lang != nullptr) {
    setenv("LANG", lang.c_str(), 1);
  } else {
    unsetenv("LANG");
  }
}

TEST(EngineSetUp, TheProgramNameIsNeverNull) {
  set_program_name(nullptr);
  // Null does not leave the name empty but falls back to the one glibc derives from argv[0].
  EXPECT_STREQ(program_name(), program_invocation_short_name);
  set_program_name("tool");
  EXPECT_STREQ(program_name(), "tool");
  set_program_name(nullptr);
}

TEST(EngineSetUp, TerminalWidthFromColumns) {
  setenv("COLUMNS", "132", 1);
  EXPECT_EQ(terminal_width(), 132);
  setenv("COLUMNS", "0", 1);
  // The value depends on where the test runs, so it is only required to be positive. "12x" has to
  // give the same one: a number with trailing text is refused as a whole.
  const int fallback = terminal_width();
  EXPECT_GT(fallback, 0);
  setenv("COLUMNS", "12x", 1);
  EXPECT_EQ(terminal_width(), fallback);
  unsetenv("COLUMNS");
}

// The bytes 0x01 and 0xff become three octal digits, \001 and \377, while tab and line feed have
// short escapes.
TEST(FixitNotation, EscapedStrings) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"plain", "\"plain\""},
      {"tab\there", "\"tab\\there\""},
      {"line\n", "\"line\\n\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"back\\slash", "\"back\\\\slash\""},
      {"\x01\xff", "\"\\001\\377\""},
      {"", "\"\""},
  };
  for (const auto& c : cases) {
    pp_writer printer;
    pretty_print::pw_init(&printer, 0);
    print_escaped_string(&printer, c.text);
    EXPECT_STREQ(pretty_print::pw_finished_text(&printer), c.expected) << c.text;
    pretty_print::pw_destroy(&printer);
  }
}

// Zero has one digit. The rows sit on both sides of a step, 9 and 10, 999 and 1000, and a negative
// number ends the process.
TEST(FixitNotation, NumDigits) {
  const int cases[][2] = {{0, 1}, {9, 1}, {10, 2}, {999, 3}, {1000, 4}, {INT_MAX, 10}};
  for (const auto& c : cases) EXPECT_EQ(num_digits(c[0]), c[1]) << c[0];
  EXPECT_DEATH(num_digits(-1), "in num_digits, at ");
}

}  // namespace
}  // namespace diagnostic
