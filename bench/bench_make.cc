// The build tool's speed.
//
// 1. No-op builds: a generated project of 1,000 and 10,000 package specs
//    (groups of 30, each spec withing about five specs of its own group and
//    five of a shared base group, so that every unit depends on some 40-50
//    sources at both sizes) and a main withing them all, built once with the
//    stand-in compiler in empty-object mode.  Then `vornmake -c -q` with
//    nothing to do against ninja's no-op on the equivalent graph (each unit a
//    stamp file depending on exactly the sources its library file lists),
//    alternately in the same run; the goal is a ratio of at most 1.0 at both
//    sizes, with a cost per unit that does not grow.  The processor times of
//    the same runs (user and system) are compared too, being less shaken by
//    other work on the machine, and the build tool's peak resident memory is
//    printed (goal: under 100 MB at 10,000 units).
// 2. Compilations: a build of 300 sources one at a time against the same
//    compilations started directly one after another (the difference is the
//    build tool's own cost per compilation); and "-j15" over 1,500 sources whose
//    compilations each wait 50 ms, against the ideal of their total time
//    divided by 15 (goal: at least 90 %).
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"

extern char** environ;

namespace {

const std::string Stage_Bin = VORN_STAGE_BIN;

struct Run_Figures {
  double Seconds = -1;
  double Cpu_Seconds = -1;  // user and system time of the process
  long Max_Rss_Kb = 0;
};

// Runs PROGRAM in DIR with the extra environment; standard output and
// error to /dev/null.  Seconds is negative when it did not end with status 0.
Run_Figures Run(const std::string& dir, const std::string& program, std::vector<std::string> args,
                const std::vector<std::string>& env = {}) {
  args.insert(args.begin(), program);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) env_text.emplace_back(*e);
  for (const std::string& e : env) env_text.push_back(e);
  std::vector<char*> envp;
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  Run_Figures figures;
  auto start = std::chrono::steady_clock::now();
  pid_t pid;
  int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return figures;
  int status = 0;
  struct rusage usage;
  while (wait4(pid, &status, 0, &usage) < 0) {
  }
  auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return figures;
  figures.Seconds = std::chrono::duration<double>(end - start).count();
  figures.Cpu_Seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  figures.Max_Rss_Kb = usage.ru_maxrss;
  return figures;
}

using Bench_Support::Make_Dir;
using Bench_Support::Unit;
using Bench_Support::Write;

void Remove_Dir(const std::string& dir) {
  std::string rm = "/bin/rm";
  Run("/", rm, {"-rf", dir});
}

// A main withing every one of COUNT specs, each spec withing WITHS specs
// chosen at random as the header says (none with BASE_WITHS = 0).
void Generate(const std::string& dir, int count, int own_withs, int base_withs) {
  std::mt19937 random(12345);
  std::string main_text;
  for (int i = 0; i < count; ++i) {
    int group = i / 30;
    std::set<int> withs;
    auto pick = [&](int first, int last, int how_many) {
      for (int k = 0; k < how_many && last > first; ++k) {
        std::uniform_int_distribution<int> d(first, last - 1);
        withs.insert(d(random));
      }
    };
    pick(group * 30, i, own_withs);
    if (group > 0) pick(0, 30, base_withs);
    std::string text;
    for (int w : withs) text += "with " + Unit(w) + ";\n";
    text += "package " + Unit(i) + " is\nend " + Unit(i) + ";\n";
    Write(dir + "/" + Unit(i) + ".ads", text);
    main_text += "with " + Unit(i) + ";\n";
  }
  main_text += "procedure Main is\nbegin\n   null;\nend Main;\n";
  Write(dir + "/main.adb", main_text);
}

// The equivalent graph: a stamp per library file, depending on the sources
// that the library file lists.
void Write_Ninja_File(const std::string& dir, int count) {
  std::string text = "rule stamp\n  command = touch $out\n";
  for (int i = 0; i <= count; ++i) {
    std::string name = i == count ? "main" : Unit(i);
    std::ifstream in(dir + "/" + name + ".ali");
    std::string line, deps;
    while (std::getline(in, line))
      if (line.size() > 2 && line[0] == 'D' && line[1] == ' ')
        deps += " " + line.substr(2, line.find(' ', 2) - 2);
    text += "build " + name + ".stamp: stamp" + deps + "\n";
  }
  Write(dir + "/bench.ninja", text);
}

using Bench_Support::Median;

int Jobs() { return std::max(1, std::min(8, static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)))); }

