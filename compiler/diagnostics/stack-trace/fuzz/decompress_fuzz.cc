// Fuzz target of one decoder of compressed debug data, chosen when
// compiling (DECOMPRESS_FORMAT 1 zlib, 2 Zstandard, 3 xz).  The output and
// the work tables are heap blocks of their exact sizes, so that the address
// sanitizer catches a write past any of them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "compiler/diagnostics/stack-trace/decompress.h"

namespace {

#if DECOMPRESS_FORMAT != 1
// The largest output a run decodes into (a zlib run's is at most 20 bits).
constexpr uint64_t output_limit = uint64_t(8) << 20;
#endif

template <typename T>
std::unique_ptr<T[]> exact(size_t count) {
  return std::unique_ptr<T[]>(new T[count]);
}

#if DECOMPRESS_FORMAT == 3
// An xz stream (no check) of one block around the LZMA2 data CHUNKS that
// decodes to SIZE bytes, so that the fuzzer's changes reach the chunks
// rather than fail the container's CRCs.
std::string xz_around(const uint8_t* chunks, size_t length, size_t size) {
  auto le32 = [](uint32_t v) {
    std::string b;
    for (int i = 0; i < 4; ++i) b += char(v >> (8 * i));
    return b;
  };
  auto crc = [](const std::string& b) {
    return pellory::crc32_update(0, reinterpret_cast<const unsigned char*>(b.data()), b.size());
  };
  auto number = [](uint64_t v) {
    std::string b;
    while (v >= 0x80) {
      b += char(0x80 | (v & 0x7F));
      v >>= 7;
    }
    return b + char(v);
  };
  std::string flags("\0\0", 2);
  std::string out = std::string(
                        "\xFD"
                        "7zXZ\0",
                        6) +
                    flags + le32(crc(flags));
  std::string header("\x02\x00\x21\x01\x16\x00\x00\x00", 8);
  header += le32(crc(header));
  std::string block = header + std::string(reinterpret_cast<const char*>(chunks), length);
  uint64_t unpadded = block.size();
  while (block.size() % 4) block += '\0';
  out += block;
  std::string index = std::string("\0\1", 2) + number(unpadded) + number(size);
  while (index.size() % 4) index += '\0';
  index += le32(crc(index));
  out += index;
  std::string footer = le32(uint32_t(index.size() / 4 - 1)) + flags;
  return out + le32(crc(footer)) + footer + "YZ";
}
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
#if DECOMPRESS_FORMAT == 1
  // Three bytes first: the output's size (20 bits) and the table's.
  if (size < 3) return 0;
  size_t length = data[0] | size_t(data[1]) << 8 | size_t(data[2] & 0x0F) << 16;
  size_t table_bytes =
      (data[2] & 0x10) ? pellory::legacy_inflate_table_bytes : pellory::inflate_table_bytes;
  auto table = exact<uint16_t>(table_bytes / 2);
  auto output = exact<unsigned char>(length);
  const unsigned char* input = data + 3;
  size_t input_length = size - 3;
  if (pellory::inflate_zlib(input, input_length, table.get(), table_bytes, output.get(), length) &&
      input_length >= 4)
    pellory::adler32_matches(input + input_length - 4, output.get(), length);
#elif DECOMPRESS_FORMAT == 2
  uint64_t recorded = 0;
  if (!pellory::zstd_frame_content_size(data, size, &recorded)) recorded = 0;
  if (recorded > output_limit) return 0;
  auto table = exact<uint16_t>(pellory::zstd_table_bytes / 2);
  auto output = exact<unsigned char>(size_t(recorded));
  pellory::decode_zstd_frame(data, size, table.get(), output.get(), size_t(recorded));
#elif DECOMPRESS_FORMAT == 3
  // Inputs that begin with 0xFF are LZMA2 chunks after a 3-byte size, put
  // in a stream here; the others are whole streams.
  std::string stream;
  if (size >= 4 && data[0] == 0xFF) {
    size_t length = data[1] | size_t(data[2]) << 8 | size_t(data[3] & 0x0F) << 16;
    stream = xz_around(data + 4, size - 4, length);
    data = reinterpret_cast<const uint8_t*>(stream.data());
    size = stream.size();
  }
  uint64_t recorded = 0;
  if (!pellory::xz_stream_size(data, size, &recorded) || recorded > output_limit) return 0;
  auto table = exact<uint16_t>(pellory::xz_probability_bytes / 2);
  auto output = exact<unsigned char>(size_t(recorded));
  pellory::decode_xz_into(data, size, table.get(), output.get(), size_t(recorded));
#else
#error "DECOMPRESS_FORMAT must be 1, 2 or 3"
#endif
  return 0;
}
