// Checksum scanning speed beside a byte-wise CRC-32 of the same bytes, on a
// generated Ada-shaped text and on real Ada sources (the realistic
// fixture's and the stand-in run time's, concatenated), each scanned by the
// fast path (what "-m" runs) and by the general one (the plain path).  Each
// figure is the median of rounds that time the CRC and the scans back to
// back, in turns; goal: the fast path's speed at least 0.8 x the CRC's on
// both texts.
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "core/core_units.h"
#include "core/debug.h"
#include "core/namet.h"
#include "libinfo/checksum_scanner.h"
#include "libinfo/libinfo_units.h"
#include "source/source_units.h"
#include "source/stringt.h"
#include "tree/tree_messages.h"

namespace {

std::string Generate(size_t size) {
  static const char* const Lines[] = {
      "   --  Compute the next element of the sequence and store it.\n",
      "   procedure Update_Element (Index : in Positive; Value : out Integer) is\n",
      "      Result : Long_Integer := 16#FF_FF# + Table (Index) * 2;\n",
      "   begin\n",
      "      if Result > 1_000_000 and then Value /= 0 then\n",
      "         Put_Line (\"Value out of range: \" & Integer'Image (Value));\n",
      "         Result := Result - 3.141_59E2 / 2.0;\n",
      "      end if;\n",
      "      for J in Table'Range loop\n",
      "         Total := Total + Table (J);  --  running sum\n",
      "      end loop;\n",
      "      Value := Integer (Result mod 7);\n",
      "   end Update_Element;\n",
      "\n",
  };
  std::string text;
  text.reserve(size + 200);
  size_t k = 0;
  while (text.size() < size) text += Lines[k++ % (sizeof(Lines) / sizeof(Lines[0]))];
  return text;
}

// The Ada sources under the tree's DIRS, in name order, one after another.
std::string Real_Sources() {
  std::vector<std::filesystem::path> files;
  for (const char* dir : {"tests/e2e/projects/realistic", "standin/rts"})
    for (const auto& e :
         std::filesystem::recursive_directory_iterator(std::string(VORN_SOURCE_DIR) + "/" + dir)) {
      const std::string ext = e.path().extension().string();
      if (e.is_regular_file() && (ext == ".ads" || ext == ".adb")) files.push_back(e.path());
    }
  std::sort(files.begin(), files.end());
  std::string all, text;
  for (const auto& f : files)
    if (Bench_Support::Read_Whole(f.string(), text)) all.append(text, 0, text.size() - 1);
  return all;
}

using Bench_Support::Median;

// The median of V with its quartiles, as "M (quartiles L-H)".
std::string Spread(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  char text[64];
  std::snprintf(text, sizeof text, "%.2f x the CRC (quartiles %.2f-%.2f)", v[v.size() / 2],
                v[v.size() / 4], v[3 * v.size() / 4]);
  return text;
}

// Times ROUNDS rounds of REPEATS passes over TEXT by the CRC, the fast path
// and the general path, in an order that turns with the round, so that a
// slow stretch of a loaded machine falls on each alike; the ratios are the
// medians of each round's own ratio.  False when a checksum differs.
bool Measure(const char* what, const std::string& source, int repeats, int rounds) {
  std::string text = source;
  const size_t length = text.size();
  text.append(1 + ALI::Util::Text_Padding, ALI::Util::End_Of_File_Character);
  const double mb = static_cast<double>(length) * repeats / (1 << 20);
  std::vector<double> crc_times, fast_times, general_times, fast_ratios, general_ratios;
  uint32_t crc = 0, fast = 0, general = 0;
  auto time_crc = [&] {
    return Bench_Support::Seconds([&] {
      for (int r = 0; r < repeats; ++r) {
        crc = 0xFFFF'FFFF;
        for (size_t i = 0; i < length; ++i)
          crc = ALI::Util::Checksum_Step(crc, static_cast<uint8_t>(text[i]));
      }
    });
  };
  auto time_scan = [&](bool plain, uint32_t& sum) {
    Debug::Store_Debug_Flag('P', plain);
    const double seconds = Bench_Support::Seconds([&] {
      for (int r = 0; r < repeats; ++r) {
        Stringt::Mark_String_Tables();
        sum = ALI::Util::Compute_Text_Checksum(text.data(), 0, static_cast<int32_t>(length));
        Stringt::Release_String_Tables();
      }
    });
    Debug::Store_Debug_Flag('P', false);
    return seconds;
  };
  for (int round = 0; round < rounds; ++round) {
    double c = 0, f = 0, g = 0;
    switch (round % 3) {
      case 0:
        c = time_crc();
        f = time_scan(false, fast);
        g = time_scan(true, general);
        break;
      case 1:
        f = time_scan(false, fast);
        g = time_scan(true, general);
        c = time_crc();
        break;
      default:
        g = time_scan(true, general);
        c = time_crc();
        f = time_scan(false, fast);
        break;
    }
    crc_times.push_back(c);
    fast_times.push_back(f);
    general_times.push_back(g);
    fast_ratios.push_back(c / f);
    general_ratios.push_back(c / g);
  }
  std::printf("%s (%.1f MB a round, medians of %d rounds; checksum %08x, crc %08x):\n", what, mb,
              rounds, fast, crc);
  std::printf("  byte-wise CRC-32:   %7.1f MB/s\n", mb / Median(crc_times));
  std::printf("  checksum scan:      %7.1f MB/s, ratio %s, goal >= 0.8\n", mb / Median(fast_times),
              Spread(fast_ratios).c_str());
  std::printf("  general path alone: %7.1f MB/s, ratio %s\n", mb / Median(general_times),
              Spread(general_ratios).c_str());
  return fast == general;
}

// With "--fast" only the fast path runs, on both texts or on the one named
// after it ("generated" or "real"), for a profiler.
void Profile(const std::vector<const std::string*>& sources) {
  for (int r = 0; r < 20; ++r)
    for (const std::string* source : sources) {
      std::string text = *source;
      text.append(1 + ALI::Util::Text_Padding, ALI::Util::End_Of_File_Character);
      for (size_t done = 0; done < (4u << 20); done += source->size()) {
        Stringt::Mark_String_Tables();
        ALI::Util::Compute_Text_Checksum(text.data(), 0, static_cast<int32_t>(source->size()));
        Stringt::Release_String_Tables();
      }
    }
}

}  // namespace

int main(int argc, char** argv) {
  Core_Units::Initialize();
  Source_Units::Initialize();
  Tree_Messages::Initialize();
  Libinfo_Units::Initialize();

  // The run stays on the processor it started on: a move between the
  // CRC's timing and a scan's would give the scan cold caches (its tables
  // are larger than the CRC's), and the ratio would swing with the moves.
  const int processor = ::sched_getcpu();
  if (processor >= 0) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(processor, &set);
    ::sched_setaffinity(0, sizeof set, &set);
  }
  const std::string real = Real_Sources();
  const std::string generated = Generate(1u << 20);
  if (argc > 1 && std::string(argv[1]) == "--fast") {
    const std::string only = argc > 2 ? argv[2] : "";
    if (only == "generated")
      Profile({&generated});
    else if (only == "real")
      Profile({&real});
    else
      Profile({&generated, &real});
    return 0;
  }
  bool same = Measure("generated text", generated, 1, 61);
  same = Measure("real Ada sources", real, static_cast<int>((1u << 20) / real.size()), 61) && same;
  if (!same) std::fprintf(stderr, "bench_checksum: the fast path gave another checksum\n");
  return same ? 0 : 1;
}
