// Process services: starting programs by argument vector, waiting for them,
// stopping them, and the interrupt handler.  Every program of the tool set
// that starts another goes through this unit; nothing else in the tree
// forks, execs or waits.
//
// A start never goes through a shell: the program is a path already located
// (OS_Services::Locate_Program_On_Path) and the arguments are passed as they
// are.  The child is made with vfork and execve, so the cost of a start does
// not grow with the parent's memory; a child whose program cannot be
// executed ends with status 1 without running any code of the parent.
//
// Every operation goes through the current Runner, which tests replace with
// a scripted one (core/fake_process_runner.h) so that a caller's scheduling
// can be tested without real children.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace Process_Services {

using Process_Id = int;
inline constexpr Process_Id Invalid_Pid = -1;

struct Spawn_Options {
  // Changes to the parent's environment: "NAME=value" sets, a bare "NAME"
  // removes; applied in order.
  std::vector<std::string> Environment_Changes{};
  // When not empty, standard output (standard error) goes to this file,
  // created or truncated with mode 0666 less the umask.  The same name for
  // both sends them to one file.
  std::string Stdout_File{};
  std::string Stderr_File{};
  // When not empty, the child runs in this directory.
  std::string Working_Directory{};
  // Argument 0; the program's path when empty.
  std::string Argv0{};
  // When not empty, standard input comes from this file (opened for
  // reading); otherwise the child shares the parent's.
  std::string Stdin_File{};
  // With it, Environment_Changes are the child's whole environment (its
  // "NAME=value" entries; bare names are ignored) and nothing is taken from
  // the parent's.
  bool Replace_Environment = false;
  // With it, the child leads a process group of its own, so that one
  // signal reaches it and every process it starts.
  bool New_Process_Group = false;
};

// What a wait for any child reports.
struct Wait_Result {
  enum Outcome_Kind {
    Child_Ended,  // Pid ended; Status is its exit status (128 + signal)
    No_Child,     // there is no child to wait for (ECHILD)
    Wait_Failed,  // any other failure of the wait
  };
  Outcome_Kind Outcome = Wait_Failed;
  Process_Id Pid = Invalid_Pid;
  int Status = -1;       // exit status, 128 + signal number after a signal
  bool Success = false;  // the whole wait status was 0
  int Signal = 0;        // the signal that ended the child, 0 when it exited
  // A wait with a time limit (Wait_Child) gave up with the child still
  // running; Outcome is then Wait_Failed.
  bool Timed_Out = false;
};

// The seam behind the operations below.
class Runner {
 public:
  virtual ~Runner() = default;
  // Starts PROGRAM with ARGUMENTS (argument 1 on); the process id or
  // Invalid_Pid when no process could be made.
  virtual Process_Id Spawn(const std::string& program, const std::vector<std::string>& arguments,
                           const Spawn_Options& options) = 0;
  // Waits for the given child (Pid > 0) or for any child (Pid == -1).
  virtual Wait_Result Wait(Process_Id pid) = 0;
  // Waits for the given child (Pid > 0) at most TIMEOUT_MILLISECONDS (no
  // limit when negative); Timed_Out when it is still running then.  A runner
  // without real children ends the child at once.
  virtual Wait_Result Wait_For(Process_Id pid, int timeout_milliseconds) {
    (void)timeout_milliseconds;
    return Wait(pid);
  }
  // Sends SIGKILL (hard) or SIGINT to PID; false when the signal could not
  // be sent.
  virtual bool Kill(Process_Id pid, bool hard) = 0;
};

// The runner in force (the platform's unless a test set another), and the
// replacement (null puts the platform's back).
Runner& Current_Runner();
void Set_Runner(Runner* runner);

// Starts a program without waiting: its process id, or Invalid_Pid.
Process_Id Spawn_No_Wait(const std::string& program, const std::vector<std::string>& arguments,
                         const Spawn_Options& options = {});

// Starts a program and waits for it: its exit status, or -1 when it could
// not be started or was ended by a signal.  Success is a status of 0.
int Spawn_And_Wait(const std::string& program, const std::vector<std::string>& arguments,
                   const Spawn_Options& options = {});

// Waits for any child, retrying interrupted waits.
Wait_Result Wait_Any_Child();

// Waits for one child, at most TIMEOUT_MILLISECONDS when that is not
// negative (Timed_Out then tells that the child still runs), retrying
// interrupted waits.
Wait_Result Wait_Child(Process_Id pid, int timeout_milliseconds = -1);

// Sends SIGKILL (hard) or SIGINT to a child.
bool Kill_Child(Process_Id pid, bool hard);

// The signals that end a run from outside, which every program handles
// alike: SIGINT (a terminal's interrupt), SIGTERM (kill) and SIGHUP (the
// terminal gone).
inline constexpr int Interrupt_Signals[] = {SIGINT, SIGTERM, SIGHUP};

// Installs HANDLER for each of the interrupt signals (sigaction, restarting
// interrupted calls, all three blocked while it runs); it is given the
// signal.  A signal that the process ignores stays ignored (a background
// job's), and with ONLY_WHERE_DEFAULT one that has a handler keeps it.
// The handler must do only what is safe in a signal handler.
void Install_Interrupt_Handler(void (*handler)(int), bool only_where_default = false);

// Ends the process as SIG does with its default action, so that whoever
// waits for it sees the signal: safe in a signal handler.
[[noreturn]] void End_By_Signal(int sig);

// Blocks the interrupt signals while an instance lives, so that the main
// flow can change state that the interrupt handler reads; restores the
// earlier mask.
class Interrupts_Blocked {
 public:
  Interrupts_Blocked();
  ~Interrupts_Blocked();
  Interrupts_Blocked(const Interrupts_Blocked&) = delete;
  Interrupts_Blocked& operator=(const Interrupts_Blocked&) = delete;

 private:
  sigset_t Saved_Mask;
};

// Writes TEXT to FD with write(2) alone, retrying partial writes: safe in a
// signal handler.
void Signal_Safe_Write(int fd, const char* text);

// The number of processors on line, at least 1.
int Number_Of_Processors();

// The platform's runner (vfork and execve, waitpid, kill).
Runner& Platform_Runner();

}  // namespace Process_Services
