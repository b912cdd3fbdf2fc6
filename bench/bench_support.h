// What the benchmarks that generate projects share: unit names, file
// writing and a fresh directory for the generated files.
#pragma once

#include <stdlib.h>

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

// A new directory under $TMPDIR (or /tmp); the benchmark ends when none
// can be made.
inline std::string Make_Dir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp == '/' ? tmp : "/tmp") + "/vorn-bench-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) std::exit(1);
  return pattern;
}

}  // namespace Bench_Support
