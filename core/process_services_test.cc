/*
 * Checks the process services with real children, mostly /bin/sh and /bin/sleep, and the scripted
 * runner in the last test. Tests must collect the children they start, because Wait_Any_Child
 * takes whichever child has ended and a leftover would turn up in another test. Redirected files
 * and environment guards show what reached a child. The handler cases run inside EXPECT_EXIT, so
 * ending by a signal does not end the test program.
 */
#include "core/process_services.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/fake_process_runner.h"
#include "tests/support/support.h"

namespace {

using Process_Services::Spawn_Options;
using Process_Services::Wait_Result;

using Test_Support::Read_File;

TEST(ProcessServices, SpawnAndWaitGivesTheExitStatus) {
  EXPECT_EQ(Process_Services::Spawn_And_Wait("/bin/sh", {"-c", "exit 0"}), 0);
  EXPECT_EQ(Process_Services::Spawn_And_Wait("/bin/sh", {"-c", "exit 3"}), 3);
  // A status above 128 comes back whole, because Spawn_And_Wait looks at Signal and not at the
  // size of the status.
  EXPECT_EQ(Process_Services::Spawn_And_Wait("/bin/sh", {"-c", "exit 200"}), 200);
  // Ended by a signal: -1.
  EXPECT_EQ(Process_Services::Spawn_And_Wait("/bin/sh", {"-c", "kill -9 $$"}), -1);
}

TEST(ProcessServices, AProgramThatCannotRunEndsWithStatusOne) {
  Process_Services::Process_Id pid = Process_Services::Spawn_No_Wait("/nonexistent/program", {});
  // The process itself was made, so there is a valid pid; the failed execve shows only later, as
  // status 1.
  ASSERT_NE(pid, Process_Services::Invalid_Pid);
  Wait_Result r = Process_Services::Wait_Any_Child();
  EXPECT_EQ(r.Outcome, Wait_Result::Child_Ended);
  EXPECT_EQ(r.Pid, pid);
  EXPECT_EQ(r.Status, 1);
  EXPECT_FALSE(r.Success);
}

TEST(ProcessServices, OptionsReachTheChild) {
  Test_Support::Temp_Dir temp("vorn-ps");
  const std::string& dir = temp.Path();
  Test_Support::Env_Guard env;
  // Set in the parent so that the bare name has something to remove; the script's "-unset" form
  // prints "unset" only when the variable does not exist.
  env.Set("VORN_PS_REMOVED", "x");
  Spawn_Options options;
  options.Environment_Changes = {"VORN_PS_SET=hello world", "VORN_PS_REMOVED"};
  options.Stdout_File = dir + "/out.txt";
  options.Stderr_File = dir + "/err.txt";
  options.Working_Directory = dir;
  // Does not show in the output: sh takes the argument after the -c script, "x", as its $0.
  options.Argv0 = "given-name";
  int status = Process_Services::Spawn_And_Wait(
      "/bin/sh",
      {"-c", "echo \"$0|$VORN_PS_SET|${VORN_PS_REMOVED-unset}|$(pwd)\"; echo oops >&2", "x"},
      options);
  EXPECT_EQ(status, 0);
  char real[4096];
  // The child's pwd is compared with the resolved path, since the temporary directory may be
  // reached through a symbolic link.
  ASSERT_NE(::realpath(dir.c_str(), real), nullptr);
  EXPECT_EQ(Read_File(dir + "/out.txt"), std::string("x|hello world|unset|") + real + "\n");
  EXPECT_EQ(Read_File(dir + "/err.txt"), "oops\n");
}

TEST(ProcessServices, StandardErrorCanShareTheOutputFile) {
  Test_Support::Temp_Dir temp("vorn-ps");
  const std::string& dir = temp.Path();
  Spawn_Options options;
  options.Stdout_File = dir + "/both.txt";
  // Equal names make both streams share one descriptor, so the three lines keep their order and
  // none overwrites another.
  options.Stderr_File = options.Stdout_File;
  EXPECT_EQ(
      Process_Services::Spawn_And_Wait("/bin/sh", {"-c", "echo a; echo b >&2; echo c"}, options),
      0);
  EXPECT_EQ(Read_File(dir + "/both.txt"), "a\nb\nc\n");
}

TEST(ProcessServices, OtherDescriptorsAreClosedInTheChild) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);  // not close-on-exec
  Test_Support::Temp_Dir temp("vorn-ps");
  const std::string& dir = temp.Path();
  Spawn_Options options;
  options.Stdout_File = dir + "/fds.txt";
  // The shell looks for the parent's descriptor number among its own; had the pipe been inherited,
  // it would print "open".
  std::string probe = "if [ -e /proc/self/fd/" + std::to_string(fds[1]) +
                      " ]; then echo open; else echo closed; fi";
  EXPECT_EQ(Process_Services::Spawn_And_Wait("/bin/sh", {"-c", probe}, options), 0);
  ::close(fds[0]);
  ::close(fds[1]);
  EXPECT_EQ(Read_File(dir + "/fds.txt"), "closed\n");
}

