// The cost of the messages that at signs post while "vornmake -m" computes
// checksums.  Two projects of the same shape, N package specs of 200 lines
// each withed by one main, one with 20 at signs a spec and one with a digit
// in their place, are built once with the stand-in compiler; then every
// source gets a new time stamp, so that each "vornmake -m -c -q main"
// computes all N checksums; a second plain project keeps its stamps.  The
// figures, in processor time of vornmake (see Rounds below for how the runs
// are taken):
//   scan    = the plain project with new stamps - the plain project without
//             (the checksum scan of N sources);
//   posting = the at-sign project with new stamps - the plain one with new
//             stamps (the 2 x 20 x N messages posted, stored and counted).
// Goal: posting within 10 % of the scan time, and the posting cost per
// source at 400 sources no more than at 200 (linear or better: the main's
// library file lists every spec too, so each checksum is computed twice, and
// once 9,999 errors are counted the scanner's posts store nothing more).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "core/process_services.h"

namespace {

const std::string Stage_Bin = VORN_STAGE_BIN;
constexpr int At_Signs_Per_Source = 20;
constexpr int Lines_Per_Source = 200;
// Each round runs the three projects in turn Runs_Per_Round times (each
// time starting with another one) and keeps each project's best; the
// figures are the medians over the rounds of the differences within a
// round, so that a busy spell of the machine (which moves every run of a
// round alike) does not move them.
constexpr int Rounds = 13;
constexpr int Runs_Per_Round = 3;

using Bench_Support::Make_Dir;
using Bench_Support::Unit;
using Bench_Support::Write;

// The processor time (user and system) of the children waited for so far:
// less disturbed by other work on the machine than the elapsed time.
double Children_Seconds() {
  struct rusage u;
  ::getrusage(RUSAGE_CHILDREN, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// Runs vornmake in DIR; its processor seconds, or a negative value when it
// failed.
double Make(const std::string& dir, const std::vector<std::string>& args) {
  Process_Services::Spawn_Options options;
  options.Working_Directory = dir;
  options.Stdout_File = options.Stderr_File = "/dev/null";
  options.Environment_Changes = {"PATH=" + Stage_Bin + ":" + std::getenv("PATH"),
                                 "ZQL_STANDIN_OBJECTS=empty"};
  double start = Children_Seconds();
  int status = Process_Services::Spawn_And_Wait(Stage_Bin + "/vornmake", args, options);
  double t = Children_Seconds() - start;
  return status == 0 ? t : -1;
}

// COUNT specs (with at signs or digits) and a main withing them, built.
std::string Generate(int count, bool at_signs) {
  std::string dir = Make_Dir();
  std::string main_text;
  for (int i = 0; i < count; ++i) {
    std::string text = "package " + Unit(i) + " is\n";
    for (int k = 0; k < Lines_Per_Source - 2; ++k) {
      if (k % ((Lines_Per_Source - 2) / At_Signs_Per_Source) == 0 &&
          k / ((Lines_Per_Source - 2) / At_Signs_Per_Source) < At_Signs_Per_Source)
        text += at_signs ? "   pragma Annotate (Value, @);\n" : "   pragma Annotate (Value, 1);\n";
      else
        text += "   Value_" + std::to_string(k) + " : constant Integer := " + std::to_string(k) +
                " + 1; -- a constant\n";
    }
    text += "end " + Unit(i) + ";\n";
    Write(dir + "/" + Unit(i) + ".ads", text);
    main_text += "with " + Unit(i) + ";\n";
  }
  main_text += "procedure Main is\nbegin\n   null;\nend Main;\n";
  Write(dir + "/main.adb", main_text);
  if (Make(dir, {"-c", "-q", "main"}) < 0) {
    std::fprintf(stderr, "bench_checksum_messages: the first build failed in %s\n", dir.c_str());
    std::exit(1);
  }
  return dir;
}

void Move_Stamps(const std::string& dir, int count) {
  for (int i = 0; i < count; ++i) {
    std::string path = dir + "/" + Unit(i) + ".ads";
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) std::exit(1);
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    times[0].tv_sec += 30;
    times[1].tv_sec += 30;
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
  }
}

void Remove_Dir(const std::string& dir) {
  Process_Services::Spawn_And_Wait("/bin/rm", {"-rf", dir});
}

using Bench_Support::Median;

struct Figures {
  double Scan = 0;
  double Posting = 0;
};

double Timed_Run(const std::string& dir) {
  double t = Make(dir, {"-m", "-c", "-q", "main"});
  if (t < 0) {
    std::fprintf(stderr, "bench_checksum_messages: vornmake -m failed in %s\n", dir.c_str());
    std::exit(1);
  }
  return t;
}

Figures Measure(int count) {
  std::string same = Generate(count, false);
  std::string plain = Generate(count, false);
  std::string marked = Generate(count, true);
  Move_Stamps(plain, count);
  Move_Stamps(marked, count);
  std::vector<double> scans;
  std::vector<double> postings;
  for (int r = 0; r < Rounds; ++r) {
    double plain_same = 1e9;
    double plain_new = 1e9;
    double marked_new = 1e9;
    // Each run of the three starts with another of them.
    for (int k = 0; k < Runs_Per_Round * 3; ++k) {
      switch ((k + k / 3) % 3) {
        case 0:
          plain_same = std::min(plain_same, Timed_Run(same));
          break;
        case 1:
          plain_new = std::min(plain_new, Timed_Run(plain));
          break;
        default:
          marked_new = std::min(marked_new, Timed_Run(marked));
          break;
      }
    }
    scans.push_back(plain_new - plain_same);
    postings.push_back(marked_new - plain_new);
  }
  Remove_Dir(same);
  Remove_Dir(plain);
  Remove_Dir(marked);
  return {Median(scans), Median(postings)};
}

}  // namespace

int main() {
  Figures small = Measure(200);
  Figures large = Measure(400);
  std::printf("bench_checksum_messages: vornmake -m over sources of %d lines, %d at signs each\n",
              Lines_Per_Source, At_Signs_Per_Source);
  for (auto [count, f] : {std::pair{200, small}, std::pair{400, large}}) {
    std::printf(
        "  %d sources: checksum scan %8.2f ms, at-sign messages %8.2f ms, ratio %.3f"
        " (goal <= 0.10)\n",
        count, f.Scan * 1e3, f.Posting * 1e3, f.Scan > 0 ? f.Posting / f.Scan : 0.0);
  }
  double per_small = small.Posting / 200;
  double per_large = large.Posting / 400;
  std::printf(
      "  messages per source at 400 against 200: ratio %.2f (goal <= 1, linear or better)\n",
      per_small > 0 ? per_large / per_small : 0.0);
  return 0;
}
