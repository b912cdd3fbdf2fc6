// The graph-based elaboration order of a generated closure: 10,000 units,
// each a spec and a body whose body withs about ten earlier specs (every
// fifth under Elaborate_All) and whose elaboration calls a routine of one
// of them, and a main that withs them all.  Reported beside a plain read of
// the same library files in the same run: the order computed here on the
// tables read, and the staged binder run as the build tool runs it
// ("vornbind -x -c" on the main's library file), and the same run on a
// closure of one unit (what a run costs whatever the closure); goal: the
// binder's run at most 2 times the plain read.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bind/order/bindo.h"
#include "bind/order/order_options.h"
#include "core/core_units.h"
#include "core/namet.h"
#include "core/process_services.h"
#include "libinfo/ali.h"
#include "libinfo/libinfo_units.h"
#include "source/source_units.h"

namespace {

constexpr int Unit_Count = 10'000;

std::string Name_Of(int k) { return "pkg_" + std::to_string(k); }

std::string Generate(int k) {
  const std::string unit = Name_Of(k);
  std::string t = "V \"VORN Lib v14\"\nP\nR " + std::string(110, 'n') + "\n";
  t += "U " + unit + "%b " + unit + ".adb 1a2b3c4d\n";
  int callee = -1;
  for (int i = 0; i < 10 && k > 0; ++i) {
    int span = k < 300 ? k : 300;
    int j = k - 1 - (k * 7 + i * 13) % span;
    if (callee < 0) callee = j;
    t += "W " + Name_Of(j) + "%s " + Name_Of(j) + ".ads " + Name_Of(j) + ".ali";
    if (i % 5 == 4) t += " EA";
    t += "\n";
  }
  t += "U " + unit + "%s " + unit + ".ads 5e6f7a8b\n";
  t += "D " + unit + ".adb 20240102030405 12345678\n";
  t += "D " + unit + ".ads 20240102030405 12345679\n";
  t += "G a e\n";
  t += "G c b b b [" + unit + "__elab_body " + unit + " 1 1 none]\n";
  t += "G c Z s b [f " + unit + " 2 4 none]\n";
  if (callee >= 0)
    t += "G r c none [" + unit + "__elab_body " + unit + " 1 1 none] [f " + Name_Of(callee) +
         " 2 4 none]\n";
  return t;
}

using Bench_Support::Read_Whole;
using Bench_Support::Seconds_Since;

}  // namespace

int main() {
  Core_Units::Initialize();
  Source_Units::Initialize();
  Libinfo_Units::Initialize();
  Bindo::Order_Opt = {};

  std::string dir = Bench_Support::Make_Dir("bench-bindo");
  std::vector<std::string> paths;
  for (int k = 0; k < Unit_Count; ++k) {
    std::string path = dir + "/" + Name_Of(k) + ".ali";
    std::string text = Generate(k);
    FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr || std::fwrite(text.data(), 1, text.size(), f) != text.size()) return 1;
    std::fclose(f);
    paths.push_back(path);
  }

  {
    std::string main = "V \"VORN Lib v14\"\nM P W=b\nP\nR " + std::string(110, 'n') + "\n";
    main += "U main%b main.adb 11111111 SU\n";
    for (int k = 0; k < Unit_Count; ++k)
      main += "W " + Name_Of(k) + "%s " + Name_Of(k) + ".ads " + Name_Of(k) + ".ali\n";
    main += "D main.adb 20240102030405 11111111\n";
    FILE* f = std::fopen((dir + "/main.ali").c_str(), "w");
    if (f == nullptr || std::fwrite(main.data(), 1, main.size(), f) != main.size()) return 1;
    std::fclose(f);
  }

  {
    // A closure of one unit: what the binder's run costs besides the
    // closure's size (start-up, the run-time's library file, the checks).
    std::string tiny = "V \"VORN Lib v14\"\nM P W=b\nP\nR " + std::string(110, 'n') + "\n";
    tiny += "U tiny%b tiny.adb 11111111 SU\nD tiny.adb 20240102030405 11111111\n";
    FILE* f = std::fopen((dir + "/tiny.ali").c_str(), "w");
    if (f == nullptr || std::fwrite(tiny.data(), 1, tiny.size(), f) != tiny.size()) return 1;
    std::fclose(f);
  }

  std::string text;
  double best_plain = 1e9, best_scan = 1e9, best_order = 1e9;
  double best_binder = -1, best_tiny = -1, best_binder_cpu = -1;
  size_t checked = 0, units = 0;
  // Each round times the plain read and the binder's run back to back, so
  // that both meet the machine in the same state; each figure is the best
  // of its rounds.
  const int rounds =
      std::getenv("BENCH_BINDO_ROUNDS") ? std::atoi(std::getenv("BENCH_BINDO_ROUNDS")) : 7;
