// Files of a fuzz target's own, for readers that take a file's name: each
// made under TMPDIR once, rewritten with every input, and removed when the
// target ends.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace Fuzz_Files {

inline std::vector<std::string>& Made() {
  static std::vector<std::string>* made = new std::vector<std::string>;
  return *made;
}

inline void Remove_Made() {
  for (const std::string& path : Made()) ::unlink(path.c_str());
}

// A new empty file whose name starts with Stem.
inline std::string Temporary_File(std::string_view stem) {
  const char* tmp = std::getenv("TMPDIR");
  std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + std::string(stem) + "-XXXXXX";
  int fd = ::mkstemp(name.data());
  if (fd < 0) __builtin_trap();
  ::close(fd);
  if (Made().empty()) std::atexit(Remove_Made);
  Made().push_back(name);
  return name;
}

// The file at Path holds Text, and only it.
inline void Rewrite(const std::string& path, std::string_view text) {
  int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
  if (fd < 0) __builtin_trap();
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n <= 0) __builtin_trap();
    text.remove_prefix(static_cast<size_t>(n));
  }
  ::close(fd);
}

}  // namespace Fuzz_Files
