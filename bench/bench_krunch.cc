// Cost of crunching long unit names: the shortening must stay linear in the
// length of the name.
#include <chrono>
#include <cstdio>
#include <string>

#include "core/krunch.h"

namespace {

double Microseconds_Per_Crunch(const std::string& name, int32_t maximum, int rounds) {
  // Volatile, so the results count as used and the compiler cannot drop the calls.
  volatile int32_t sink = 0;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) {
    // Each round crunches the full name again, whatever the call did to the previous copy. Copying
    // it is part of the measured time.
    std::string copy = name;
    sink = sink + Krunch::Crunch_Name(copy, maximum);
  }
  auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::micro>(end - start).count() / rounds;
}

}  // namespace

int main() {
  struct Shape {
    const char* Label;
    std::string Name;
  };
  std::string words;  // short words: many ties at every level
  while (words.size() < 10'000) words += "abcdefg_";
  // 1,250 repeats of 8 characters already make exactly 10,000; the resize matters only if the
  // pattern's length changes.
  words.resize(10'000);
  std::string one_word(10'000, 'q');
  std::string wide;
  while (wide.size() < 10'000) wide += "wide_wide_";
  wide.resize(10'000);
  // The 4-character prefix and 9,996 more keep this name at 10,000 too, so the figures differ by
  // shape and not by length.
  std::string predefined = "ada-" + words.substr(0, 9'996);
  const Shape shapes[] = {{"words of 7 letters", words},
                          {"one word", one_word},
                          {"wide_wide words", wide},
                          {"predefined child", predefined}};
  for (const Shape& s : shapes) {
    double us = Microseconds_Per_Crunch(s.Name, 8, 200);
    std::printf("crunch 10,000-character name (%s) to 8: %.1f us\n", s.Label, us);
  }
  return 0;
}
