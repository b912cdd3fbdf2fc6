// What the benchmarks share: unit names, file writing and a fresh directory
// for generated projects, the plain read that library-file readers are
// measured against, elapsed time, and timed runs of programs.
#pragma once

#include <fcntl.h>
#include <ftw.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace Bench_Support {

// The name of generated unit I: "u" and five digits.
inline std::string Unit(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "u%05d", i);
  return name;
}

inline void Write(const std::string& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
}

// A new directory PREFIX-XXXXXX under $TMPDIR (or /tmp); the benchmark
// ends with status 1 when none can be made.
inline std::string Make_Dir(const std::string& prefix = "vorn-bench") {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp == '/' ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  return pattern;
}

// Removes DIR and everything in it (links are removed, never followed).
inline void Remove_Tree(const std::string& dir) {
  ::nftw(
      dir.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); },
      16, FTW_DEPTH | FTW_PHYS);
}

// The plain read: the whole file into TEXT with the end-of-text mark the
// readers expect; false when it cannot be opened.
inline bool Read_Whole(const std::string& path, std::string& text) {
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  text.clear();
  char block[8192];
  ssize_t n;
  while ((n = ::read(fd, block, sizeof block)) > 0) text.append(block, static_cast<size_t>(n));
  ::close(fd);
  text.push_back('\x1A');
  return true;
}

// Calls EACH with every non-empty line of the list file PATH (one path a
// line), in order: false when the list cannot be read or EACH gives false.
template <typename Each>
bool For_Each_Listed_Path(const std::string& path, Each each) {
  std::string list;
  if (!Read_Whole(path, list)) return false;
  list.pop_back();  // the end-of-text mark
  for (size_t from = 0; from < list.size();) {
    size_t end = list.find('\n', from);
    if (end == std::string::npos) end = list.size();
    if (end > from && !each(list.substr(from, end - from))) return false;
    from = end + 1;
  }
  return true;
}

inline double Seconds_Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The elapsed seconds of one run of BODY.
template <typename Body>
double Seconds(Body body) {
  auto start = std::chrono::steady_clock::now();
  body();
  return Seconds_Since(start);
}

// One run with standard output on OUT (/dev/null when empty) and standard
// error on /dev/null: the wall time in seconds, or nothing when it failed
// or ended with a status above MAX_STATUS.
inline std::optional<double> Time_Run(std::vector<std::string> argv_text,
                                      const std::string& out = "", int max_status = 0) {
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.empty() ? "/dev/null" : out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  auto start = std::chrono::steady_clock::now();
  pid_t pid;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return std::nullopt;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) > max_status) return std::nullopt;
  return std::chrono::duration<double>(end - start).count();
}

// The middle one of the figures V (of an even count, the upper of the two
// in the middle); -1 when there is none.
template <typename T>
T Median(std::vector<T> v) {
  if (v.empty()) return T(-1);
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace Bench_Support
