/*
 * Starts a program as a child process with files as its standard streams, waits for it within a
 * time limit and hands back what it wrote and how it ended. Run does the work in a fixed order:
 * settle the work directory, write the input files, check that the program can be executed, spawn,
 * interrupt if asked, wait, then read the captures. Run_Tool only supplies the staged path, and
 * Expect_Case turns a table row into options and compares the result. The blocking script serves
 * interrupt tests: its ready file can tell Run when to send the signal.
 */
#include "tests/e2e/harness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/process_services.h"

namespace E2e {

namespace {

// Without a '=', find gives npos and substr keeps the whole entry, so "NAME" and "NAME=value"
// yield the same name.
std::string Name_Of(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// The base environment with the changes applied.
std::vector<std::string> Environment_For(const Run_Options& o, const std::string& work_dir) {
  std::vector<std::string> env;
  if (!o.Replace_Environment) env = Base_Environment(work_dir);
  for (const std::string& change : o.Env) {
    std::string name = Name_Of(change);
    // Erasing first keeps a changed name from appearing twice, and the last change wins:
    // "LC_ALL=fr" replaces the base "LC_ALL=C", while a bare "LC_ALL" only erases it.
    std::erase_if(env, [&](const std::string& e) { return Name_Of(e) == name; });
    if (change.find('=') != std::string::npos) env.push_back(change);
  }
  return env;
}

// Whether PID has ended (its process is a zombie, not yet waited for).
bool Has_Ended(int pid) {
  std::string stat = Test_Support::Read_File("/proc/" + std::to_string(pid) + "/stat");
  size_t paren = stat.rfind(')');
  // The state letter stands two past the ')' that closes the command name. The name may itself
  // contain ')', hence the search from the end: "12 (a) b) Z" gives 'Z'. Text too short to hold a
  // state counts as ended.
  return paren == std::string::npos || paren + 2 >= stat.size() || stat[paren + 2] == 'Z';
}

}  // namespace

std::string Stage_Dir() {
  const char* dir = std::getenv("VORN_STAGE_DIR");
  // An empty value counts as unset. The failure does not stop the test, so callers go on with an
  // empty root and Stage_Program("x") gives "/bin/x".
  if (dir == nullptr || *dir == '\0') {
    ADD_FAILURE() << "VORN_STAGE_DIR is not set";
    return {};
  }
  return dir;
}

std::string Stage_Program(std::string_view tool) {
  return Stage_Dir() + "/bin/" + std::string(tool);
}

std::vector<std::string> Base_Environment(const std::string& work_dir) {
  return {
      "PATH=" + Stage_Dir() + "/bin:/usr/bin:/bin",
      "HOME=" + work_dir,
      "TMPDIR=" + work_dir,
      "LC_ALL=C",
  };
}

Run_Result Run(const std::string& program, const Run_Options& o) {
  Run_Result result;
  std::string own_dir;
  std::string work_dir = o.Work_Dir;
  // own_dir is filled only for a directory made here, and it alone decides the removal later, so a
  // caller's directory is kept.
  if (work_dir.empty())
    work_dir = own_dir = Test_Support::Make_Temp_Dir("vorn-e2e", Test_Support::Temp_Base());
  // Captured streams and standard input live outside the work directory, so
  // that the program sees only what the test put there.
  Temp_Dir capture;
  if (work_dir.empty() || capture.Path().empty()) {
    result.Error = "no temporary directory";
    return result;
  }
  for (const auto& [name, contents] : o.Files) {
    Write_File(work_dir + "/" + name, contents);
  }
  std::string out_path = o.Stdout_File.empty() ? capture / "stdout" : o.Stdout_File;
  std::string err_path = capture / "stderr";
  std::string in_path = "/dev/null";
  if (o.Stdin) {
    in_path = capture / "stdin";
    Write_File(in_path, *o.Stdin);
  }

  // A program that cannot be executed at all is told apart from one that
  // ran and failed: the child of the process services would only end with
  // status 1.  A relative program is taken from the work directory, as the
  // child starts it there.
  std::string checked = !program.empty() && program[0] == '/' ? program : work_dir + "/" + program;
  if (::access(checked.c_str(), X_OK) != 0) {
    result.Status = 127;
    result.Stderr = "e2e harness: exec failed\n";
    if (!own_dir.empty()) Remove_Tree(own_dir);
    return result;
  }

  Process_Services::Spawn_Options spawn;
  spawn.Environment_Changes = Environment_For(o, work_dir);
  // Environment_For has already merged the base and the changes, so the list must stand as the
  // whole environment, not be added to the harness's own.
  spawn.Replace_Environment = true;
  spawn.Stdin_File = in_path;
  spawn.Stdout_File = out_path;
  spawn.Stderr_File = err_path;
  spawn.Working_Directory = work_dir;
  spawn.Argv0 = o.Argv0;
  // A kill with -pid addresses the group whose id is pid, which exists only when the child leads a
  // group of its own.
  spawn.New_Process_Group = o.Interrupt_Signal != 0 && o.Interrupt_Group;
  Process_Services::Process_Id pid = Process_Services::Spawn_No_Wait(program, o.Args, spawn);
  if (pid == Process_Services::Invalid_Pid) {
    result.Error = std::string("cannot start ") + program + ": " + std::strerror(errno);
  } else {
    // Has_Ended looks at the child without reaping it, so the pid still belongs to it when the
    // signal is sent, even if it ended early.
    if (o.Interrupt_Signal != 0) {
      // Once the moment has come, or the program has ended without it.
      Test_Support::Wait_Until([&] { return File_Exists(o.Interrupt_When) || Has_Ended(pid); },
                               o.Timeout_Seconds * 1000);
      ::kill(o.Interrupt_Group ? -pid : pid, o.Interrupt_Signal);
    }
    // In milliseconds: 60 gives 60000. Zero, a negative limit or one from 2147483 seconds up gives
    // -1, which keeps the product within an int.
    int limit = o.Timeout_Seconds > 0 && o.Timeout_Seconds < INT32_MAX / 1000
                    ? o.Timeout_Seconds * 1000
                    : -1;
    Process_Services::Wait_Result w = Process_Services::Wait_Child(pid, limit);
    // The second wait collects the killed child, so Status and Signal then describe the kill.
    // Timed_Out is noted first because w is overwritten.
    if (w.Timed_Out) {
      result.Timed_Out = true;
      Process_Services::Kill_Child(pid, true);
      w = Process_Services::Wait_Child(pid);
    }
    if (w.Outcome != Process_Services::Wait_Result::Child_Ended) {
      result.Error = "the wait for the child failed";
    } else {
      result.Status = w.Status;
      result.Signal = w.Signal;
    }
  }
  // The captures are complete only after the wait. A caller's own file is not read back:
  // "/dev/full", for one, would yield zeros without end.
  if (o.Stdout_File.empty()) result.Stdout = Read_File(out_path);
  result.Stderr = Read_File(err_path);
  if (!own_dir.empty()) Remove_Tree(own_dir);
  return result;
}

Run_Result Run_Tool(std::string_view tool, const Run_Options& options) {
  return Run(Stage_Program(tool), options);
}

// The process id is written to a ".new" file and then renamed, so whoever sees the ready file
// finds the whole number in it. Because of the exec, sleep keeps that id. The path stands in
// single quotes in the script, so it must not contain one.
std::string Write_Blocking_Program(const std::string& dir, const std::string& name) {
  const std::string path = dir + "/" + name;
  const std::string ready = path + ".ready";
  Write_File(path,
             "#!/bin/sh\n"
             "out=\n"
             "while [ $# -gt 0 ]; do\n"
             "  if [ \"$1\" = -o ]; then out=$2; fi\n"
             "  shift\n"
             "done\n"
             "if [ -n \"$out\" ]; then printf partial > \"$out\"; fi\n"
             "echo $$ > '" +
                 ready + ".new' && mv '" + ready + ".new' '" + ready +
                 "'\n"
                 "exec sleep 3600\n");
  ::chmod(path.c_str(), 0755);
  return path;
}

void Stop_Blocking_Program(const std::string& ready) {
  // The script itself, or the blocking command it has become.
  const int pid = std::atoi(Read_File(ready).c_str());
  const std::string script = ready.substr(0, ready.size() - std::string_view(".ready").size());
  const std::string command = Read_File("/proc/" + std::to_string(pid) + "/cmdline");
  // The id may have passed to another process since, so the command line must still name the
  // script or begin with "sleep". A missing ready file gives 0, and kill with 0 would signal the
  // test's own process group.
  if (pid > 0 && (command.find(script) != std::string::npos || command.rfind("sleep", 0) == 0))
    ::kill(pid, SIGKILL);
}

void Expect_Case(std::string_view tool, const Case& c) {
  Run_Options o;
  o.Args = c.Args;
  o.Env = c.Env;
  o.Stdin = c.Stdin;
  o.Stdout_File = c.Stdout_File;
  Run_Result r = Run_Tool(tool, o);
  // Every case fails on the same lines below, so the trace is what tells the rows apart.
  SCOPED_TRACE(std::string(tool) + ": " + c.Name);
  EXPECT_EQ(r.Error, "");
  EXPECT_FALSE(r.Timed_Out);
  if (c.Stdout_File.empty()) {
    EXPECT_EQ(r.Stdout, c.Stdout);
  }
  EXPECT_EQ(r.Stderr, c.Stderr);
  EXPECT_EQ(r.Status, c.Status);
}

void Expect_Cases(std::string_view tool, const std::vector<Case>& cases) {
  for (const Case& c : cases) Expect_Case(tool, c);
}

std::string Read_File(const std::string& path) { return Test_Support::Read_File_Or_Empty(path); }

}  // namespace E2e
