// Decoding speed of the stack-trace library's decoders: `trace_probe
// decompress` over 64 MB of generated text with some binary data, against
// `zstd -d`, `xz -d` and Python's zlib.decompress over the same streams,
// each run alternately in the same process (whole runs: read the file,
// decode, write to /dev/null); the goal is at most 3 times the time of each.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"

extern char** environ;

namespace {

constexpr size_t Target_Size = size_t(64) << 20;
constexpr int Runs = 5;

// Lines of words and numbers, with a run of random bytes now and then.
std::string Corpus() {
  std::mt19937 random(133);
  std::vector<std::string> words;
  for (int i = 0; i < 5000; ++i) {
    std::string w;
    int n = 2 + int(random() % 11);
    for (int k = 0; k < n; ++k) w += char("abcdefghijklmnopqrstuvwxyz_"[random() % 27]);
    words.push_back(w);
  }
  std::string text;
  text.reserve(Target_Size + 256);
  while (text.size() < Target_Size) {
    int n = 3 + int(random() % 10);
    for (int k = 0; k < n; ++k) {
      text += words[random() % words.size()];
      text += k + 1 < n ? ' ' : '\n';
    }
    if (random() % 20 == 0) {
      text += std::to_string(random());
      for (int k = 0; k < 64; ++k) text += char(random());
    }
  }
  text.resize(Target_Size);
  return text;
}

}  // namespace

int main() {
  const std::string dir = Bench_Support::Make_Dir();
  const std::string data = dir + "/data";
  Bench_Support::Write(data, Corpus());
  const std::string probe = std::string(VORN_STAGE_BIN) + "/trace_probe";
  const std::string zst = dir + "/data.zst", xz = dir + "/data.xz", zl = dir + "/data.z";
  // One segment: the window covers the whole 64 MB.
  if (!Bench_Support::Time_Run(
          {"zstd", "-q", "-3", "--single-thread", "--zstd=wlog=26", "-c", data}, zst) ||
      !Bench_Support::Time_Run({"xz", "-T1", "-1", "--check=crc32", "-c", data}, xz) ||
      !Bench_Support::Time_Run(
          {"python3", "-c",
           "import sys, zlib\n"
           "sys.stdout.buffer.write(zlib.compress(open(sys.argv[1], 'rb').read(), 6))\n",
           data},
          zl)) {
    std::fprintf(stderr, "bench_decompress: zstd, xz or python3 failed\n");
    std::filesystem::remove_all(dir);
    return 1;
  }
  const std::string size = std::to_string(Target_Size);
  struct pair {
    const char* name;
    std::vector<std::string> ours;
    std::vector<std::string> theirs;
    const char* baseline;
  } pairs[] = {
      {"zstd", {probe, "decompress", "zstd", zst}, {"zstd", "-q", "-d", "-c", zst}, "zstd -d"},
      {"xz", {probe, "decompress", "xz", xz}, {"xz", "-d", "-c", xz}, "xz -d"},
      {"zlib",
       {probe, "decompress", "zlib", zl, "--size", size},
       {"python3", "-c",
        "import sys, zlib\n"
        "sys.stdout.buffer.write(zlib.decompress(open(sys.argv[1], 'rb').read()))\n",
        zl},
       "zlib.decompress"},
  };
  int status = 0;
  for (const pair& p : pairs) {
    std::vector<double> ours, theirs;
    for (int i = 0; i < Runs; ++i) {
      auto a = Bench_Support::Time_Run(p.ours);
      auto b = Bench_Support::Time_Run(p.theirs);
      if (!a || !b) {
        std::fprintf(stderr, "bench_decompress: a %s decode failed\n", p.name);
        status = 1;
        break;
      }
      ours.push_back(*a);
      theirs.push_back(*b);
    }
    if (ours.size() != Runs) continue;
    double t = Bench_Support::Median(ours), b = Bench_Support::Median(theirs);
    std::printf("decode 64 MB of %s: trace_probe %.3f s, %s %.3f s (median of %d)\n", p.name, t,
                p.baseline, b, Runs);
    std::printf("decode %s ratio: %.2f (goal: at most 3.00)\n", p.name, t / b);
  }
  std::filesystem::remove_all(dir);
  return status;
}
