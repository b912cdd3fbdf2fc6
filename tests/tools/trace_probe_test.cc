// The staged trace_probe: its command words and the internal-error notice
// of a failed check without an engine.
#include <gtest/gtest.h>

#include <csignal>
#include <regex>

#include "tests/e2e/harness.h"
#include "tests/tools/trace_probe_test_support.h"

namespace {

// The frames of an internal-error backtrace: the address and the function,
// then a tab and FILE:LINE ("???:0" in a build without debugging
// information).
const char* const Backtrace = "(0x[0-9a-f]+ [^\n]+\n\t[^\n]+:[0-9]+\n)*";

TEST(TraceProbeIce, AFailedCheckPrintsTheNoticeAndAborts) {
  const struct {
    const char* operation;
    const char* unit;
  } cases[] = {
      {"qtm_internal_alloc", "qtm-none\\.cc"},
      {"qtm_internal_cleared_alloc", "qtm-none\\.cc"},
      {"calculate_allocation_1", "vec\\.cc"},
      {"hash_table_higher_prime_index", "hash-table\\.cc"},
      {"release_overhead", "mem-stats\\.cc"},
      {"hook_int_rtx_insn_unreachable", "hooks\\.cc"},
      {"range_at", "cpp/multi-range-location\\.cc"},
  };
  // The backtrace names the functions of the probe, with their files and
  // lines where the build has debugging information, else from the symbol
  // table alone.
  const std::string probe_frame =
      "\n0x[0-9a-f]+ trace_probe::ice_command\\(int, char\\*\\*\\)\n\t" +
      std::string(trace_probe_tests::Has_Debug_Info(E2e::Stage_Program("trace_probe"))
                      ? "[^\n]*tests/tools/trace_probe_ice\\.cc:[0-9]+\n"
                      : "\\?\\?\\?:0\n");
  for (const auto& c : cases) {
    const E2e::Run_Result r = E2e::Run_Tool("trace_probe", {.Args = {"ice", c.operation}});
    EXPECT_EQ(r.Signal, SIGABRT) << c.operation;
    EXPECT_EQ(r.Stdout, "");
    const std::regex notice(std::string("internal compiler error: in ") + c.operation + ", at " +
                            c.unit + ":[0-9]+\n" + Backtrace);
    EXPECT_TRUE(std::regex_match(r.Stderr, notice)) << r.Stderr;
    EXPECT_TRUE(std::regex_search(r.Stderr, std::regex(probe_frame))) << r.Stderr;
  }
}

TEST(TraceProbeIce, TheHashTableCheckSaysWhyFirst) {
  const E2e::Run_Result r = E2e::Run_Tool("trace_probe", {.Args = {"ice", "hashtab_chk_error"}});
  EXPECT_EQ(r.Signal, SIGABRT);
  EXPECT_TRUE(std::regex_match(
      r.Stderr, std::regex("hash table checking failed: equal operator returns true for a pair of "
                           "values with a different hash value\n"
                           "internal compiler error: in hashtab_chk_error, at "
                           "hash-table\\.cc:[0-9]+\n" +
                           std::string(Backtrace))))
      << r.Stderr;
}

TEST(TraceProbe, UnknownWordsAreUsageErrors) {
  E2e::Run_Result r = E2e::Run_Tool("trace_probe", {.Args = {"frobnicate"}});
  EXPECT_EQ(r.Status, 2);
  EXPECT_EQ(r.Stderr.rfind("trace_probe: unknown command \"frobnicate\"\nusage: trace_probe", 0),
            0u)
      << r.Stderr;
  r = E2e::Run_Tool("trace_probe", {.Args = {"ice", "no_such_operation"}});
  EXPECT_EQ(r.Status, 2);
  EXPECT_EQ(r.Stderr.rfind("trace_probe: no failing check in \"no_such_operation\"; known: "
                           "qtm_internal_alloc",
                           0),
            0u)
      << r.Stderr;
  r = E2e::Run_Tool("trace_probe", {.Args = {"--help"}});
  EXPECT_EQ(r.Status, 0);
  EXPECT_NE(r.Stdout.find("  ice OP\n"), std::string::npos);
}

}  // namespace
