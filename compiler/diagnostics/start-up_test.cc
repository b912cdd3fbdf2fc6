/*
 * Runs start-up twice in one process and checks what it leaves behind, then makes two preprocessor
 * checks fail in child processes and matches the message and backtrace each prints before it
 * aborts.
 */
#include "compiler/diagnostics/start-up.h"

#include <gtest/gtest.h>

#include <csignal>

#include "compiler/cpp/internal-error.h"
#include "compiler/cpp/line-map.h"
#include "compiler/diagnostics/mem-stats.h"
#include "compiler/diagnostics/memory-block.h"

namespace compiler_support {
namespace {

TEST(StartUpDeathTest, ThePreprocessorsChecksReachTheHandler) {
  initialize();
  initialize();  // only the first call does anything
  EXPECT_NE(mem_stats::vector_statistics, nullptr);
  EXPECT_EQ(memory_block::pool.free_list, nullptr);
  // Untranslated while no catalogue is set up.
  EXPECT_STREQ(line_map::builtin_file_name(), "<built-in>");
  // The reported path loses its leading directory, while the line number and the function name
  // pass through unchanged.
  EXPECT_EXIT(internal_error::check_failed("compiler/cpp/line-map.cc", 158, "start_line"),
              testing::KilledBySignal(SIGABRT),
              "^internal compiler error: in start_line, at cpp/line-map\\.cc:158\n"
              "(0x[0-9a-f]+ [^\n]+\n\t[^\n]+:[0-9]+\n)*$");
  // Here the file and line come from the macro's own place of use, so the pattern leaves the line
  // number open.
  EXPECT_EXIT(CPP_FAIL("range_at"), testing::KilledBySignal(SIGABRT),
              "^internal compiler error: in range_at, at start-up_test\\.cc:[0-9]+\n"
              "(0x[0-9a-f]+ [^\n]+\n\t[^\n]+:[0-9]+\n)*$");
}

}  // namespace
}  // namespace compiler_support
