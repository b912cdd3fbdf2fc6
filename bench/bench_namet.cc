// Cost of entering and of finding names when the table holds a million of
// them: a lookup is a hash probe whatever the table's size.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/core_units.h"
#include "core/namet.h"
#include "core/snames.h"

namespace {

// The clock is read before any arithmetic, so the division is not timed; a span of 2 ms over
// 1'000'000 names gives 2.0.
double Nanoseconds_Since(std::chrono::steady_clock::time_point start, int count) {
  auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(end - start).count() / count;
}

}  // namespace

int main() {
  Core_Units::Initialize();

  constexpr int N = 1'000'000;
  std::vector<std::string> texts;
  texts.reserve(N);
  // The texts are built before the clock starts, so the figures leave out the cost of formatting
  // them.
  for (int i = 0; i < N; ++i) texts.push_back("unit_" + std::to_string(i) + "__body");
  std::vector<Namet::Name_Id> ids(N);

  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < N; ++i) ids[i] = Namet::Find_Name_For_Text(texts[i]);
  double enter_ns = Nanoseconds_Since(start, N);

  start = std::chrono::steady_clock::now();
  int mismatches = 0;
  // Each text was entered by the loop above, so this pass measures finding alone. It must give the
  // Id kept in ids; a different one counts as a mismatch and turns the exit status to 1.
  for (int i = 0; i < N; ++i) mismatches += Namet::Find_Name_For_Text(texts[i]) != ids[i];
  double find_ns = Nanoseconds_Since(start, N);

  start = std::chrono::steady_clock::now();
  for (int round = 0; round < 1'000; ++round)
    for (const char* word : {"with", "package", "procedure", "text_io", "interfaces"})
      mismatches += !Namet::Is_Valid_Name_Id(Namet::Find_Name_For_Text(word));
  // 1'000 rounds of five words make the 5'000 lookups divided by here.
  double small_ns = Nanoseconds_Since(start, 5'000);

  std::printf("name table: enter %.1f ns, find %.1f ns per name (%d distinct names)\n", enter_ns,
              find_ns, N);
  std::printf("name table: find of a predefined name in the full table %.1f ns\n", small_ns);
  return mismatches == 0 ? 0 : 1;
}
