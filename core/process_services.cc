/*
 * Starts programs with vfork and execve, waits for them and signals them through a replaceable
 * runner, and controls how this process takes interrupts. The free functions for children forward
 * to Current_Runner. In the platform's runner, Spawn gathers arguments, environment and
 * redirections into a Child_Plan and blocks signals, and Run_Child carries the plan out in the
 * child. Finished waits pass through Record_End, so a status means the same after a plain and a
 * timed wait. The interrupt functions act on the process's own signal state and bypass the runner.
 */
#include "core/process_services.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

extern char** environ;

namespace Process_Services {

namespace {

// The environment of a child: the parent's with the changes applied.
std::vector<std::string> Child_Environment(const std::vector<std::string>& changes, bool replace) {
  std::vector<std::string> env;
  if (!replace)
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) env.emplace_back(*e);
  for (const std::string& change : changes) {
    size_t eq = change.find('=');
    // Without '=' eq is npos and substr takes the whole text, so a bare "NAME" is its own key.
    std::string key = change.substr(0, eq);
    // The '=' test keeps "PATHX=1" when the key is "PATH". Old entries go before the new one is
    // added, so the last change to a name wins.
    std::erase_if(env, [&](const std::string& entry) {
      return entry.size() > key.size() && entry.compare(0, key.size(), key) == 0 &&
             entry[key.size()] == '=';
    });
    if (eq != std::string::npos) env.push_back(change);
  }
  return env;
}

// An exit with 3 gives 3 and an end by signal 9 gives 137.
int Exit_Status_Of(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return -1;
}

void Record_End(pid_t pid, int wait_status, Wait_Result& result) {
  result.Outcome = Wait_Result::Child_Ended;
  result.Pid = pid;
  result.Status = Exit_Status_Of(wait_status);
  // Status alone cannot tell an exit with 137 from an end by signal 9; this field does.
  result.Signal = WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : 0;
  result.Success = wait_status == 0;
}

// Everything the child needs, prepared before vfork: the child may only
// read it and make system calls.
struct Child_Plan {
  // The pointers borrow from Spawn's locals and arguments, which stay alive because vfork holds
  // the parent until the child execs or exits.
  const char* Program;
  char** Argv;
  char** Envp;
  const char* Stdin_File;  // null when not redirected
  const char* Stdout_File;
  const char* Stderr_File;
  bool Stderr_To_Stdout;
  const char* Directory;  // null when unchanged
  bool New_Process_Group;
  int Open_Max;
};

// Leaves by execve or _exit and must not return: the child runs on the parent's stack, and a plain
// exit would run the parent's exit handlers and flush its buffers.
[[noreturn]] void Run_Child(const Child_Plan& plan) {
  // Caught signals go back to their default action before anything else,
  // so that a signal arriving now cannot run the parent's handler here;
  // the child starts with no signal blocked.
  for (int sig = 1; sig < NSIG; ++sig) {
    struct sigaction current;
    if (::sigaction(sig, nullptr, &current) == 0 && current.sa_handler != SIG_DFL &&
        current.sa_handler != SIG_IGN) {
      struct sigaction dfl;
      std::memset(&dfl, 0, sizeof dfl);
      dfl.sa_handler = SIG_DFL;
      ::sigaction(sig, &dfl, nullptr);
    }
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  if (plan.New_Process_Group && ::setpgid(0, 0) != 0) ::_exit(1);

  if (plan.Stdin_File != nullptr) {
    int fd = ::open(plan.Stdin_File, O_RDONLY);
    if (fd < 0 || ::dup2(fd, 0) < 0) ::_exit(1);
    // With descriptor 0 closed in the parent, open can return 0 itself; closing it then would undo
    // the redirection.
    if (fd != 0) ::close(fd);
  }
  if (plan.Stdout_File != nullptr) {
    int fd = ::open(plan.Stdout_File, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0 || ::dup2(fd, 1) < 0) ::_exit(1);
    if (fd != 1) ::close(fd);
  }
  if (plan.Stderr_To_Stdout) {
    // Must follow the redirection of standard output, so that 2 duplicates the new descriptor 1
    // and shares its file offset.
    if (::dup2(1, 2) < 0) ::_exit(1);
  } else if (plan.Stderr_File != nullptr) {
    int fd = ::open(plan.Stderr_File, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0 || ::dup2(fd, 2) < 0) ::_exit(1);
    if (fd != 2) ::close(fd);
  }
  // Comes after the redirections, so relative file names there refer to the parent's directory,
  // while a relative program path is looked up in the new one.
  if (plan.Directory != nullptr && ::chdir(plan.Directory) != 0) ::_exit(1);
#ifdef SYS_close_range
  // One call closes everything from 3 up; where it fails, as on a kernel without it, the loop
  // below does the work.
  if (::syscall(SYS_close_range, 3U, ~0U, 0U) != 0)
#endif
  {
    for (int fd = 3; fd < plan.Open_Max; ++fd) ::close(fd);
  }
  ::execve(plan.Program, plan.Argv, plan.Envp);
  ::_exit(1);
}

class Platform : public Runner {
 public:
  Process_Id Spawn(const std::string& program, const std::vector<std::string>& arguments,
                   const Spawn_Options& options) override {
    std::vector<char*> argv;
    argv.push_back(
        const_cast<char*>(options.Argv0.empty() ? program.c_str() : options.Argv0.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env_text =
        Child_Environment(options.Environment_Changes, options.Replace_Environment);
    std::vector<char*> envp;
    // Points into the strings of env_text, which must not change from here until vfork has
    // returned in the parent.
    for (std::string& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);

    Child_Plan plan;
    plan.Program = program.c_str();
    plan.Argv = argv.data();
    plan.Envp = envp.data();
    plan.Stdin_File = options.Stdin_File.empty() ? nullptr : options.Stdin_File.c_str();
    plan.Stdout_File = options.Stdout_File.empty() ? nullptr : options.Stdout_File.c_str();
    // The names are compared as text. Opening one file twice would give two offsets, and each
    // stream would overwrite the other.
    plan.Stderr_To_Stdout =
        !options.Stderr_File.empty() && options.Stderr_File == options.Stdout_File;
    plan.Stderr_File = options.Stderr_File.empty() || plan.Stderr_To_Stdout
                           ? nullptr
                           : options.Stderr_File.c_str();
    plan.Directory =
        options.Working_Directory.empty() ? nullptr : options.Working_Directory.c_str();
    plan.New_Process_Group = options.New_Process_Group;
    long open_max = ::sysconf(_SC_OPEN_MAX);
    // Bounds the closing loop: 1024 stays 1024, while 1048576 or an unlimited -1 gives 65536.
    plan.Open_Max = open_max > 0 && open_max < 65536 ? static_cast<int>(open_max) : 65536;

    // Every signal stays blocked across vfork, so that no handler of the
    // parent runs in the child while the two share memory.
    sigset_t all, saved;
    sigfillset(&all);
    ::sigprocmask(SIG_SETMASK, &all, &saved);
    pid_t pid = ::vfork();
    if (pid == 0) Run_Child(plan);
    // Keeps the errno of a failed vfork for the caller across the restoring of the mask.
    int saved_errno = errno;
    ::sigprocmask(SIG_SETMASK, &saved, nullptr);
    errno = saved_errno;
    return pid < 0 ? Invalid_Pid : pid;
  }

  Wait_Result Wait(Process_Id pid) override {
    Wait_Result result;
    int status = 0;
    pid_t done;
    do {
      done = ::waitpid(pid, &status, 0);
    } while (done < 0 && errno == EINTR);
    if (done < 0) {
      // errno is ECHILD when pid is not a child of this process or was already waited for.
      result.Outcome = errno == ECHILD ? Wait_Result::No_Child : Wait_Result::Wait_Failed;
      return result;
    }
    Record_End(done, status, result);
    return result;
  }

  Wait_Result Wait_For(Process_Id pid, int timeout_milliseconds) override {
    if (timeout_milliseconds < 0 || pid <= 0) return Wait(pid);
    // A fixed deadline keeps interruptions from stretching the limit: interrupted after 30 of 50
    // ms, the next poll gets about 20.
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_milliseconds);
    auto left = [&] {
      auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      return ms.count() > 0 ? static_cast<int>(ms.count()) : 0;
    };
    Wait_Result result;
#ifdef SYS_pidfd_open
    // A descriptor that becomes readable when the child ends (always
    // closed on exec).
    int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    // A failure here is not reported: the loop below asks waitpid, which tells a running child
    // from a missing one.
    if (pidfd >= 0) {
      int ready;
      do {
        pollfd p{pidfd, POLLIN, 0};
        ready = ::poll(&p, 1, left());
      } while (ready < 0 && errno == EINTR);
      ::close(pidfd);
      // The descriptor only announces the end; Wait still has to collect the status and release
      // the child.
      if (ready > 0) return Wait(pid);
      if (ready < 0) return result;
      result.Timed_Out = true;
      return result;
    }
#endif
    // No process descriptor: look at the child every few milliseconds.
    for (;;) {
      int status = 0;
      // Returns 0 while the child runs. Looking before the limit is tested means a limit of 0
      // still finds a child that has ended.
      pid_t done = ::waitpid(pid, &status, WNOHANG);
      if (done == pid) {
        Record_End(done, status, result);
        return result;
      }
      if (done < 0 && errno != EINTR) {
        result.Outcome = errno == ECHILD ? Wait_Result::No_Child : Wait_Result::Wait_Failed;
        return result;
      }
      if (left() == 0) {
        result.Timed_Out = true;
        return result;
      }
      const timespec pause{0, 2'000'000};
      ::nanosleep(&pause, nullptr);
    }
  }

  bool Kill(Process_Id pid, bool hard) override {
    // The test on pid matters because kill takes -1 as every process it may signal and 0 as the
    // caller's own group; Invalid_Pid thus gives false.
    return pid > 0 && ::kill(pid, hard ? SIGKILL : SIGINT) == 0;
  }
};

constinit Platform* The_Platform = nullptr;
constinit Runner* Installed = nullptr;

}  // namespace

Runner& Platform_Runner() {
  // Made on first use, never destroyed: no work in global constructors.
  if (The_Platform == nullptr) The_Platform = new Platform;
  return *The_Platform;
}

Runner& Current_Runner() { return Installed != nullptr ? *Installed : Platform_Runner(); }
void Set_Runner(Runner* runner) { Installed = runner; }

Process_Id Spawn_No_Wait(const std::string& program, const std::vector<std::string>& arguments,
                         const Spawn_Options& options) {
  return Current_Runner().Spawn(program, arguments, options);
}

int Spawn_And_Wait(const std::string& program, const std::vector<std::string>& arguments,
                   const Spawn_Options& options) {
  Process_Id pid = Current_Runner().Spawn(program, arguments, options);
  if (pid == Invalid_Pid) return -1;
  // Waits for this pid alone, so children started with Spawn_No_Wait are left for their own waits.
  Wait_Result r = Current_Runner().Wait(pid);
  // An exit status of 128 or more is the child's own; only a signal gives -1.
  if (r.Outcome != Wait_Result::Child_Ended || r.Signal != 0 || r.Status < 0) return -1;
  return r.Status;
}

Wait_Result Wait_Any_Child() { return Current_Runner().Wait(-1); }

Wait_Result Wait_Child(Process_Id pid, int timeout_milliseconds) {
  return Current_Runner().Wait_For(pid, timeout_milliseconds);
}

bool Kill_Child(Process_Id pid, bool hard) { return Current_Runner().Kill(pid, hard); }

void Install_Interrupt_Handler(void (*handler)(int), bool only_where_default) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // Blocks all the interrupt signals during the handler, so a SIGTERM cannot cut into the handling
  // of a SIGINT.
  for (int sig : Interrupt_Signals) sigaddset(&action.sa_mask, sig);
  action.sa_flags = SA_RESTART;
  for (int sig : Interrupt_Signals) {
    struct sigaction current;
    if (::sigaction(sig, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    if (only_where_default && current.sa_handler != SIG_DFL) continue;
    ::sigaction(sig, &action, nullptr);
  }
}

// Outside a handler raise normally ends the process at once. The closing _exit uses the numbering
// of Exit_Status_Of, 130 for SIGINT.
void End_By_Signal(int sig) {
  struct sigaction dfl;
  std::memset(&dfl, 0, sizeof dfl);
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  ::raise(sig);
  // Within a handler the signal is blocked: it ends the process as soon
  // as it is let through.
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::_exit(128 + sig);
}

// SIG_BLOCK adds to the mask in force, so instances may nest: the inner one saves, and later
// restores, a mask that still blocks.
Interrupts_Blocked::Interrupts_Blocked() {
  sigset_t block;
  sigemptyset(&block);
  for (int sig : Interrupt_Signals) sigaddset(&block, sig);
  ::sigprocmask(SIG_BLOCK, &block, &Saved_Mask);
}

// An interrupt that arrived meanwhile is pending and is delivered when the restored mask lets it
// through.
Interrupts_Blocked::~Interrupts_Blocked() { ::sigprocmask(SIG_SETMASK, &Saved_Mask, nullptr); }

void Signal_Safe_Write(int fd, const char* text) {
  size_t length = 0;
  while (text[length] != '\0') ++length;
  while (length > 0) {
    ssize_t n = ::write(fd, text, length);
    // Interrupted before anything was written, so the same bytes are tried again; any other
    // failure drops the rest without a report.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    length -= static_cast<size_t>(n);
  }
}

int Number_Of_Processors() {
  long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  // sysconf gives -1 when it cannot tell, which becomes 1.
  return n >= 1 ? static_cast<int>(n) : 1;
}

}  // namespace Process_Services
