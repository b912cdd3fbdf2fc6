// Symbolizing speed of the stack-trace library: `trace_probe symbolize` of
// 10,000 addresses inside the functions of one of the tool set's own
// programs (built with debug information), against `llvm-symbolizer
// --obj=F --inlining --no-demangle` on the same addresses, run alternately
// in the same process; the goal is at most 1.5 times its time.
#include <elf.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace {

constexpr int Address_Count = 10000;
constexpr int Runs = 5;

// Addresses inside the sized functions of the ELF file's symbol table.
std::vector<std::string> Addresses(const std::string& image) {
  std::vector<std::string> out;
  if (image.size() < sizeof(Elf64_Ehdr)) return out;
  Elf64_Ehdr header;
  std::memcpy(&header, image.data(), sizeof header);
  std::vector<std::pair<uint64_t, uint64_t>> functions;
  // A section table that runs past the end of the image returns the still empty list, even when
  // functions were already collected, and main then stops with an error.
  for (unsigned i = 0; i < header.e_shnum; ++i) {
    Elf64_Shdr section;
    const size_t at = header.e_shoff + i * sizeof(Elf64_Shdr);
    if (at + sizeof section > image.size()) return out;
    std::memcpy(&section, image.data() + at, sizeof section);
    if (section.sh_type != SHT_SYMTAB) continue;
    // Only whole entries are read: with 24-byte symbols and a section of 50 bytes, k takes 0 and
    // 24, and the last two bytes are left alone.
    for (uint64_t k = 0; k + sizeof(Elf64_Sym) <= section.sh_size; k += sizeof(Elf64_Sym)) {
      Elf64_Sym symbol;
      if (section.sh_offset + k + sizeof symbol > image.size()) break;
      std::memcpy(&symbol, image.data() + section.sh_offset + k, sizeof symbol);
      // Undefined symbols have no code in this file, and a size of zero would make the remainder
      // taken below divide by zero.
      if (ELF64_ST_TYPE(symbol.st_info) == STT_FUNC && symbol.st_size > 0 &&
          symbol.st_shndx != SHN_UNDEF)
        functions.emplace_back(symbol.st_value, symbol.st_size);
    }
  }
  if (functions.empty()) return out;
  // The fixed seed gives the same addresses for the same program file, so figures from separate
  // runs can be compared.
  std::mt19937 random(57);
  for (int i = 0; i < Address_Count; ++i) {
    // Each function is equally likely whatever its size, and the offset stays inside it: start
    // 0x1000 with size 0x20 gives 0x1000 to 0x101f.
    const auto& [start, size] = functions[random() % functions.size()];
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx",
                  static_cast<unsigned long long>(start + random() % size));
    out.push_back(text);
  }
  return out;
}

}  // namespace

int main() {
  const std::string program = std::string(VORN_STAGE_BIN) + "/vorn";
  const std::string probe = std::string(VORN_STAGE_BIN) + "/trace_probe";
  std::string image;
  if (!Bench_Support::Read_Whole(program, image)) {
    std::fprintf(stderr, "bench_symbolize: cannot read %s\n", program.c_str());
    return 1;
  }
  const std::vector<std::string> addresses = Addresses(image);
  if (addresses.empty()) {
    std::fprintf(stderr, "bench_symbolize: no function symbols in %s\n", program.c_str());
    return 1;
  }
  // Both command lines end in the same addresses in the same order, so the two programs differ
  // only in how they do the work.
  std::vector<std::string> ours = {probe, "symbolize", program};
  std::vector<std::string> theirs = {"llvm-symbolizer-14", "--obj=" + program, "--inlining",
                                     "--no-demangle"};
  ours.insert(ours.end(), addresses.begin(), addresses.end());
  theirs.insert(theirs.end(), addresses.begin(), addresses.end());
  std::vector<double> our_times, their_times;
  for (int run = 0; run < Runs; ++run) {
    const auto a = Bench_Support::Time_Run(ours);
    const auto b = Bench_Support::Time_Run(theirs);
    if (!a || !b) {
      // When both runs failed, the message names ours, as the first one tested.
      std::fprintf(stderr, "bench_symbolize: a run failed (%s)\n", a ? "llvm-symbolizer" : "ours");
      return 1;
    }
    our_times.push_back(*a);
    their_times.push_back(*b);
  }
  const double t = Bench_Support::Median(our_times), b = Bench_Support::Median(their_times);
  std::printf(
      "symbolize %d addresses of vorn: %.1f ms, llvm-symbolizer %.1f ms: %.2f x (goal <= 1.5 x)\n",
      Address_Count, t * 1e3, b * 1e3, t / b);
  // The status carries the verdict: 30 ms against 25 ms is 1.2 and gives 0, while 40 ms against 25
  // ms is 1.6 and gives 1, the same status as an error.
  return t / b <= 1.5 ? 0 : 1;
}
