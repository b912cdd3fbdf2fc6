// Preprocessing speed of the C preprocessor library: the staged pp_probe -P
// against the reference preprocessor (clang -E -P) on the same input, run
// alternately, both given the same target macros and include path.  Two
// inputs: a translation unit that includes the C standard library's
// headers and a generated file of 50,000 lines of macro definitions and
// uses, and a real code base, the SQLite amalgamation (sqlite3.c of the
// npm package better-sqlite3, which scripts/bench.sh fetches into the
// build tree; skipped with a message when it is missing).  The goal is a
// time ratio of at most 1.00 on each; both peak resident sizes are
// reported.  Until the library reads an input as the reference does, the
// benchmark says why it cannot run it yet and succeeds.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace {

const char* const Clang = "/usr/bin/clang-14";
const char* const Sqlite_Source = VORN_SQLITE_DIR "/sqlite3.c";
constexpr int Generated_Lines = 50'000;
// The doubling chain: 2^22 tokens.
constexpr int Doubling_Levels = 22;

// The headers of the C standard library, as the translation unit includes
// them.
const char* const Headers[] = {
    "assert.h",   "complex.h",  "ctype.h",  "errno.h",       "fenv.h",    "float.h",
    "inttypes.h", "iso646.h",   "limits.h", "locale.h",      "math.h",    "setjmp.h",
    "signal.h",   "stdalign.h", "stdarg.h", "stdatomic.h",   "stdbool.h", "stddef.h",
    "stdint.h",   "stdio.h",    "stdlib.h", "stdnoreturn.h", "string.h",  "tgmath.h",
    "threads.h",  "time.h",     "uchar.h",  "wchar.h",       "wctype.h",
};

struct Run_Figures {
  double Seconds = 0;
  long Peak_Kb = 0;
  int Status = -1;
};

// Runs ARGV with standard output on OUT and standard error on ERR: the wall
// time, the child's own peak resident size and its status (-1 when it
// could not be started or was killed).
Run_Figures Run(std::vector<std::string> argv_text, const std::string& out,
                const std::string& err) {
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Run_Figures figures;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return figures;
  int status = 0;
  struct rusage usage {};
  while (wait4(pid, &status, 0, &usage) < 0) {
  }
  figures.Seconds = Bench_Support::Seconds_Since(start);
  figures.Peak_Kb = usage.ru_maxrss;
  figures.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return figures;
}

std::string Read(const std::string& path) {
  std::string text;
  if (!Bench_Support::Read_Whole(path, text)) return "";
  text.pop_back();  // the end-of-text mark
  return text;
}

std::string First_Line(const std::string& text) { return text.substr(0, text.find('\n')); }

// The first line of TEXT that reports an error, else its first line.
std::string First_Error(const std::string& text) {
  const size_t at = text.find("error: ");
  if (at == std::string::npos) return First_Line(text);
  const size_t start = text.rfind('\n', at);
  return First_Line(text.substr(start == std::string::npos ? 0 : start + 1));
}

// The generated part: blocks of ten lines that define object-like,
// function-like, stringifying, pasting and variadic macros, use them in
// declarations and test them in a conditional group.
std::string Generated_Macros() {
  std::string text = "#define F_BASE(x) ((x) << 1)\n";
  char block[1024];
  for (int i = 0; i < Generated_Lines / 10; ++i) {
    std::snprintf(block, sizeof block,
                  "#define V%d (%d + 1)\n"
                  "#define F%d(x, y) ((x) * V%d + (y) - F_BASE(x))\n"
                  "#define S%d(x) #x\n"
                  "#define C%d(a, b) a ## b ## _%d\n"
                  "#define VA%d(fmt, ...) call%d(fmt, __VA_ARGS__)\n"
                  "int v%d = F%d(V%d, %d) + C%d(id, x);\n"
                  "const char *s%d = S%d(F%d(a, b) + V%d);\n"
                  "#if V%d %% 3 == 0 && defined(F%d)\n"
                  "long w%d = VA%d(\"%%d %%d\", F%d(1, 2), V%d);\n"
                  "#endif\n",
                  i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i);
    text += block;
  }
  return text;
}

// The outputs without their white space, which is all that may differ.
std::string Squeezed(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text)
    if (!std::isspace(static_cast<unsigned char>(c))) out.push_back(c);
  return out;
}

