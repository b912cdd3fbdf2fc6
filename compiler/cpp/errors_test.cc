/*
 * Checks what reaches the on_diagnostic callback from each reporting operation. The fixture makes
 * a reader whose callback is record, which turns each call into a plain report in a shared list
 * and returns a settable answer. The tests then issue messages and compare the list, covering
 * levels, reasons, places, the returned answer, traditional mode, errno texts and the failure
 * without a callback.
 */
#include "compiler/cpp/errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "compiler/cpp/lexer-state.h"
#include "compiler/cpp/line-map_test_support.h"
#include "compiler/cpp/multi-range-location.h"
#include "compiler/cpp/reader.h"
#include "compiler/cpp/reader_test_support.h"

namespace errors {
namespace {

// Holds copies, because the location record and the argument list handed to the callback may be
// gone once it returns.
struct report {
  int level;
  int reason;
  int line;
  int column;
  std::string text;
  // Tells a record the caller prepared from one built inside the operation, which leaves the flag
  // unset.
  bool escaped;
};
// The callback is a plain function with no link to the fixture, so it shares its results and its
// answer with the tests through these two variables. SetUp resets both.
std::vector<report> reports;
bool answer = true;

bool record(preproc_reader*, int level, int reason, line_map::multi_range_location* where,
            const char* message, va_list* arguments) {
  const std::string text = reader_test::formatted_message(message, arguments);
  const line_map::expanded_locus at = where->expanded_range_location(0);
  reports.push_back({level, reason, at.line, at.column, text, where->escape_on_output});
  return answer;
}

class ErrorsTest : public reader_test::ReaderFixture {
 protected:
  void SetUp() override {
    reports.clear();
    answer = true;
    make_reader(reader::c17_extended, record);
    line_map::add_ordinary_map(&maps, line_map::LC_ENTER, 0, "main.c", 1);
    line_map::start_line(&maps, 7, 80);
    at_7_12 = line_map::location_for_column(&maps, 12);
  }
  line_map::location_t at_7_12 = 0;
};

TEST_F(ErrorsTest, EachOperationGivesItsLevelReasonAndPlace) {
  line_map::multi_range_location range(&maps, at_7_12);
  range.escape_on_output = true;
  preproc_error(r, level_fatal, "e %d", 1);
  preproc_warning(r, reason_comments, "w %s", "x");
  preproc_pedantic_warning(r, reason_pedantic, "p");
  preproc_system_header_warning(r, reason_warning_directive, "s");
  preproc_warning_at_range(r, reason_unicode, &range, "wr");
  preproc_pedantic_warning_at_range(r, reason_long_long, &range, "pr");
  preproc_error_at_range(r, level_error, &range, "er");
  preproc_error_at(r, level_note, at_7_12, "ea");
  preproc_error_with_line(r, level_ice, at_7_12, 3, "el");
  preproc_warning_with_line(r, reason_undef, at_7_12, 0, "wl");
  preproc_pedantic_warning_with_line(r, reason_variadic_macros, at_7_12, 40, "pl");
  preproc_system_header_warning_with_line(r, reason_warning_directive, at_7_12, 1, "sl");
  // The levels and reasons are written as numbers, so the table also pins the values of the
  // enumerators: 6 is level_fatal and 22 is reason_pedantic.
  const struct {
    int level, reason, line, column;
    const char* text;
    bool escaped;
  } expected[] = {
      // Before the first token, the current position is no place at all.
      {6, 0, 0, 0, "e 1", false},
      {0, 2, 0, 0, "w x", false},
      {2, 22, 0, 0, "p", false},
      {1, 18, 0, 0, "s", false},
      // The caller's record is handed on as it is.
      {0, 30, 7, 12, "wr", true},
      {2, 7, 7, 12, "pr", true},
      {3, 0, 7, 12, "er", true},
      {5, 0, 7, 12, "ea", false},
      // An explicit column replaces the location's own, unless it is 0.
      {4, 0, 7, 3, "el", false},
      {0, 13, 7, 12, "wl", false},
      {2, 10, 7, 40, "pl", false},
      {1, 18, 7, 1, "sl", false},
  };
  // An assertion that stops the test, since the loop indexes both lists by the same counter.
  ASSERT_EQ(reports.size(), std::size(expected));
  for (size_t i = 0; i < reports.size(); ++i) {
    EXPECT_EQ(reports[i].level, expected[i].level) << i;
    EXPECT_EQ(reports[i].reason, expected[i].reason) << i;
    EXPECT_EQ(reports[i].line, expected[i].line) << i;
    EXPECT_EQ(reports[i].column, expected[i].column) << i;
    EXPECT_EQ(reports[i].text, expected[i].text) << i;
    EXPECT_EQ(reports[i].escaped, expected[i].escaped) << i;
  }
}

// Tries the answer on three paths: the current position, a location with a column, and a caller's
// record.
TEST_F(ErrorsTest, TheCallbacksAnswerComesBack) {
  answer = false;
  EXPECT_FALSE(preproc_warning(r, reason_none, "quiet"));
  EXPECT_FALSE(preproc_error_with_line(r, level_error, at_7_12, 0, "quiet"));
  answer = true;
  // The temporary record lives until the end of the full expression, so it outlasts the call.
  EXPECT_TRUE(preproc_pedantic_warning_at_range(
      r, reason_none, std::make_unique<line_map::multi_range_location>(&maps, at_7_12).get(), "x"));
}

TEST_F(ErrorsTest, TraditionalModeReportsAtTheNewestLineOrTheDirective) {
  reader::get_reader_options(r)->traditional_mode = true;
  preproc_warning(r, reason_none, "outside");
  r->lexer.in_directive = 1;
  line_map::start_line(&maps, 9, 80);
  r->lexer.directive_line = at_7_12;
  preproc_warning(r, reason_none, "inside");
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].line, 7);
  EXPECT_EQ(reports[1].line, 7);
  EXPECT_EQ(reports[1].column, 12);
  EXPECT_EQ(current_diagnostic_location(r), at_7_12);
}

TEST_F(ErrorsTest, SystemErrorTexts) {
  // Set immediately before each call, because the operations read errno on entry.
  errno = ENOENT;
  preproc_errno_error(r, level_error, "opening");
  errno = EACCES;
  preproc_errno_file_error(r, level_fatal, "a.h", at_7_12);
  errno = ENOSPC;
  // An empty name is reported as "stdout", and location 0 stands for no place.
  preproc_errno_file_error(r, level_error, "", 0);
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[0].text, "opening: No such file or directory");
  EXPECT_EQ(reports[1].text, "a.h: Permission denied");
  EXPECT_EQ(reports[1].level, level_fatal);
  EXPECT_EQ(reports[1].line, 7);
  EXPECT_EQ(reports[2].text, "stdout: No space left on device");
}

TEST_F(ErrorsTest, AReportWithoutItsCallbackIsAnInternalError) {
  // Each death statement runs in a child process, so the test itself goes on to the second one.
  // The two expected names differ because the operation with a column has its own check.
  reader::get_reader_callbacks(r)->on_diagnostic = nullptr;
  EXPECT_DEATH(preproc_warning(r, reason_none, "lost"), "cpp_diagnostic_at");
  EXPECT_DEATH(preproc_warning_with_line(r, reason_none, at_7_12, 1, "lost"),
               "cpp_diagnostic_with_line");
}

}  // namespace
}  // namespace errors
