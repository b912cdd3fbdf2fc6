// Loading sources: 10,000 files of 2 KB loaded as sources, beside a plain
// open-read-close of the same files in the same run; then location-to-line
// lookups over a source whose line table is recorded.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "core/core_units.h"
#include "core/namet.h"
#include "source/sinput.h"
#include "source/source_units.h"

namespace {

// With the size below, one round reads 10'000 * 2'048 = 20'480'000 bytes, the total the plain read
// should print.
constexpr int File_Count = 10'000;
constexpr size_t File_Size = 2'048;

double Seconds_Since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main() {
  Core_Units::Initialize();
  Source_Units::Initialize();

  std::string dir = Bench_Support::Make_Dir("bench-sinput");
  std::string line = "   X := Y + 1;  -- a line of a source\n";
  std::string text;
  while (text.size() < File_Size) text += line;
  // A line is 38 bytes, so 54 of them give 2'052 and the cut drops the last four. Each file
  // therefore ends inside a comment, without a final line end.
  text.resize(File_Size);
  std::vector<std::string> paths;
  for (int i = 0; i < File_Count; ++i) {
    paths.push_back(dir + "/f" + std::to_string(i) + ".adb");
    int fd = open(paths.back().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // A short write counts as a failure too, since the timings assume files of exactly File_Size
    // bytes.
    if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
      return 1;
    close(fd);
  }

  // Warm the page cache, then time a plain read of every file.
  std::vector<char> buffer(File_Size + 1);
  size_t total = 0;
  for (int round = 0; round < 2; ++round) {
    auto t0 = std::chrono::steady_clock::now();
    // Reset in each round so that the printed total covers one pass over the files, not two.
    total = 0;
    for (const std::string& p : paths) {
      int fd = open(p.c_str(), O_RDONLY | O_CLOEXEC);
      // The buffer is one byte larger than a file, so a single read has room for the whole text.
      ssize_t n = read(fd, buffer.data(), buffer.size());
      close(fd);
      total += static_cast<size_t>(n);
    }
    if (round == 1) {
      double plain = Seconds_Since(t0);
      std::printf("plain read:   %.2f us per file (%zu bytes)\n", plain * 1e6 / File_Count, total);
    }
  }

  double load = 0;
  for (int round = 0; round < 2; ++round) {
    // Clearing before the clock starts makes each round load from an empty table, and keeps the
    // count printed below to one round's sources.
    Sinput::Clear_Source_Files();
    auto t0 = std::chrono::steady_clock::now();
    for (const std::string& p : paths)
      if (Sinput::C::Load_File(p) == Sinput::No_Source) return 1;
    // The second round overwrites the first, so the figure reported is the one taken after a
    // warm-up.
    load = Seconds_Since(t0);
  }
  std::printf("Load_File:    %.2f us per file (%d sources, last text at %d)\n",
              load * 1e6 / File_Count, Sinput::Source_Count(),
              Sinput::Text_First_Of(Sinput::Source_Count()));

  // Location to line over a source of many lines.
  Sinput::Clear_Source_Files();
  std::string big;
  // 100'000 lines of 38 bytes make a text of 3'800'000 bytes.
  for (int i = 0; i < 100'000; ++i) big += line;
  std::string big_path = dir + "/big.adb";
  int fd = open(big_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || write(fd, big.data(), big.size()) != static_cast<ssize_t>(big.size())) return 1;
  close(fd);
  Sinput::Source_Index s = Sinput::C::Load_File(big_path);
  // Skip_Line_End below is given a position but no source, so the current source and its text are
  // set here before the walk.
  Sinput::Scanned_Source = s;
  Sinput::Scanned_Text = Sinput::Text_Of(s);
  // The header has no increment because each branch moves p itself: Skip_Line_End past a line end,
  // the other by one character. The walk has to finish before the lookups, which rely on the lines
  // it records.
  for (Types::Source_Ptr p = Sinput::Scanned_Text.First; p < Sinput::Scanned_Text.Last;) {
    if (Sinput::Char_At(Sinput::Scanned_Text, p) == '\n') {
      bool ended;
      Sinput::Skip_Line_End(p, ended);
    } else {
      ++p;
    }
  }
  constexpr int Lookups = 1'000'000;
  auto t0 = std::chrono::steady_clock::now();
  int64_t sum = 0;
  // A fixed seed gives the same sequence of locations in every run, so the printed sum can be
  // compared between runs.
  uint32_t x = 12345;
  int32_t size = static_cast<int32_t>(big.size());
  for (int i = 0; i < Lookups; ++i) {
    x = x * 1'103'515'245u + 12'345u;
    // The low four bits of such a generator repeat after at most 16 steps, so they are shifted out
    // before the remainder brings the value into 0 .. 3'799'999. Adding up the results keeps the
    // lookups from being optimized away.
    sum += Sinput::Line_Of_Location(static_cast<Types::Source_Ptr>((x >> 4) % size));
  }
  double lookup = Seconds_Since(t0);
  std::printf("Line_Of_Location: %.1f ns per lookup over %d lines (sum %lld)\n",
              lookup * 1e9 / Lookups, Sinput::Line_Count_Of(s), static_cast<long long>(sum));

  Sinput::Clear_Source_Files();
  for (const std::string& p : paths) unlink(p.c_str());
  unlink(big_path.c_str());
  // rmdir removes only an empty directory, so the 10'000 files and big.adb have to be unlinked
  // first.
  rmdir(dir.c_str());
  return 0;
}
