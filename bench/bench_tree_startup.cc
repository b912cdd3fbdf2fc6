// Start-up cost of the tree: a program that runs the core, source and tree
// start-up against `vornkr --version`, which carries no tree, run alternately
// in the same process.  Goals: at most 1 ms more wall time (median) and at
// most 3 MB more peak resident memory.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_support.h"

extern char** environ;

namespace {

// A negative time marks a failed run, which no measured duration can be, so callers test for below
// zero.
struct Run_Figures {
  double Micros = -1;
};

// The argument pointers refer to the caller's strings, which outlive the call, and the list must
// end in a null pointer. The clock runs from just before the spawn until the child has been waited
// for, so process creation and exit are both counted.
Run_Figures Time_Run(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  Run_Figures figures;
  auto start = std::chrono::steady_clock::now();
  pid_t pid;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return figures;
  int status = 0;
  // A child that was killed or returned a nonzero status counts as failed, so that an early exit
  // is not taken for a fast run.
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return figures;
  auto end = std::chrono::steady_clock::now();
  figures.Micros = std::chrono::duration<double, std::micro>(end - start).count();
  return figures;
}

// The peak resident size of one run, measured by the small static runner.
long Resident_Kb(const std::string& program, const std::vector<std::string>& args) {
  // mkstemp fills in the X's and creates the file. Only its name is needed, since the runner opens
  // it itself, so the descriptor is closed at once.
  char path[] = "/tmp/vorn-rss-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return -1;
  close(fd);
  std::vector<std::string> runner_args = {path, program};
  runner_args.insert(runner_args.end(), args.begin(), args.end());
  // Stays -1 when the runner fails, the file cannot be opened or it holds no number. The temporary
  // file is removed in each of these cases too.
  long kb = -1;
  if (Time_Run(VORN_RSS_RUNNER, runner_args).Micros >= 0) {
    if (FILE* in = std::fopen(path, "r")) {
      if (std::fscanf(in, "%ld", &kb) != 1) kb = -1;
      std::fclose(in);
    }
  }
  unlink(path);
  return kb;
}

using Bench_Support::Median;

}  // namespace

int main(int argc, char** argv) {
  // Text that is not a number reads as 0 and is raised to 1, so there is at least one sample for
  // the median.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
  const std::string tree = VORN_TREE_PROBE;
  const std::string plain = VORN_STAGE_BIN "/vornkr";
  std::vector<double> tree_times, plain_times;
  std::vector<long> tree_rss, plain_rss;
  // The first ten pairs warm up the caches and are only checked for failure: with 300 runs asked
  // for, 310 pairs are started and 300 kept.
  for (int i = 0; i < runs + 10; ++i) {
    Run_Figures a = Time_Run(tree, {});
    Run_Figures b = Time_Run(plain, {"--version"});
    if (a.Micros < 0 || b.Micros < 0) {
      std::fprintf(stderr, "bench_tree_startup: a run failed (%s or %s)\n", tree.c_str(),
                   plain.c_str());
      return 1;
    }
    if (i >= 10) {
      tree_times.push_back(a.Micros);
      plain_times.push_back(b.Micros);
    }
  }
  // Memory is measured in a loop of its own, because these runs go through the runner, whose own
  // start would otherwise disturb the timings.
  for (int i = 0; i < 21; ++i) {
    long a = Resident_Kb(tree, {});
    long b = Resident_Kb(plain, {"--version"});
    if (a < 0 || b < 0) {
      std::fprintf(stderr, "bench_tree_startup: a resident-size run failed\n");
      return 1;
    }
    tree_rss.push_back(a);
    plain_rss.push_back(b);
  }
  double t = Median(tree_times), p = Median(plain_times);
  long tr = Median(tree_rss), pr = Median(plain_rss);
  std::printf(
      "tree start-up: %.1f us, vornkr --version %.1f us (median of %d): ratio %.2f, %+.1f us "
      "(goal: at most +1000 us)\n",
      t, p, runs, t / p, t - p);
  std::printf(
      "tree start-up resident: %ld KB, vornkr --version %ld KB: ratio %.2f, %+ld KB "
      "(median of 21; goal: at most +3072 KB)\n",
      tr, pr, static_cast<double>(tr) / static_cast<double>(pr), tr - pr);
  // The goals are printed but not enforced: the status is nonzero only when a run failed.
  return 0;
}
