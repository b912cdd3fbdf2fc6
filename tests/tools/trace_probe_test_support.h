// What the tests of backtraces and stack walks share: whether a program
// carries debugging information.  A build without it
// (CMAKE_BUILD_TYPE=Release) gives frames whose function names come from
// the symbol table, with no file and line, and those tests check what the
// build can give.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "tests/support/support.h"

namespace trace_probe_tests {

// Whether the 64-bit little-endian ELF file at PATH has a ".debug_info"
// section (or a legacy compressed ".zdebug_info"); false for anything that
// is not such a file.
inline bool Has_Debug_Info(const std::string& path) {
  const std::string image = Test_Support::Read_File_Or_Empty(path);
  auto number = [&](uint64_t at, int bytes, uint64_t* value) {
    if (at > image.size() || static_cast<uint64_t>(bytes) > image.size() - at) return false;
    *value = 0;
    for (int i = bytes - 1; i >= 0; --i)
      *value = (*value << 8) | static_cast<unsigned char>(image[at + static_cast<uint64_t>(i)]);
    return true;
  };
  uint64_t table = 0, count = 0, names_index = 0, names = 0, names_size = 0;
  if (image.compare(0, 4,
                    "\x7f"
                    "ELF") != 0 ||
      !number(0x28, 8, &table) || !number(0x3c, 2, &count) || !number(0x3e, 2, &names_index) ||
      !number(table + 64 * names_index + 0x18, 8, &names) ||
      !number(table + 64 * names_index + 0x20, 8, &names_size) || names > image.size() ||
      names_size > image.size() - names)
    return false;
  for (uint64_t i = 1; i < count; ++i) {
    uint64_t name = 0;
    if (!number(table + 64 * i, 4, &name) || name >= names_size) return false;
    const char* text = image.c_str() + names + name;
    if (std::strcmp(text, ".debug_info") == 0 || std::strcmp(text, ".zdebug_info") == 0)
      return true;
  }
  return false;
}

}  // namespace trace_probe_tests