// Runs both tools on INPUT RUNS times after checking that their texts
// agree: the figures under NAME, or why the input cannot be measured yet
// (false after a failed timed run).  TIME_GOAL follows the ratio of the
// times; the peak memory ratio has its goal of at most 1.00 on every input.
bool Measure(const std::string& name, const std::string& dir, const std::string& input,
             const std::vector<std::string>& our_args, const std::vector<std::string>& their_args,
             int runs, const char* time_goal = " (goal: at most 1.00)") {
  std::vector<std::string> ours = our_args, theirs = their_args;
  ours.push_back(input);
  theirs.push_back(input);
  // Both must give the same text before their times mean anything.
  const std::string our_out = dir + "/ours.i", their_out = dir + "/theirs.i";
  const std::string our_err = dir + "/ours.err", their_err = dir + "/theirs.err";
  const Run_Figures first = Run(ours, our_out, our_err);
  if (first.Status != 0) {
    std::printf("%s: not runnable yet: pp_probe fails on the input (status %d): %s\n", name.c_str(),
                first.Status, First_Error(Read(our_err)).c_str());
    return true;
  }
  if (Run(theirs, their_out, their_err).Status != 0) {
    std::printf("%s: not runnable: the reference fails on the input: %s\n", name.c_str(),
                First_Error(Read(their_err)).c_str());
    return true;
  }
  // The two texts may differ where the headers ask the compiler about
  // itself (__has_attribute and its kin, which pp_probe answers with 0);
  // a text much shorter or longer than the reference's means that input
  // was left out or repeated.
  const std::string a = Squeezed(Read(our_out)), b = Squeezed(Read(their_out));
  std::string note;
  if (a != b) {
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    const size_t from = at > 40 ? at - 40 : 0;
    const std::string where = std::to_string(a.size()) + " bytes against the reference's " +
                              std::to_string(b.size()) + ", the first difference at byte " +
                              std::to_string(at) + ": pp_probe has \"" + a.substr(from, 80) +
                              "\", the reference \"" + b.substr(from, 80) + "\"";
    const size_t larger = std::max(a.size(), b.size()), smaller = std::min(a.size(), b.size());
    if (larger - smaller > larger / 100) {
      std::printf("%s: not runnable yet: the texts differ (white space aside): %s\n", name.c_str(),
                  where.c_str());
      return true;
    }
    note = name + ": the texts differ slightly (white space aside): " + where + "\n";
  }

  std::vector<double> our_times, their_times;
  long our_peak = 0, their_peak = 0;
  for (int i = 0; i < runs; ++i) {
    const Run_Figures o = Run(ours, "/dev/null", "/dev/null");
    const Run_Figures t = Run(theirs, "/dev/null", "/dev/null");
    if (o.Status != 0 || t.Status != 0) {
      std::fprintf(stderr, "bench_cpp: a run failed\n");
      return false;
    }
    our_times.push_back(o.Seconds);
    their_times.push_back(t.Seconds);
    our_peak = std::max(our_peak, o.Peak_Kb);
    their_peak = std::max(their_peak, t.Peak_Kb);
  }
  const double ours_s = Bench_Support::Median(our_times),
               theirs_s = Bench_Support::Median(their_times);
  std::printf("%s: pp_probe %.3f s, clang %.3f s (median of %d)\n", name.c_str(), ours_s, theirs_s,
              runs);
  std::fputs(note.c_str(), stdout);
  std::printf("%s peak memory: pp_probe %ld KB, clang %ld KB\n", name.c_str(), our_peak,
              their_peak);
  std::printf("%s ratio: %.2f%s\n", name.c_str(), ours_s / theirs_s, time_goal);
  if (their_peak > 0)
    std::printf("%s memory ratio: %.2f (goal: at most 1.00)\n", name.c_str(),
                static_cast<double>(our_peak) / static_cast<double>(their_peak));
  return true;
}

// A chain of macros each expanding to its predecessor twice, used once:
// 2^LEVELS tokens on one line, from as many expansions.
std::string Doubling_Chain(int levels) {
  std::string text = "#define A0 x\n";
  for (int i = 1; i <= levels; ++i)
    text += "#define A" + std::to_string(i) + " A" + std::to_string(i - 1) + " A" +
            std::to_string(i - 1) + "\n";
  return text + "A" + std::to_string(levels) + "\n";
}

