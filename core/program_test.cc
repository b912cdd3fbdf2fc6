/*
 * Drives Program::Run with small main procedures and checks the exit status and the exact text on
 * standard error, running the failing cases in a child process because one of them ends its
 * process inside Run.
 */
#include "core/program.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/output.h"
#include "core/types.h"

namespace {

void No_Units() {}

int Run_Main(int (*main_procedure)()) {
  char name[] = "tool";
  char* argv[] = {name, nullptr};
  char* envp[] = {nullptr};
  return Program::Run(1, argv, envp, No_Units, main_procedure);
}

// The noexcept stops the exception before Run's handler can catch it: std::terminate calls the
// handler Run installed, which writes the same line and exits with 4.
void Throws_Without_Handler() noexcept {
  // An exception that leaves a function that may not throw.
  Types::Raise(Types::Terminate_Program);
}

TEST(ProgramDeathTest, UnhandledExceptionsEndWithOneLineAndStatus4) {
  struct Case {
    int (*Main)();
    const char* Line;
  };
  const Case cases[] = {
      {[] {
         Types::Raise(Types::Unrecoverable_Error);
         return 0;
       },
       "^raised TYPES.UNRECOVERABLE_ERROR\n$"},
      {[] {
         Types::Raise(Types::Unrecoverable_Error, "table.h:12");
         return 0;
       },
       "^raised TYPES.UNRECOVERABLE_ERROR : table.h:12\n$"},
      {[]() -> int { throw std::out_of_range("bad index"); },
       "^raised PROGRAM_ERROR : bad index\n$"},
      {[]() -> int { throw 42; }, "^raised PROGRAM_ERROR : unknown exception\n$"},
      {[] {
         Throws_Without_Handler();
         return 0;
       },
       "^raised TYPES.TERMINATE_PROGRAM\n$"},
  };
  for (const Case& c : cases) {
    // For an exception Run catches, it returns 4 and std::exit passes that on; the noexcept case
    // never gets back here.
    EXPECT_EXIT(std::exit(Run_Main(c.Main)), ::testing::ExitedWithCode(4), c.Line);
  }
}

TEST(ProgramDeathTest, PendingStandardOutputStaysOffStandardError) {
  EXPECT_EXIT(
      {
        Output::Initialize();
        std::exit(Run_Main([] {
          // The pattern is anchored at both ends, so this text on standard error would fail the
          // test.
          Output::Put_String("half a line");
          Types::Raise(Types::Unrecoverable_Error);
          return 0;
        }));
      },
      ::testing::ExitedWithCode(4), "^raised TYPES.UNRECOVERABLE_ERROR\n$");
}

// Run's status starts at 4, so 3 can only come from the main procedure.
TEST(ProgramTest, NormalReturnGivesItsStatus) {
  EXPECT_EQ(Run_Main([] { return 3; }), 3);
}

}  // namespace
