// The cost of starting a program does not grow with the parent's memory:
// starting and waiting for a trivial static program through Spawn_No_Wait
// from this process while it holds 256 MB (every page touched), against the
// same while it holds about 5 MB, in alternating rounds; the goal is a ratio
// of the medians of at most 1.2.
#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "core/process_services.h"

namespace {

constexpr size_t Megabyte = size_t{1} << 20;

// One start and wait with standard output on /dev/null: the wall time in
// microseconds, or a negative value when the program did not end with 0.
double Time_Start(const std::string& program) {
  Process_Services::Spawn_Options options;
  options.Stdout_File = "/dev/null";
  auto start = std::chrono::steady_clock::now();
  Process_Services::Process_Id pid = Process_Services::Spawn_No_Wait(program, {}, options);
  if (pid == Process_Services::Invalid_Pid) return -1;
  Process_Services::Wait_Result w = Process_Services::Wait_Child(pid);
  auto end = std::chrono::steady_clock::now();
  if (w.Outcome != Process_Services::Wait_Result::Child_Ended || !w.Success) return -1;
  return std::chrono::duration<double, std::micro>(end - start).count();
}

// The resident size of this process in bytes (0 when it cannot be read).
size_t Resident_Bytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.compare(0, 6, "VmRSS:") == 0)
      return std::strtoull(line.c_str() + 6, nullptr, 10) * 1024;
  return 0;
}

// An anonymous mapping of SIZE bytes with every page written.
struct Held_Memory {
  void* Base = MAP_FAILED;
  size_t Size = 0;
  explicit Held_Memory(size_t size) : Size(size) {
    if (size == 0) return;
    Base = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (Base != MAP_FAILED) std::memset(Base, 0x5a, size);
  }
  ~Held_Memory() {
    if (Base != MAP_FAILED) ::munmap(Base, Size);
  }
  bool Failed() const { return Size != 0 && Base == MAP_FAILED; }
};

using Bench_Support::Median;

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
  const std::string trivial = VORN_TRIVIAL;
  constexpr int Rounds = 10;
  const int per_round = std::max(1, runs / Rounds);
  // The small parent: this process topped up to about 5 MB.
  size_t resident = Resident_Bytes();
  Held_Memory small_padding(resident < 5 * Megabyte ? 5 * Megabyte - resident : 0);
  std::vector<double> small_times, large_times;
  size_t large_resident = 0, small_resident = Resident_Bytes();
  for (int round = 0; round < Rounds + 1; ++round) {
    bool warm_up = round == 0;  // the first round warms the caches
    for (int i = 0; i < per_round; ++i) {
      double t = Time_Start(trivial);
      if (t < 0) {
        std::fprintf(stderr, "bench_spawn: a start of %s failed\n", trivial.c_str());
        return 1;
      }
      if (!warm_up) small_times.push_back(t);
    }
    Held_Memory large(256 * Megabyte);
    if (large.Failed()) {
      std::fprintf(stderr, "bench_spawn: cannot hold 256 MB\n");
      return 1;
    }
    large_resident = std::max(large_resident, Resident_Bytes());
    for (int i = 0; i < per_round; ++i) {
      double t = Time_Start(trivial);
      if (t < 0) {
        std::fprintf(stderr, "bench_spawn: a start of %s failed\n", trivial.c_str());
        return 1;
      }
      if (!warm_up) large_times.push_back(t);
    }
  }
  double small = Median(small_times);
  double large = Median(large_times);
  std::printf(
      "spawn and wait: %.1f us from a parent of %zu MB, %.1f us from a parent of %zu MB "
      "(median of %zu)\n",
      small, small_resident / Megabyte, large, large_resident / Megabyte, small_times.size());
  std::printf("spawn ratio: %.2f (goal: at most 1.20)\n", large / small);
  return 0;
}