bool No_Op(int count, int runs) {
  std::string dir = Make_Dir();
  Generate(dir, count, 5, 5);
  const std::string make = Stage_Bin + "/vornmake";
  const std::vector<std::string> env = {"ZQL_STANDIN_OBJECTS=empty"};
  Run_Figures build = Run(dir, make, {"-q", "-c", "-j" + std::to_string(Jobs()), "main.adb"}, env);
  if (build.Seconds < 0) {
    std::fprintf(stderr, "bench_make: the first build of %d units failed in %s\n", count,
                 dir.c_str());
    return false;
  }
  Write_Ninja_File(dir, count);
  if (Run(dir, "ninja", {"-f", "bench.ninja"}).Seconds < 0) {
    std::fprintf(stderr, "bench_make: ninja failed in %s\n", dir.c_str());
    return false;
  }
  std::vector<double> make_times, ninja_times, make_cpu, ninja_cpu;
  long rss = 0;
  for (int r = 0; r < runs; ++r) {
    Run_Figures m = Run(dir, make, {"-q", "-c", "main.adb"}, env);
    Run_Figures n = Run(dir, "ninja", {"-f", "bench.ninja"});
    if (m.Seconds < 0 || n.Seconds < 0) {
      std::fprintf(stderr, "bench_make: a no-op run failed in %s\n", dir.c_str());
      return false;
    }
    make_times.push_back(m.Seconds);
    ninja_times.push_back(n.Seconds);
    make_cpu.push_back(m.Cpu_Seconds);
    ninja_cpu.push_back(n.Cpu_Seconds);
    rss = std::max(rss, m.Max_Rss_Kb);
  }
  double m = Median(make_times), n = Median(ninja_times);
  // The processor time of the same runs: on a machine shared with other
  // work it varies less than the elapsed time.
  double mc = Median(make_cpu), nc = Median(ninja_cpu);
  std::printf(
      "no-op build, %5d units: vornmake %8.1f ms (%6.2f us/unit), ninja %8.1f ms, ratio %.2f "
      "(goal <= 1.0); processor time %.1f ms against %.1f ms, ratio %.2f; vornmake peak memory "
      "%.1f MB (goal < 100)\n",
      count, m * 1e3, m * 1e6 / count, n * 1e3, m / n, mc * 1e3, nc * 1e3, nc > 0 ? mc / nc : 0.0,
      static_cast<double>(rss) / 1024.0);
  Remove_Dir(dir);
  return true;
}

// The durations of the stand-in's compilations in its log.
double Logged_Compile_Seconds(const std::string& log, int& count) {
  std::ifstream in(log);
  std::string pid, mode, rest;
  double start, end, total = 0;
  count = 0;
  while (in >> pid >> start >> end >> mode && std::getline(in, rest)) {
    if (mode != "compile") continue;
    total += end - start;
    ++count;
  }
  return total;
}

bool Compilations() {
  std::string dir = Make_Dir();
  const std::string make = Stage_Bin + "/vornmake";
  const std::string log = dir + "/zql.log";
  // Cost per compilation, one at a time: the build against the same
  // compilations started directly, one after another.
  Generate(dir, 300, 0, 0);
  const std::string zql = Stage_Bin + "/mipsel-linux-qob-zql-14";
  const std::vector<std::string> empty = {"ZQL_STANDIN_OBJECTS=empty"};
  double direct = 0;
  for (int i = 0; i < 300; ++i) {
    Run_Figures one = Run(dir, zql, {"-c", Unit(i) + ".ads"}, empty);
    if (one.Seconds < 0) {
      std::fprintf(stderr, "bench_make: a direct compilation failed in %s\n", dir.c_str());
      return false;
    }
    direct += one.Seconds;
  }
  Run_Figures main_alone = Run(dir, zql, {"-c", "main.adb"}, empty);
  direct += main_alone.Seconds;
  Run_Figures serial = Run(dir, make, {"-q", "-c", "-f", "main.adb"},
                           {"ZQL_STANDIN_OBJECTS=empty", "ZQL_STANDIN_LOG=" + log});
  int compiled = 0;
  double compiling = Logged_Compile_Seconds(log, compiled);
  if (serial.Seconds < 0 || compiled == 0 || main_alone.Seconds < 0) {
    std::fprintf(stderr, "bench_make: the serial build failed in %s\n", dir.c_str());
    return false;
  }
  double own = (serial.Seconds - direct) / compiled, standin = direct / compiled;
  std::printf(
      "per compilation: vornmake %.2f ms against the compiler started directly %.2f ms, "
      "the build tool's own cost %.2f ms, ratio %.2f\n",
      serial.Seconds * 1e3 / compiled, standin * 1e3, own * 1e3, serial.Seconds / direct);
  Remove_Dir(dir);
  // Parallel efficiency.
  dir = Make_Dir();
  Generate(dir, 1500, 0, 0);
  const std::string log2 = dir + "/zql.log";
  Run_Figures parallel =
      Run(dir, make, {"-q", "-c", "-f", "-j15", "main.adb"},
          {"ZQL_STANDIN_OBJECTS=empty", "ZQL_STANDIN_DELAY_MS=50", "ZQL_STANDIN_LOG=" + log2});
  compiling = Logged_Compile_Seconds(log2, compiled);
  if (parallel.Seconds < 0 || compiled == 0) {
    std::fprintf(stderr, "bench_make: the parallel build failed in %s\n", dir.c_str());
    return false;
  }
  double ideal = compiling / 15;
  std::printf(
      "-j15, %d compilations of 50 ms: %.2f s against the ideal %.2f s, efficiency %.0f %% "
      "(goal >= 90 %%)\n",
      compiled, parallel.Seconds, ideal, 100 * ideal / parallel.Seconds);
  Remove_Dir(dir);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Eleven no-op runs of each by default: the medians of fewer move with
  // whatever else the machine runs.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
  if (Run("/", "ninja", {"--version"}).Seconds < 0) {
    std::fprintf(stderr,
                 "bench_make: ninja is not installed (scripts/bench.sh installs ninja-build)\n");
    return 1;
  }
  if (!No_Op(1000, runs)) return 1;
  if (!No_Op(10000, runs)) return 1;
  // "bench_make RUNS noop": the no-op builds alone.
  if (argc > 2 && std::string(argv[2]) == "noop") return 0;
  if (!Compilations()) return 1;
  return 0;
}
