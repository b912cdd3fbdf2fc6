// Start-up cost: `vornkr --version` against a trivial program linked the
// same way, run alternately in the same process; the goal is a ratio of the
// medians of at most 1.5.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "core/process_services.h"

namespace {

// One run with standard output on /dev/null; the wall time in microseconds,
// or a negative value when the program did not end with status 0.
double Time_Run(const std::string& program, const std::vector<std::string>& args) {
  Process_Services::Spawn_Options options;
  options.Stdout_File = "/dev/null";
  auto start = std::chrono::steady_clock::now();
  Process_Services::Process_Id pid = Process_Services::Spawn_No_Wait(program, args, options);
  if (pid == Process_Services::Invalid_Pid) return -1;
  Process_Services::Wait_Result w = Process_Services::Wait_Child(pid);
  auto end = std::chrono::steady_clock::now();
  if (w.Outcome != Process_Services::Wait_Result::Child_Ended || !w.Success) return -1;
  return std::chrono::duration<double, std::micro>(end - start).count();
}

using Bench_Support::Median;

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
  const std::string tool = VORN_STAGE_BIN "/vornkr";
  const std::string trivial = VORN_TRIVIAL;
  std::vector<double> tool_times, trivial_times;
  for (int i = 0; i < runs + 10; ++i) {
    double a = Time_Run(tool, {"--version"});
    double b = Time_Run(trivial, {});
    if (a < 0 || b < 0) {
      std::fprintf(stderr, "bench_startup: a run failed (%s or %s)\n", tool.c_str(),
                   trivial.c_str());
      return 1;
    }
    if (i >= 10) {  // the first runs warm the caches
      tool_times.push_back(a);
      trivial_times.push_back(b);
    }
  }
  double t = Median(tool_times);
  double r = Median(trivial_times);
  std::printf("start-up: vornkr --version %.1f us, trivial program %.1f us (median of %d)\n", t, r,
              runs);
  std::printf("start-up ratio: %.2f (goal: at most 1.50)\n", t / r);
  return 0;
}
