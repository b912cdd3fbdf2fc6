// trace_probe decompress: one whole decode of a file.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "compiler/diagnostics/stack-trace/decompress.h"
#include "core/debug.h"
#include "core/file_services.h"
#include "tests/tools/trace_probe.h"

namespace trace_probe {
namespace {

int usage() { return usage_error("usage: trace_probe decompress zlib|zstd|xz FILE [--size N]"); }

}  // namespace

int decompress_command(int argc, char** argv) {
  // The words after the command word.
  --argc;
  ++argv;
  if (argc != 2 && argc != 4) return usage();
  std::string format = argv[0];
  if (format != "zlib" && format != "zstd" && format != "xz") return usage();
  bool sized = false;
  unsigned long long size = 0;
  if (argc == 4) {
    if (std::strcmp(argv[2], "--size") != 0) return usage();
    char* end = nullptr;
    errno = 0;
    size = std::strtoull(argv[3], &end, 10);
    if (errno != 0 || end == argv[3] || *end != '\0' || argv[3][0] == '-') return usage();
    sized = true;
  }
  if (format == "zlib" && !sized) return usage();
  std::string data;
  if (!File_Services::Read_Whole_File(argv[1], data)) {
    std::fprintf(stderr, "trace_probe: cannot read %s\n", argv[1]);
    return 2;
  }
  // VORN_PLAIN_PATH turns the decoders' shortcuts off.
  Debug::Initialize();
  pellory::set_plain_decoding(Debug::Plain_Path());
  pellory::pellory_state* state = pellory::pellory_new_state(nullptr, 0, nullptr, nullptr);
  if (state == nullptr) return 2;
  const auto* input = reinterpret_cast<const unsigned char*>(data.data());
  unsigned char* out = nullptr;
  size_t out_size = 0;
  int ok;
  if (format == "zlib")
    ok = pellory::pellory_inflate_section(state, input, data.size(), size, nullptr, nullptr, &out,
                                          &out_size);
  else if (format == "zstd")
    ok = pellory::pellory_decode_zstd(state, input, data.size(), nullptr, nullptr, &out, &out_size);
  else
    ok = pellory::pellory_decode_xz(state, input, data.size(), nullptr, nullptr, &out, &out_size);
  // Where the format records the size, a size given must be that one.
  if (ok && sized && out_size != size) return 1;
  if (!ok) return 1;
  // The state and its blocks go with the process.
  bool written = out_size == 0 || File_Services::Write(1, reinterpret_cast<char*>(out), out_size);
  return written ? 0 : 2;
}

}  // namespace trace_probe
