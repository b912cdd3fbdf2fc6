/*
 * Exercises what happens after an internal check fails: source paths are trimmed, backtrace frames
 * are filtered and printed, walk errors are reported and the process ends. The handlers write to
 * standard error, so the tests bracket their calls with a capture and compare the text. The frame
 * tests own the counter that the handler updates and check it after the walk. The query for
 * machine-readable output is process-wide, so the test that sets it also clears it.
 */
#include "compiler/diagnostics/diagnostic.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "core/util_text.h"
#include "tests/tools/trace_probe_test_support.h"

namespace diagnostic {
namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

TEST(TrimSourcePath, KeepsThePathInsideTheSourceTree) {
  // The "../" steps need not match in number: "../src/zql/diagnostic-color.cc" has one fewer than
  // this path and still loses "src/zql/". A path that shares no directory, such as "../../x/y.cc",
  // loses its leading steps alone.
  const char* own = "../../src/zql/diagnostic.cc";
  const struct {
    const char* path;
    const char* trimmed;
  } cases[] = {
      {"../../src/zql/text-art/types.h", "text-art/types.h"},
      {"../../src/zql/input.cc", "input.cc"},
      {"../src/zql/diagnostic-color.cc", "diagnostic-color.cc"},
      {"../../src/zql/diagnostic.cc", "diagnostic.cc"},
      {"src/zql/vec.cc", "vec.cc"},
      {"/abs/elsewhere/file.cc", "/abs/elsewhere/file.cc"},
      {"../../x/y.cc", "x/y.cc"},
      {"", ""},
  };
  for (const auto& c : cases) {
    const char* trimmed = trim_source_path_against(c.path, own);
    EXPECT_STREQ(trimmed, c.trimmed) << c.path;
    // Always a pointer into the given path.
    EXPECT_EQ(trimmed, c.path + (std::strlen(c.path) - std::strlen(c.trimmed)));
  }
}

TEST(TrimSourcePath, OwnPathOfThisBuild) {
  EXPECT_STREQ(Util::base_name_of(own_source_path()), "diagnostic.cc");
  EXPECT_STREQ(trim_source_path(own_source_path()), "diagnostic.cc");
  // Swapping the file name at the end gives a path in the same directory, whatever prefix the
  // build records. "text-art/" must survive the trimming because the unit's own path does not
  // contain it.
  std::string neighbour = own_source_path();
  neighbour.replace(neighbour.size() - std::strlen("diagnostic.cc"), std::string::npos,
                    "text-art/types.h");
  EXPECT_STREQ(trim_source_path(neighbour.c_str()), "text-art/types.h");
  neighbour.replace(neighbour.find("text-art/types.h"), std::string::npos, "diagnostic-color.cc");
  EXPECT_STREQ(trim_source_path(neighbour.c_str()), "diagnostic-color.cc");
}

struct frame_case {
  const char* file;
  const char* function;
  int result;
  const char* printed;
};

// Runs the frames through the handler from a zero counter.
std::string run_frames(std::initializer_list<frame_case> frames, int& counter) {
  CaptureStderr();
  int index = 0;
  for (const frame_case& f : frames) {
    EXPECT_EQ(print_backtrace_frame(&counter, 0x400000 + index, f.file, 10 + index, f.function),
              f.result)
        << "frame " << index;
    ++index;
  }
  return GetCapturedStderr();
}

TEST(PrintBacktraceFrame, SkipsLeadingEngineFramesAndEndsAtStopNames) {
  const std::string engine = own_source_path();
  // Starting from zero makes the first frames count as leading ones. Indexes 0 to 2 leave the
  // counter alone, and 3 to 7 raise it to 5. The engine frame at index 5 is printed because the
  // counter has left zero by then.
  int counter = 0;
  const std::string printed = run_frames(
      {
          {nullptr, nullptr, 0, ""},                   // nothing known: not counted
          {engine.c_str(), "report", 0, ""},           // leading engine frame: dropped
          {"/x/diagnostic.cc", "report2", 0, ""},      // same base name: dropped too
          {"/x/input.cc", nullptr, 0, ""},             // counted, "???"
          {nullptr, "_Z3fooi", 0, ""},                 // demangled, file "???"
          {engine.c_str(), "later", 0, ""},            // a later engine frame is printed
          {"/x/a.cc", "mainly", 0, ""},                // only begins like main
          {"/x/a.cc", "_ZN6toplev4mainEiPPc", 1, ""},  // toplev::main(int, char**)
      },
      counter);
  EXPECT_EQ(printed,
            "0x400003 ???\n\t/x/input.cc:13\n"
            "0x400004 foo(int)\n\t???:14\n"
            "0x400005 later\n\t" +
                engine +
                ":15\n"
                "0x400006 mainly\n\t/x/a.cc:16\n");
  EXPECT_EQ(counter, 5);  // the stopping frame is counted, not printed
}

TEST(PrintBacktraceFrame, StopNames) {
  const struct {
    const char* function;
    int result;
  } cases[] = {
      {"main", 1},
      {"_Z4mainv", 1},  // main()
      {"execute_one_pass", 1},
      {"compile_file", 1},
      {"_ZN6toplev4mainEv", 1},
      {"main2", 0},
      {"compile_files", 0},
      {"_ZN3ns4mainEv", 0},  // ns::main()
  };
  for (const auto& c : cases) {
    // One frame already counted puts the walk past its leading part, so only the function name
    // decides the result. The counter reaches 2 for stopping and ordinary frames alike.
    int counter = 1;
    CaptureStderr();
    EXPECT_EQ(print_backtrace_frame(&counter, 1, "f.cc", 1, c.function), c.result) << c.function;
    GetCapturedStderr();
    EXPECT_EQ(counter, 2) << c.function;
  }
}

TEST(PrintBacktraceFrame, TheTwentyFirstCountedFrameEndsTheWalk) {
  int counter = 0;
  CaptureStderr();
  // Twenty frames are accepted and take two lines each, which gives the 40 line ends below. The
  // frame that exceeds the limit leaves the counter at 20, unlike a stop name, which is counted.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(print_backtrace_frame(&counter, i, "f.cc", i, "f"), 0);
  EXPECT_EQ(print_backtrace_frame(&counter, 20, "f.cc", 20, "f"), 1);
  const std::string printed = GetCapturedStderr();
  EXPECT_EQ(counter, 20);
  size_t lines = 0;
  for (char c : printed) lines += c == '\n';
  EXPECT_EQ(lines, 40u);
}

TEST(ReportBacktraceError, PrintsTheMessageAndTheSystemText) {
  // The three cases separate -1, which silences even the message, from 0, which prints the message
  // alone, and from a positive number, which adds the system's text.
  const struct {
    int error_number;
    std::string printed;
  } cases[] = {
      {-1, ""},
      {0, "no debug info\n"},
      {ENOENT, std::string("no debug info: ") + std::strerror(ENOENT) + "\n"},
  };
  for (const auto& c : cases) {
    CaptureStderr();
    report_backtrace_error(nullptr, "no debug info", c.error_number);
    EXPECT_EQ(GetCapturedStderr(), c.printed) << c.error_number;
  }
}

bool machine_readable() { return true; }

TEST(PrintNotice, FormatsUnlessStandardErrorIsMachineReadable) {
  CaptureStderr();
  print_notice(stderr, "in %s, at %s:%d", "get_idx", "text-art/types.h", 12);
  EXPECT_EQ(GetCapturedStderr(), "in get_idx, at text-art/types.h:12");
  stderr_machine_readable = machine_readable;
  CaptureStderr();
  print_notice(stderr, "internal compiler error: ");
  EXPECT_EQ(GetCapturedStderr(), "");
  // Left set, the query would suppress the notices that later tests in this process expect on
  // standard error.
  stderr_machine_readable = nullptr;
}

// The DeathTest suffix makes googletest run this suite before the ordinary ones.
TEST(InternalAssertionFailedDeathTest, PrintsTheNoticeAndAborts) {
  // The walk finds no frame with a file or function of its own in the test
  // binary's debugging information; a build without it names the frames
  // from the symbol table, with no file and line.
  const std::string frames = trace_probe_tests::Has_Debug_Info("/proc/self/exe")
                                 ? ""
                                 : "(0x[0-9a-f]+ [^\n]+\n\t\\?\\?\\?:0\n)*";
  // The anchors admit nothing but the notice and the optional frames. This file lies beside the
  // unit under test, so its path is trimmed to the bare name.
  EXPECT_DEATH(
      ICE_FAIL("get_idx"),
      "^internal compiler error: in get_idx, at diagnostic_test\\.cc:[0-9]+\n" + frames + "$");
  // Here "src/zql/" stays, unlike in the table above, because the path is trimmed against the
  // directories of this build. The exit predicate also pins the signal to SIGABRT, where the check
  // before it accepts any failing exit.
  const char* path = "../../src/zql/text-art/types.h";
  EXPECT_EXIT(
      internal_assertion_failed(path, 77, "get_idx"), testing::KilledBySignal(SIGABRT),
      "^internal compiler error: in get_idx, at src/zql/text-art/types\\.h:77\n" + frames + "$");
}

}  // namespace
}  // namespace diagnostic
