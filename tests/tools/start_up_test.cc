// Every program starts the compiler support libraries first and releases
// what they made at exit: "--version" runs clean under memcheck (the
// sanitizer build checks it under its own run time instead).
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/e2e/harness.h"

namespace {

const char* const Programs[] = {"vorn",      "vornmake", "vornbind", "vornlink", "vornls",
                                "vornclean", "vornprep", "vornname", "vornchop", "vornkr"};

TEST(StartUp, VersionOfEveryProgram) {
  for (const char* program : Programs) {
    const E2e::Run_Result r = E2e::Run_Tool(program, {.Args = {"--version"}});
    EXPECT_EQ(r.Status, 0) << program << "\n" << r.Stderr;
    EXPECT_EQ(r.Stderr, "") << program;
    EXPECT_NE(r.Stdout.find("14.2.0"), std::string::npos) << program << "\n" << r.Stdout;
  }
}

TEST(StartUp, VersionOfEveryProgramUnderMemcheck) {
#ifdef VORN_SANITIZE_BUILD
  GTEST_SKIP() << "the sanitizer build checks memory under its own run time";
#else
  const std::string valgrind = "/usr/bin/valgrind";
  if (::access(valgrind.c_str(), X_OK) != 0) GTEST_SKIP() << "no valgrind";
  for (const char* program : Programs) {
    const E2e::Run_Result r =
        E2e::Run(valgrind, {.Args = {"-q", "--error-exitcode=99", "--leak-check=full",
                                     "--suppressions=" VORN_VALGRIND_SUPPRESSIONS,
                                     E2e::Stage_Program(program), "--version"},
                            .Timeout_Seconds = 120});
    EXPECT_EQ(r.Status, 0) << program << "\n" << r.Stderr;
    EXPECT_EQ(r.Stderr, "") << program;
  }
#endif
}

}  // namespace
