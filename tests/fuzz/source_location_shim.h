// Included first in the fuzz build only: a clang whose standard library
// headers offer no source_location (it needs a newer compiler built-in) gets
// a minimal one, so that the table header compiles.
#pragma once
#include <version>
#if !defined(__cpp_lib_source_location)
#include <cstdint>
namespace std {
struct source_location {
  static constexpr source_location current(const char* file = __builtin_FILE(),
                                           uint_least32_t line = __builtin_LINE()) noexcept {
    source_location l;
    l.File = file;
    l.Line_Number = line;
    return l;
  }
  constexpr const char* file_name() const noexcept { return File; }
  constexpr uint_least32_t line() const noexcept { return Line_Number; }
  const char* File = "";
  uint_least32_t Line_Number = 0;
};
}  // namespace std
#endif
