// Fuzz target of the scanner of configuration-pragma files ("vorn.adc"):
// each input is scanned to its end or to its first syntax error.  The
// handlers check what they are given (a unit name and file name of a
// bounded length, an index up to 999, a pattern with one '*'), and an error
// is the scanner's own, at a position inside the text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "core/namet.h"
#include "core/sfn_scan.h"
#include "core/types.h"

namespace {

constexpr size_t Longest = Namet::Shared_Name_Buffer_Length / 2;

void On_Explicit_Name(char kind, std::string_view unit, std::string_view file, int32_t index) {
  if ((kind != 's' && kind != 'b') || unit.empty() || unit.size() > Longest ||
      file.size() > Longest || index < 0 || index > 999)
    __builtin_trap();
}

void On_Pattern(std::string_view pattern, char kind, std::string_view dot, char casing) {
  size_t stars = 0;
  for (char c : pattern) stars += c == '*';
  if (stars != 1 || pattern.size() > Longest || dot.size() > Longest ||
      (kind != 's' && kind != 'b' && kind != 'u') ||
      (casing != 'l' && casing != 'u' && casing != 'm'))
    __builtin_trap();
}

bool Initialised = false;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!Initialised) {
    Sfn_Scan::Initialize();
    Initialised = true;
  }
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    Sfn_Scan::Scan_Naming_Pragmas(text, On_Explicit_Name, On_Pattern);
  } catch (const Types::Ada_Exception& e) {
    int32_t at = Sfn_Scan::Error_Offset();
    if (!e.Is(Sfn_Scan::Syntax_Error_In_Vorn_Adc) || e.Message.rfind("vorn.adc:", 0) != 0 ||
        e.Message.size() > 80 || at < 1 || static_cast<size_t>(at) > size + 1) {
      std::fprintf(stderr, "unexpected %s: %s\n", e.Name, e.Message.c_str());
      __builtin_trap();
    }
  }
  return 0;
}
