// What the benchmarks share: unit names, file writing and a fresh directory
// for generated projects, the plain read that library-file readers are
// measured against, and elapsed time.
#pragma once

#include <fcntl.h>
#include <ftw.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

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

}  // namespace Bench_Support
