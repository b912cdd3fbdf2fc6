// Fuzz target of the object reader and the DWARF reader: an ELF image in
// memory is read as a debug file (so that no other file is looked for),
// and addresses in its units and symbols are resolved.  The image is a heap
// block of its exact size, so that the address sanitizer catches a read
// past it.  The library never frees what it read, so one state serves every
// run and only its lists are emptied between runs.  What it keeps grows
// with the runs, so elf_fuzz.options bounds them to stay below the
// fuzzer's memory limit.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "compiler/diagnostics/stack-trace/dwarf.h"
#include "compiler/diagnostics/stack-trace/object-reader.h"

namespace {

void ignore_error(void*, const char*, int) {}

int count_frame(void* data, uintptr_t, const char* file, int line, const char* function) {
  // Touch the texts, as a frame printer would.
  size_t& total = *static_cast<size_t*>(data);
  if (file != nullptr) total += std::strlen(file);
  if (function != nullptr) total += std::strlen(function);
  total += static_cast<size_t>(line);
  return 0;
}

void count_symbol(void* data, uintptr_t, const char* name, uintptr_t, uintptr_t) {
  if (name != nullptr) *static_cast<size_t*>(data) += std::strlen(name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pellory;
  static pellory_state* state = pellory_new_state(nullptr, 0, ignore_error, nullptr);
  if (state == nullptr) return 0;
  state->location_data = nullptr;
  state->symbol_data = nullptr;
  std::unique_ptr<unsigned char[]> image(new unsigned char[size == 0 ? 1 : size]);
  if (size != 0) std::memcpy(image.get(), data, size);
  location_lookup_function lookup = nullptr;
  int found_symbols = 0;
  int found_dwarf = 0;
  load_elf_object(state, nullptr, -1, image.get(), size, 0, nullptr, ignore_error, nullptr, &lookup,
                  &found_symbols, &found_dwarf, nullptr, 0, 1, nullptr, 0);
  size_t total = 0;
  if (found_dwarf) {
    for (dwarf_module* module = static_cast<dwarf_module*>(state->location_data); module != nullptr;
         module = module->next)
      for (size_t i = 0; i < module->unit_range_count; ++i) {
        const unit_range& range = module->unit_ranges[i];
        lookup_pc(state, range.low, count_frame, ignore_error, &total);
        lookup_pc(state, range.low + (range.high - range.low) / 2, count_frame, ignore_error,
                  &total);
      }
  }
  if (found_symbols)
    for (uintptr_t pc : {0x0, 0x10, 0x1000, 0x401000})
      lookup_elf_symbol(state, pc, count_symbol, ignore_error, &total);
  state->location_data = nullptr;
  state->symbol_data = nullptr;
  asm volatile("" : : "r"(total));
  return 0;
}
