// End-to-end harness: runs a program of the staged install tree (or any
// program) as a child process, in a fresh temporary directory, with a chosen
// environment and standard input, and captures its standard output, standard
// error and status so that tests compare them exactly.
//
//   E2e::Run_Result r = E2e::Run_Tool("vornkr", {.Args = {"ada.text_io"}});
//   EXPECT_EQ(r.Stdout, "a-textio\n");
//
// Table-driven cases:
//
//   const E2e::Case cases[] = {
//       {.Name = "no argument", .Stdout = "Usage: ...\n", .Status = 1},
//   };
//   for (const E2e::Case& c : cases) E2e::Expect_Case("vornkr", c);
//
// The staged tree is named by the environment variable VORN_STAGE_DIR, which
// the build sets for every test.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/support.h"

namespace E2e {

// The root of the staged tree ($VORN_STAGE_DIR) and a program in its bin
// directory.  A missing variable fails the calling test (and gives "").
std::string Stage_Dir();
std::string Stage_Program(std::string_view tool);

// The environment a program gets unless a test changes it: PATH (the staged
// bin directory, then /usr/bin and /bin), HOME and TMPDIR (the work
// directory) and LC_ALL=C.  Nothing is taken from the test's own environment.
std::vector<std::string> Base_Environment(const std::string& work_dir);

// Written with designated initializers; every member has a default.
struct Run_Options {
  std::vector<std::string> Args{};  // argument 1 on
  // Changes to the base environment: "NAME=value" sets, a bare "NAME"
  // removes.  With Replace_Environment the entries are the whole environment.
  std::vector<std::string> Env{};
  bool Replace_Environment = false;
  std::optional<std::string> Stdin{};  // text on standard input; else /dev/null
  // When set, standard output goes to this file (for example "/dev/full")
  // instead of being captured.
  std::string Stdout_File{};
  // Argument 0; the program's path when empty.
  std::string Argv0{};
  // The directory to run in; a fresh temporary directory (removed after the
  // run) when empty.
  std::string Work_Dir{};
  // Files to write into the work directory before the run: (relative path,
  // contents); parent directories are created.
  std::vector<std::pair<std::string, std::string>> Files{};
  int Timeout_Seconds = 60;  // the child is killed after that
  // When Interrupt_Signal is set, the program is sent it as soon as the
  // file Interrupt_When exists (made by a child of its that blocks at the
  // moment to interrupt), to its whole process group (a terminal's
  // interrupt reaches them all) with Interrupt_Group, else to it alone.
  int Interrupt_Signal = 0;
  std::string Interrupt_When{};
  bool Interrupt_Group = false;
};

struct Run_Result {
  int Status = -1;  // exit status; 128 + signal number after a signal
  int Signal = 0;   // the signal that ended the child, 0 when none
  bool Timed_Out = false;
  std::string Stdout;  // empty when Stdout_File was given
  std::string Stderr;
  std::string Error;  // why the child could not be started, else empty
};

// Runs `program` (a path; not looked up on PATH; a relative one is taken
// from the work directory) with the options, through the process services.
// A program that cannot be executed gives status 127 and the standard error
// "e2e harness: exec failed\n".
Run_Result Run(const std::string& program, const Run_Options& options = {});
// Runs a program of the staged tree's bin directory.
Run_Result Run_Tool(std::string_view tool, const Run_Options& options = {});

// Writes the executable script DIR/NAME, a child at whose run a test
// interrupts its parent: it writes "partial" into the file that follows
// its "-o" argument (when there is one), then its process id into
// DIR/NAME.ready (the Interrupt_When of a run), and blocks until it is
// ended.  Its path.
std::string Write_Blocking_Program(const std::string& dir, const std::string& name);
// Ends the blocking program whose ready file is READY, if it still runs.
void Stop_Blocking_Program(const std::string& ready);

// One table row: a run and its exact expected outcome.
// Written with designated initializers; every member has a default.
struct Case {
  std::string Name{};  // shown when the case fails
  std::vector<std::string> Args{};
  std::string Stdout{};
  std::string Stderr{};
  int Status = 0;
  std::vector<std::string> Env{};
  std::optional<std::string> Stdin{};
  std::string Stdout_File{};  // when set, Stdout is not compared
};

// Runs the case against the staged `tool` and checks standard output,
// standard error and status with GoogleTest expectations.
void Expect_Case(std::string_view tool, const Case& c);
void Expect_Cases(std::string_view tool, const std::vector<Case>& cases);

// The temporary directories and file helpers of the test support
// (tests/support/support.h), but for Read_File, which gives "" for a
// missing file here.
using Test_Support::File_Exists;
using Test_Support::Remove_Tree;
using Test_Support::Temp_Dir;
using Test_Support::Write_File;
std::string Read_File(const std::string& path);

}  // namespace E2e