#ifdef VORN_STAGE_BIN
  Process_Services::Spawn_Options options;
  options.Working_Directory = dir;
  options.Stdout_File = options.Stderr_File = "/dev/null";
  // The elapsed seconds of one binder run on LIB, or -1 when it failed;
  // CPU receives its processor time, user and system, of all its threads.
  auto binder_run = [&](const char* lib, double& cpu) {
    auto processor_seconds = [] {
      struct rusage usage;
      ::getrusage(RUSAGE_CHILDREN, &usage);
      return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
             static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    };
    const double cpu_before = processor_seconds();
    auto start = std::chrono::steady_clock::now();
    if (Process_Services::Spawn_And_Wait(VORN_STAGE_BIN "/vornbind", {"-x", "-c", lib}, options) !=
        0)
      return -1.0;
    const double elapsed = Seconds_Since(start);
    cpu = processor_seconds() - cpu_before;
    return elapsed;
  };
#endif
  for (int round = 0; round < rounds; ++round) {
    auto start = std::chrono::steady_clock::now();
    for (const std::string& p : paths) {
      Read_Whole(p, text);
      checked += text.size();
    }
    best_plain = std::min(best_plain, Seconds_Since(start));

#ifdef VORN_STAGE_BIN
    double cpu = 0;
    double t = binder_run("main.ali", cpu);
    if (t < 0) {
      std::fprintf(stderr, "bench_bindo: the binder failed on the closure\n");
      return 1;
    }
    if (best_binder < 0 || t < best_binder) best_binder = t;
    if (best_binder_cpu < 0 || cpu < best_binder_cpu) best_binder_cpu = cpu;
    t = binder_run("tiny.ali", cpu);
    if (t < 0) {
      std::fprintf(stderr, "bench_bindo: the binder failed on the one-unit closure\n");
      return 1;
    }
    if (best_tiny < 0 || t < best_tiny) best_tiny = t;
#endif

    ALI::Reset_ALI_Tables();
    start = std::chrono::steady_clock::now();
    for (const std::string& p : paths) {
      Read_Whole(p, text);
      std::string_view name = std::string_view(p).substr(dir.size() + 1);
      if (ALI::Scan_ALI(Namet::Find_Name_For_Text(name), text,
                        {.Quiet_Format_Errors = true, .Skip_Keys = "X"}) == 0) {
        std::fprintf(stderr, "bench_bindo: %s rejected\n", p.c_str());
        return 1;
      }
    }
    best_scan = std::min(best_scan, Seconds_Since(start));

    Bindo::Elaboration_Order order;
    start = std::chrono::steady_clock::now();
    Bindo::Select_Elaboration_Order(order, Types::No_Name);
    best_order = std::min(best_order, Seconds_Since(start));
    units = order.size();
  }
  for (const std::string& p : paths) ::unlink(p.c_str());
  ::unlink((dir + "/main.ali").c_str());
  ::unlink((dir + "/tiny.ali").c_str());
  ::rmdir(dir.c_str());

  std::printf("bench_bindo: %d library files, %zu units ordered\n", Unit_Count, units);
  std::printf("  plain read:             %8.2f ms\n", best_plain * 1e3);
  std::printf("  read and scan:          %8.2f ms\n", best_scan * 1e3);
  std::printf("  elaboration order:      %8.2f ms\n", best_order * 1e3);
  std::printf("  scan and order:         %8.2f x the plain read\n",
              (best_scan + best_order) / best_plain);
  if (best_tiny >= 0)
    std::printf("  vornbind on one unit:   %8.2f ms, %.2f x the plain read\n", best_tiny * 1e3,
                best_tiny / best_plain);
  if (best_binder >= 0) {
    std::printf("  vornbind -x -c:         %8.2f ms, %.2f x the plain read (goal <= 2)\n",
                best_binder * 1e3, best_binder / best_plain);
    // The library files are read by worker threads beside the scan: the
    // processor time, all threads together, is shown beside the elapsed.
    std::printf("  its processor time:     %8.2f ms, %.2f x the plain read\n",
                best_binder_cpu * 1e3, best_binder_cpu / best_plain);
  }
  return checked == 0 || units != 2 * Unit_Count;
}