TEST(ProcessServices, StandardInputAndAWholeEnvironment) {
  Test_Support::Temp_Dir temp("vorn-ps");
  const std::string& dir = temp.Path();
  Test_Support::Write_File(dir + "/in.txt", "from the file\n");
  Test_Support::Env_Guard env;
  env.Set("VORN_PS_PARENT", "x");
  Spawn_Options options;
  options.Stdin_File = dir + "/in.txt";
  options.Stdout_File = dir + "/out.txt";
  options.Environment_Changes = {"ONLY=1", "IGNORED"};
  // Not even PATH reaches the child, so the script keeps to read and echo, which the shell has
  // built in.
  options.Replace_Environment = true;
  EXPECT_EQ(
      Process_Services::Spawn_And_Wait(
          "/bin/sh", {"-c", "read line; echo \"$line|$ONLY|${VORN_PS_PARENT-unset}\""}, options),
      0);
  EXPECT_EQ(Read_File(dir + "/out.txt"), "from the file|1|unset\n");

  // The child leaves with status 1 when the open fails, before execve, so the script's "exit 0"
  // does not run.
  options.Stdin_File = dir + "/missing.txt";  // cannot be opened: status 1
  EXPECT_EQ(Process_Services::Spawn_And_Wait("/bin/sh", {"-c", "exit 0"}, options), 1);
}

TEST(ProcessServices, WaitChildWithATimeLimit) {
  Process_Services::Process_Id pid = Process_Services::Spawn_No_Wait("/bin/sleep", {"30"});
  ASSERT_GT(pid, 0);
  // The sleep of 30 seconds far outlasts 50 ms. Giving up does not collect the child, so the same
  // pid can be killed and waited for again below.
  Wait_Result r = Process_Services::Wait_Child(pid, 50);
  EXPECT_TRUE(r.Timed_Out);
  EXPECT_EQ(r.Outcome, Wait_Result::Wait_Failed);
  EXPECT_TRUE(Process_Services::Kill_Child(pid, true));
  r = Process_Services::Wait_Child(pid, 10'000);
  EXPECT_FALSE(r.Timed_Out);
  EXPECT_EQ(r.Outcome, Wait_Result::Child_Ended);
  // With SIGKILL as 9 this is 137, and Signal holds the bare 9.
  EXPECT_EQ(r.Status, 128 + SIGKILL);
  EXPECT_EQ(r.Signal, SIGKILL);

  pid = Process_Services::Spawn_No_Wait("/bin/sh", {"-c", "exit 4"});
  r = Process_Services::Wait_Child(pid, 10'000);
  EXPECT_EQ(r.Pid, pid);
  EXPECT_EQ(r.Status, 4);
  // The wait before has collected the child, so its pid is no longer a child of this process and
  // waitpid reports ECHILD.
  EXPECT_EQ(Process_Services::Wait_Child(pid, 10).Outcome, Wait_Result::No_Child);
}

TEST(ProcessServices, WaitWithNoChildSaysSo) {
  // Holds only if no earlier test in this process left a child uncollected.
  Wait_Result r = Process_Services::Wait_Any_Child();
  EXPECT_EQ(r.Outcome, Wait_Result::No_Child);
  EXPECT_EQ(r.Pid, Process_Services::Invalid_Pid);
}

TEST(ProcessServices, KillChildInterruptsAChild) {
  Process_Services::Process_Id pid = Process_Services::Spawn_No_Wait("/bin/sleep", {"30"});
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(Process_Services::Kill_Child(pid, false));
  Wait_Result r = Process_Services::Wait_Any_Child();
  EXPECT_EQ(r.Pid, pid);
  EXPECT_EQ(r.Status, 128 + SIGINT);
}

// The interrupt handler goes to each of the interrupt signals but one the
// process ignores and, where asked, one that has a handler already; from
// within it End_By_Signal ends the process by the signal.
TEST(ProcessServices, InterruptHandlerForEachInterruptSignal) {
  struct Case {
    bool Only_Where_Default;
    int Signal;
    bool Killed;  // by the signal; else exited with Code
    int Code;
  };
  // The ignored SIGHUP gets no handler, so raise does nothing and the statement reaches its exit
  // with 0. SIGTERM keeps its own handler, which exits with 7, only where defaults alone are
  // replaced; otherwise End_By_Signal ends the process.
  const Case cases[] = {
      {true, SIGINT, true, 0},  {true, SIGHUP, false, 0},  {true, SIGTERM, false, 7},
      {false, SIGINT, true, 0}, {false, SIGHUP, false, 0}, {false, SIGTERM, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.Signal)) +
                 (c.Only_Where_Default ? ", where default" : ""));
    // EXPECT_EXIT passes the raw wait status, so the wait macros are applied here directly.
    auto ended_so = [&](int status) {
      return c.Killed ? WIFSIGNALED(status) && WTERMSIG(status) == c.Signal
                      : WIFEXITED(status) && WEXITSTATUS(status) == c.Code;
    };
    EXPECT_EXIT(
        {
          ::signal(SIGHUP, SIG_IGN);
          ::signal(SIGTERM, [](int) { std::_Exit(7); });
          Process_Services::Install_Interrupt_Handler(
              [](int sig) { Process_Services::End_By_Signal(sig); }, c.Only_Where_Default);
          ::raise(c.Signal);
          std::_Exit(0);
        },
        ended_so, "");
  }
}

