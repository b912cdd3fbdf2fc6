// The binder on a realistic closure, measured from outside: 10,000
// packages with spec and body (tests/support/closure_sources.h: each spec
// withing about ten earlier packages, one with clause in ten under pragma
// Elaborate_All, a main withing the packages no other withs), compiled by
// the stand-in in its empty-object mode through the build tool.  The
// staged binder's run as the build tool starts it ("vornbind -x -c
// main.ali") against a plain read of the same library files (the closure's
// and the run time's, as "-A" lists them) by a single-threaded process of
// its own (bench/plain_read.cc), alternately in the same run, on every
// processor, on four and on one (the benchmark's own affinity, which its
// children inherit).  Goal: the binder's median elapsed time at most 1.5 x
// the plain read's on each; its processor time is shown beside it, and the
// binder's own reads of the same files with nothing done with the texts
// (bench/binder_reads.cc: what is left to the binder's work is the
// distance to it), the same reads with every unit, with and dependency
// line found in the binder's memory of lines and nothing more made of them
// (bench/binder_lines.cc: the least a checker of the texts does), the same
// run with every shortcut off (VORN_PLAIN_PATH=1), and the run on a
// closure of one unit (what a run costs whatever the closure).
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "core/core_units.h"
#include "core/process_services.h"
#include "tests/support/closure_sources.h"

namespace {

constexpr int Unit_Count = 10'000;
const std::string Stage_Bin = VORN_STAGE_BIN;

struct Figures {
  double Seconds = -1;  // elapsed; negative when the run failed
  double Cpu_Seconds = 0;
};

double Children_Processor_Seconds() {
  struct rusage usage;
  ::getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

Figures Run(const std::string& dir, const std::string& program,
            const std::vector<std::string>& args, const std::vector<std::string>& env = {},
            const std::string& out = "/dev/null") {
  Process_Services::Spawn_Options options;
  options.Working_Directory = dir;
  options.Stdout_File = out;
  options.Stderr_File = "/dev/null";
  options.Environment_Changes = env;
  const double cpu_before = Children_Processor_Seconds();
  const auto start = std::chrono::steady_clock::now();
  Figures f;
  if (Process_Services::Spawn_And_Wait(program, args, options) != 0) return f;
  f.Seconds = Bench_Support::Seconds_Since(start);
  f.Cpu_Seconds = Children_Processor_Seconds() - cpu_before;
  return f;
}

using Bench_Support::Median;

// The first COUNT processors the benchmark may run on (all of them when
// COUNT is 0); false when there are fewer.
bool Keep_To_Processors(const cpu_set_t& allowed, int count) {
  cpu_set_t set;
  CPU_ZERO(&set);
  int taken = 0;
  for (int c = 0; c < CPU_SETSIZE && (count == 0 || taken < count); ++c) {
    if (!CPU_ISSET(c, &allowed)) continue;
    CPU_SET(c, &set);
    ++taken;
  }
  if (count != 0 && taken < count) return false;
  return ::sched_setaffinity(0, sizeof set, &set) == 0;
}

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "bench_bindo: %s\n", what);
  std::exit(1);
}

}  // namespace

