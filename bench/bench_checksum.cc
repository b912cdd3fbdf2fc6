// Checksum scanning speed over a generated Ada-shaped source, beside a plain
// CRC-32 of the same bytes.
#include <chrono>
#include <cstdio>
#include <string>

#include "core/core_units.h"
#include "core/namet.h"
#include "libinfo/checksum_scanner.h"
#include "libinfo/libinfo_units.h"
#include "source/source_units.h"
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

}  // namespace

int main() {
  Core_Units::Initialize();
  Source_Units::Initialize();
  Tree_Messages::Initialize();
  Libinfo_Units::Initialize();

  std::string text = Generate(50u << 20);
  size_t length = text.size();
  text.append(1 + ALI::Util::Text_Padding, ALI::Util::End_Of_File_Character);
  double mb = static_cast<double>(length) / (1 << 20);

  auto t0 = std::chrono::steady_clock::now();
  uint32_t crc = 0xFFFF'FFFF;
  for (size_t i = 0; i < length; ++i)
    crc = ALI::Util::Checksum_Step(crc, static_cast<uint8_t>(text[i]));
  auto t1 = std::chrono::steady_clock::now();
  Stringt::Mark_String_Tables();
  uint32_t sum = ALI::Util::Compute_Text_Checksum(text.data(), 0, static_cast<int32_t>(length));
  Stringt::Release_String_Tables();
  auto t2 = std::chrono::steady_clock::now();

  double plain = std::chrono::duration<double>(t1 - t0).count();
  double scan = std::chrono::duration<double>(t2 - t1).count();
  std::printf("checksum scan: %.1f MB/s (%.1f MB in %.3f s; checksum %08x)\n", mb / scan, mb, scan,
              sum);
  std::printf("plain CRC-32:  %.1f MB/s (crc %08x)\n", mb / plain, crc);
  std::printf("ratio scan/plain time: %.2f\n", scan / plain);
  return 0;
}
