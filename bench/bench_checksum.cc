// Checksum scanning speed beside a byte-wise CRC-32 of the same bytes, on a
// generated Ada-shaped text and on real Ada sources (the realistic
// fixture's and the stand-in run time's, concatenated), each scanned by the
// fast path (what "-m" runs) and by the general one (the plain path).  Each
// figure is the median of rounds that time the CRC and the scans back to
// back; goal: the fast path's speed at least 0.8 x the CRC's on both texts.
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

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Times REPEATS passes over TEXT of each; false when a checksum differs.
bool Measure(const char* what, const std::string& source, int repeats, int rounds) {
  std::string text = source;
  const size_t length = text.size();
  text.append(1 + ALI::Util::Text_Padding, ALI::Util::End_Of_File_Character);
  const double mb = static_cast<double>(length) * repeats / (1 << 20);
  std::vector<double> crc_times, fast_times, general_times;
  uint32_t crc = 0, fast = 0, general = 0;
  auto scan = [&](bool plain, uint32_t& sum) {
    Debug::Store_Debug_Flag('P', plain);
    return Bench_Support::Seconds([&] {
      for (int r = 0; r < repeats; ++r) {
        Stringt::Mark_String_Tables();
        sum = ALI::Util::Compute_Text_Checksum(text.data(), 0, static_cast<int32_t>(length));
        Stringt::Release_String_Tables();
      }
    });
  };
  for (int round = 0; round < rounds; ++round) {
    crc_times.push_back(Bench_Support::Seconds([&] {
      for (int r = 0; r < repeats; ++r) {
        crc = 0xFFFF'FFFF;
        for (size_t i = 0; i < length; ++i)
          crc = ALI::Util::Checksum_Step(crc, static_cast<uint8_t>(text[i]));
      }
    }));
    fast_times.push_back(scan(false, fast));
    general_times.push_back(scan(true, general));
  }
  Debug::Store_Debug_Flag('P', false);
  const double c = Median(crc_times), f = Median(fast_times), g = Median(general_times);
  std::printf("%s (%.1f MB, medians of %d rounds; checksum %08x, crc %08x):\n", what, mb, rounds,
              fast, crc);
  std::printf("  byte-wise CRC-32:   %7.1f MB/s\n", mb / c);
  std::printf("  checksum scan:      %7.1f MB/s, ratio %.2f x the CRC (goal >= 0.8)\n", mb / f,
              c / f);
  std::printf("  general path alone: %7.1f MB/s, ratio %.2f x the CRC\n", mb / g, c / g);
  return fast == general;
}

}  // namespace

int main() {
  Core_Units::Initialize();
  Source_Units::Initialize();
  Tree_Messages::Initialize();
  Libinfo_Units::Initialize();

  const std::string real = Real_Sources();
  bool same = Measure("generated text", Generate(20u << 20), 1, 7);
  same = Measure("real Ada sources", real, static_cast<int>((20u << 20) / real.size()), 7) && same;
  if (!same) std::fprintf(stderr, "bench_checksum: the fast path gave another checksum\n");
  return same ? 0 : 1;
}
