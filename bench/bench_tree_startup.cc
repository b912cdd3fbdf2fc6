// Start-up cost of the tree: a program that runs the core, source and tree
// start-up against `vornkr --version`, which carries no tree, run alternately
// in the same process.  Goals: at most 1 ms more wall time (median) and at
// most 3 MB more peak resident memory.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Run_Figures {
  double Micros = -1;
  long Max_Rss_Kb = 0;
};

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
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return figures;
  auto end = std::chrono::steady_clock::now();
  figures.Micros = std::chrono::duration<double, std::micro>(end - start).count();
  figures.Max_Rss_Kb = usage.ru_maxrss;
  return figures;
}

template <typename T>
T Median(std::vector<T> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
  const std::string tree = VORN_TREE_PROBE;
  const std::string plain = VORN_STAGE_BIN "/vornkr";
  std::vector<double> tree_times, plain_times;
  std::vector<long> tree_rss, plain_rss;
  for (int i = 0; i < runs + 10; ++i) {
    Run_Figures a = Time_Run(tree, {});
    Run_Figures b = Time_Run(plain, {"--version"});
    if (a.Micros < 0 || b.Micros < 0) {
      std::fprintf(stderr, "bench_tree_startup: a run failed (%s or %s)\n", tree.c_str(), plain.c_str());
      return 1;
    }
    if (i >= 10) {
      tree_times.push_back(a.Micros);
      plain_times.push_back(b.Micros);
      tree_rss.push_back(a.Max_Rss_Kb);
      plain_rss.push_back(b.Max_Rss_Kb);
    }
  }
  double t = Median(tree_times), p = Median(plain_times);
  long tr = Median(tree_rss), pr = Median(plain_rss);
  std::printf("tree start-up: %.1f us, vornkr --version %.1f us (median of %d): ratio %.2f, %+.1f us "
              "(goal: at most +1000 us)\n",
              t, p, runs, t / p, t - p);
  std::printf("tree start-up resident: %ld KB, vornkr --version %ld KB: ratio %.2f, %+ld KB "
              "(goal: at most +3072 KB)\n",
              tr, pr, static_cast<double>(tr) / static_cast<double>(pr), tr - pr);
  return 0;
}
