// Start-up cost of the stand-in compiler: one empty-object compilation of a
// two-line spec against a trivial static program, run alternately in the
// same process; the goal is a ratio of the medians of at most 2.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace {

// One run in Dir with standard output and error on /dev/null; the wall time
// in microseconds, or a negative value when the program did not end with
// status 0.
double Time_Run(const std::string& program, std::vector<std::string> args,
                const std::vector<std::string>& environment, const std::string& dir) {
  args.insert(args.begin(), program);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = environment;
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::string old_dir(4096, '\0');
  if (::getcwd(old_dir.data(), old_dir.size()) == nullptr || ::chdir(dir.c_str()) != 0) return -1;
  auto start = std::chrono::steady_clock::now();
  pid_t pid;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  auto end = std::chrono::steady_clock::now();
  if (::chdir(old_dir.c_str()) != 0) return -1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double, std::micro>(end - start).count();
}

using Bench_Support::Median;

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
  const std::string zql = VORN_STAGE_BIN "/" VORN_ZQL_NAME;
  const std::string trivial = VORN_TRIVIAL;
  const std::string dir = Bench_Support::Make_Dir("vorn-bench-standin");
  std::ofstream(dir + "/p.ads") << "package P is\nend P;\n";
  const std::vector<std::string> env = {"PATH=/usr/bin:/bin", "ZQL_STANDIN_OBJECTS=empty",
                                        "TMPDIR=" + dir};
  std::vector<double> zql_times, trivial_times;
  int status = 0;
  for (int i = 0; i < runs + 10; ++i) {
    double a = Time_Run(zql, {"-c", "p.ads"}, env, dir);
    double b = Time_Run(trivial, {}, env, dir);
    if (a < 0 || b < 0) {
      std::fprintf(stderr, "bench_standin_startup: a run failed (%s or %s)\n", zql.c_str(),
                   trivial.c_str());
      status = 1;
      break;
    }
    if (i >= 10) {  // the first runs warm the caches
      zql_times.push_back(a);
      trivial_times.push_back(b);
    }
  }
  for (const char* f : {"/p.ads", "/p.ali", "/p.o"}) ::unlink((dir + f).c_str());
  ::rmdir(dir.c_str());
  if (status != 0) return status;
  double t = Median(zql_times);
  double r = Median(trivial_times);
  double t_best = *std::min_element(zql_times.begin(), zql_times.end());
  double r_best = *std::min_element(trivial_times.begin(), trivial_times.end());
  std::printf(
      "stand-in start-up: zql -c p.ads (empty object) %.1f us, trivial program %.1f us (median of "
      "%d)\n",
      t, r, runs);
  std::printf("stand-in start-up best of %d: zql %.1f us, trivial program %.1f us, ratio %.2f\n",
              runs, t_best, r_best, t_best / r_best);
  std::printf("stand-in start-up ratio: %.2f (goal: at most 2.00)\n", t / r);
  return 0;
}
