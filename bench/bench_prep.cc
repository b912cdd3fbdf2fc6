// Preprocessing throughput: `vornprep` over a generated 20 MB Ada source of
// which 40 % of the lines are directives, against unifdef over the
// equivalent C source, run alternately in the same process; the goal is at
// least 5 times unifdef's throughput.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_support.h"

extern char** environ;

namespace {

constexpr size_t Target_Size = 20'000'000;

// The same block of ten lines in both dialects: four directives (an if with
// an and-condition and a comparison, an elsif, an else, an end), six lines of
// code.
struct Dialect {
  const char* If_Line;
  const char* Elsif_Line;
  const char* Else_Line;
  const char* End_Line;
  const char* Code_Format;  // one %d
};
constexpr Dialect Ada = {"#if Debug and Level >= 3 then", "#elsif Trace then", "#else", "#end if;",
                         "   Value := Compute_Value (Value, %d) + Offset;  --  step"};
constexpr Dialect C = {"#if defined(DEBUG) && LEVEL >= 3", "#elif defined(TRACE)", "#else",
                       "#endif", "   value = compute_value(value, %d) + offset;  /* step */"};

size_t Write_Source(const std::string& path, const Dialect& d) {
  std::string text;
  text.reserve(Target_Size + 4'096);
  char code[128];
  for (int block = 0; text.size() < Target_Size; ++block) {
    auto code_line = [&](int k) {
      std::snprintf(code, sizeof code, d.Code_Format, block * 10 + k);
      text += code;
      text += '\n';
    };
    text += d.If_Line;
    text += '\n';
    code_line(1);
    code_line(2);
    text += d.Elsif_Line;
    text += '\n';
    code_line(3);
    text += d.Else_Line;
    text += '\n';
    code_line(4);
    code_line(5);
    text += d.End_Line;
    text += '\n';
    code_line(6);
  }
  std::ofstream(path, std::ios::binary) << text;
  return text.size();
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const std::string dir = Bench_Support::Make_Dir("vorn-bench-prep");
  const std::string ada_in = dir + "/input.adb", ada_out = dir + "/output.adb";
  const std::string c_in = dir + "/input.c", c_out = dir + "/output.c";
  const size_t ada_size = Write_Source(ada_in, Ada);
  const size_t c_size = Write_Source(c_in, C);

  const std::string tool = VORN_STAGE_BIN "/vornprep";
  std::vector<double> tool_times, unifdef_times;
  bool have_unifdef = true;
  for (int i = 0; i < runs; ++i) {
    std::optional<double> t =
        Bench_Support::Time_Run({tool, "-DDebug", "-DLevel=3", "-DTrace=False", ada_in, ada_out});
    if (!t) {
      std::fprintf(stderr, "bench_prep: %s failed\n", tool.c_str());
      return 1;
    }
    tool_times.push_back(*t);
    if (have_unifdef) {
      // unifdef ends with 1 when its output differs from its input.
      std::optional<double> u = Bench_Support::Time_Run(
          {"unifdef", "-DDEBUG", "-DLEVEL=3", "-UTRACE", "-o", c_out, c_in}, "", 1);
      if (u)
        unifdef_times.push_back(*u);
      else
        have_unifdef = false;
    }
  }
  unlink(ada_in.c_str());
  unlink(ada_out.c_str());
  unlink(c_in.c_str());
  unlink(c_out.c_str());
  rmdir(dir.c_str());

  const double tool_rate = ada_size / 1e6 / Bench_Support::Median(tool_times);
  std::printf("preprocess %.1f MB (40%% directive lines): vornprep %.1f MB/s", ada_size / 1e6,
              tool_rate);
  if (!have_unifdef) {
    std::printf("; unifdef not found, no baseline (median of %d)\n", runs);
    return 0;
  }
  const double unifdef_rate = c_size / 1e6 / Bench_Support::Median(unifdef_times);
  std::printf(", unifdef %.1f MB/s (median of %d)\n", unifdef_rate, runs);
  std::printf("preprocess ratio: %.2f (goal: at least 5.00)\n", tool_rate / unifdef_rate);
  return 0;
}