TEST(ProcessServices, AChildStartsWithInterruptsUnblocked) {
  // A start made while the parent blocks SIGINT must still be interruptible.
  Process_Services::Process_Id pid;
  {
    // A child inherits the signal mask. Did Run_Child not clear it, the SIGINT below would stay
    // pending and the sleep would run its full 30 seconds.
    Process_Services::Interrupts_Blocked blocked;
    pid = Process_Services::Spawn_No_Wait("/bin/sleep", {"30"});
  }
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(Process_Services::Kill_Child(pid, false));
  EXPECT_EQ(Process_Services::Wait_Any_Child().Status, 128 + SIGINT);
}

TEST(ProcessServices, NumberOfProcessorsIsPositive) {
  EXPECT_GE(Process_Services::Number_Of_Processors(), 1);
}

TEST(FakeProcessRunner, ScriptsStatusesOrderAndFailures) {
  Process_Services::Fake_Process_Runner fake;
  fake.Exit_Status = [](const auto& s) { return s.Arguments.at(0) == "bad" ? 1 : 0; };
  fake.Start_Fails = [](const auto& s) { return s.Arguments.at(0) == "nostart"; };
  // With a and b running this picks index 1, which is b, so the waits return the children against
  // their starting order.
  fake.Next_To_End = [](const auto& running) { return running.size() - 1; };  // newest first
  Process_Services::Set_Runner(&fake);
  auto a = Process_Services::Spawn_No_Wait("zql", {"good"});
  auto b = Process_Services::Spawn_No_Wait("zql", {"bad"});
  EXPECT_EQ(Process_Services::Spawn_No_Wait("zql", {"nostart"}), Process_Services::Invalid_Pid);
  Wait_Result first = Process_Services::Wait_Any_Child();
  Wait_Result second = Process_Services::Wait_Any_Child();
  // Both children have been reported and the failed start made none, so nothing is left to wait
  // for.
  Wait_Result third = Process_Services::Wait_Any_Child();
  Process_Services::Kill_Child(a, true);
  // Comes before the checks because a failing ASSERT returns at once, which would leave the
  // current runner pointing at the destroyed local fake.
  Process_Services::Set_Runner(nullptr);
  EXPECT_EQ(first.Pid, b);
  EXPECT_FALSE(first.Success);
  EXPECT_EQ(second.Pid, a);
  EXPECT_TRUE(second.Success);
  EXPECT_EQ(third.Outcome, Wait_Result::No_Child);
  // The failed start is recorded too, with Invalid_Pid as its process id.
  ASSERT_EQ(fake.Starts.size(), 3u);
  EXPECT_EQ(fake.Starts[2].Pid, Process_Services::Invalid_Pid);
  ASSERT_EQ(fake.Kills.size(), 1u);
  EXPECT_TRUE(fake.Kills[0].second);
}

}  // namespace