int main() {
  Core_Units::Initialize();
  const std::string dir = Bench_Support::Make_Dir("bench-bindo");
  Closure_Sources::Write(dir, Unit_Count);
  Bench_Support::Write(dir + "/tiny.adb", "procedure Tiny is\nbegin\n   null;\nend Tiny;\n");
  const std::vector<std::string> empty_objects = {"ZQL_STANDIN_OBJECTS=empty"};
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  const std::string jobs = "-j" + std::to_string(std::max(1L, std::min(15L, online)));
  if (Run(dir, Stage_Bin + "/vornmake", {"-q", "-c", jobs, "main.adb"}, empty_objects).Seconds <
          0 ||
      Run(dir, Stage_Bin + "/vornmake", {"-q", "-c", "tiny.adb"}, empty_objects).Seconds < 0)
    Fail("the closure could not be compiled");

  // The files the binder reads, as it lists them.
  const std::string list = dir + "/closure.list";
  if (Run(dir, Stage_Bin + "/vornbind", {"-c", "-A", "main.ali"}, {}, list).Seconds < 0)
    Fail("the binder could not list the closure");
  size_t files = 0, bytes = 0;
  std::string text;
  if (!Bench_Support::For_Each_Listed_Path(list, [&](const std::string& path) {
        if (!Bench_Support::Read_Whole(path[0] == '/' ? path : dir + "/" + path, text))
          return false;
        ++files;
        bytes += text.size() - 1;
        return true;
      }))
    Fail("a listed file cannot be read");
  std::printf("bench_bindo: %d packages compiled by the stand-in, %zu library files, %.1f MB\n",
              Unit_Count, files, static_cast<double>(bytes) / (1 << 20));

  cpu_set_t allowed;
  if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) Fail("no processor set");
  const int all = CPU_COUNT(&allowed);
  const int rounds =
      std::getenv("BENCH_BINDO_ROUNDS") ? std::atoi(std::getenv("BENCH_BINDO_ROUNDS")) : 11;
  int failed = 0;
  for (int processors : {all, 4, 1}) {
    if (processors > all || (processors != all && !Keep_To_Processors(allowed, processors)))
      continue;
    std::vector<double> plain, reads, lines, binder, binder_cpu, off, tiny;
    // Each round runs them back to back, so that they meet the machine in
    // the same state.
    for (int round = 0; round < rounds; ++round) {
      const Figures p = Run(dir, VORN_PLAIN_READ, {list});
      const Figures r = Run(dir, VORN_BINDER_READS, {list});
      const Figures b = Run(dir, Stage_Bin + "/vornbind", {"-x", "-c", "main.ali"});
      const Figures l = Run(dir, VORN_BINDER_LINES, {list});
      const Figures o =
          Run(dir, Stage_Bin + "/vornbind", {"-x", "-c", "main.ali"}, {"VORN_PLAIN_PATH=1"});
      const Figures t = Run(dir, Stage_Bin + "/vornbind", {"-x", "-c", "tiny.ali"});
      if (p.Seconds < 0 || r.Seconds < 0 || l.Seconds < 0 || b.Seconds < 0 || o.Seconds < 0 ||
          t.Seconds < 0)
        Fail("a run failed");
      plain.push_back(p.Seconds);
      reads.push_back(r.Seconds);
      lines.push_back(l.Seconds);
      binder.push_back(b.Seconds);
      binder_cpu.push_back(b.Cpu_Seconds);
      off.push_back(o.Seconds);
      tiny.push_back(t.Seconds);
    }
    const double base = Median(plain), run = Median(binder);
    const double ratio = run / base;
    if (ratio > 1.5) ++failed;
    std::printf("  %2d processor%s (medians of %d rounds):\n", processors,
                processors == 1 ? " " : "s", rounds);
    std::printf("    plain read, a process of its own: %8.2f ms\n", base * 1e3);
    std::printf("    the binder's reads alone:         %8.2f ms, %.2f x the plain read\n",
                Median(reads) * 1e3, Median(reads) / base);
    std::printf("    the same with every line found:   %8.2f ms, %.2f x the plain read\n",
                Median(lines) * 1e3, Median(lines) / base);
    std::printf("    vornbind -x -c main.ali:          %8.2f ms, ratio %.2f (goal <= 1.5)\n",
                run * 1e3, ratio);
    std::printf("    its processor time:               %8.2f ms, %.2f x the plain read\n",
                Median(binder_cpu) * 1e3, Median(binder_cpu) / base);
    std::printf("    every shortcut off:               %8.2f ms, %.2f x the plain read\n",
                Median(off) * 1e3, Median(off) / base);
    std::printf("    vornbind on one unit:             %8.2f ms, %.2f x the plain read\n",
                Median(tiny) * 1e3, Median(tiny) / base);
  }
  Keep_To_Processors(allowed, 0);
  Bench_Support::Remove_Tree(dir);
  if (failed != 0)
    std::printf("  goal missed on %d processor count%s\n", failed, failed == 1 ? "" : "s");
  return 0;
}