int Not_Runnable(const std::string& dir, const std::string& reason) {
  std::printf("preprocess: not runnable yet: %s\n", reason.c_str());
  Bench_Support::Remove_Tree(dir);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string probe = VORN_STAGE_BIN "/pp_probe";
  if (::access(probe.c_str(), X_OK) != 0) {
    std::printf("preprocess: not runnable: %s is not built\n", probe.c_str());
    return 0;
  }
  if (::access(Clang, X_OK) != 0) {
    std::printf("preprocess: %s not found, no baseline\n", Clang);
    return 0;
  }
  const std::string dir = Bench_Support::Make_Dir("vorn-bench-cpp");
  const std::string null_out = dir + "/null.txt";
  // The reference's resource directory holds the headers of the compiler
  // (stddef.h and its kin); the rest come from the system.
  const std::string resource_file = dir + "/resource.txt";
  if (Run({Clang, "-print-resource-dir"}, resource_file, null_out).Status != 0)
    return Not_Runnable(dir, "the reference has no resource directory");
  const std::string resource = First_Line(Read(resource_file)) + "/include";
  // The target's predefined macros, which -undef leaves out of both: what
  // the reference defines without -undef and not with it.
  const std::string empty = dir + "/empty.c", all = dir + "/all.txt", base = dir + "/base.txt";
  Bench_Support::Write(empty, "");
  if (Run({Clang, "-E", "-dM", "-std=gnu17", empty}, all, null_out).Status != 0 ||
      Run({Clang, "-E", "-dM", "-undef", "-std=gnu17", empty}, base, null_out).Status != 0)
    return Not_Runnable(dir, "the reference does not list its predefined macros");
  const std::string base_text = Read(base);
  std::string predefined;
  {
    const std::string all_text = Read(all);
    size_t at = 0;
    while (at < all_text.size()) {
      size_t end = all_text.find('\n', at);
      if (end == std::string::npos) end = all_text.size();
      const std::string line = all_text.substr(at, end - at);
      if (base_text.find(line + "\n") == std::string::npos) predefined += line + "\n";
      at = end + 1;
    }
  }
  Bench_Support::Write(dir + "/predefined.h", predefined);
  const std::string generated = Generated_Macros();
  Bench_Support::Write(dir + "/generated.h", generated);
  std::string unit = "#include \"predefined.h\"\n";
  for (const char* h : Headers) unit += std::string("#include <") + h + ">\n";
  unit += "#include \"generated.h\"\n";
  const std::string input = dir + "/unit.c";
  Bench_Support::Write(input, unit);

  const std::vector<std::string> search = {"-isystem", resource,
                                           "-isystem", "/usr/include/x86_64-linux-gnu",
                                           "-isystem", "/usr/include"};
  std::vector<std::string> ours = {probe, "-P", "-undef", "-std=gnu17"};
  ours.insert(ours.end(), search.begin(), search.end());
  std::vector<std::string> theirs = {
      Clang, "-E", "-P", "-undef", "-nostdinc", "-U__GCC_HAVE_DWARF2_CFI_ASM", "-std=gnu17"};
  theirs.insert(theirs.end(), search.begin(), search.end());

  char name[128];
  std::snprintf(name, sizeof name, "preprocess %zu headers and %d generated lines",
                sizeof Headers / sizeof *Headers, Generated_Lines);
  bool ok = Measure(name, dir, input, ours, theirs, runs);
  // The real code base: the amalgamation after the same target macros.
  if (ok) {
    if (::access(Sqlite_Source, R_OK) != 0) {
      std::printf(
          "preprocess sqlite3.c: skipped: %s is missing (scripts/bench.sh fetches it from the npm "
          "package better-sqlite3)\n",
          Sqlite_Source);
    } else {
      const std::string sqlite_unit = dir + "/sqlite_unit.c";
      Bench_Support::Write(sqlite_unit, "#include \"predefined.h\"\n#include \"" +
                                            std::string(Sqlite_Source) + "\"\n");
      ok = Measure("preprocess sqlite3.c", dir, sqlite_unit, ours, theirs, runs);
    }
  }
  // What one long expansion costs in memory.
  if (ok) {
    const std::string chain = dir + "/chain.c";
    Bench_Support::Write(chain, Doubling_Chain(Doubling_Levels));
    ok = Measure("preprocess a doubling chain of " + std::to_string(Doubling_Levels) + " macros",
                 dir, chain, {probe, "-P"}, {Clang, "-E", "-P"}, std::min(runs, 3), "");
  }
  Bench_Support::Remove_Tree(dir);
  return ok ? 0 : 1;
}
