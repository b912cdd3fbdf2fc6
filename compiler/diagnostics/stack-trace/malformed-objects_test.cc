// The malformed objects of the ELF fuzz target's seeds (written by
// scripts/gen_dwarf_corpus.py), read as the fuzz target reads them, from
// memory, and from a file as a program's objects are read: each reports
// what is wrong with it, or nothing where the damage is only left out, and
// no read or lookup in what was read crashes or loops.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "compiler/diagnostics/stack-trace/dwarf.h"
#include "compiler/diagnostics/stack-trace/object-reader.h"
#include "tests/support/support.h"

namespace pellory {
namespace {

struct seen {
  std::vector<std::string> errors;
  std::vector<std::string> functions;  // of every frame, "" for none
  std::vector<std::pair<std::string, uint64_t>> symbols;
};

void on_error(void* data, const char* message, int) {
  static_cast<seen*>(data)->errors.emplace_back(message);
}

int on_frame(void* data, uintptr_t, const char*, int, const char* function) {
  static_cast<seen*>(data)->functions.emplace_back(function != nullptr ? function : "");
  return 0;
}

void on_symbol(void* data, uintptr_t, const char* name, uintptr_t value, uintptr_t) {
  static_cast<seen*>(data)->symbols.emplace_back(name != nullptr ? name : "", value);
}

std::string read_seed(const std::string& name) {
  std::ifstream in(
      std::string(VORN_SOURCE_DIR) + "/compiler/diagnostics/stack-trace/fuzz/elf_seeds/" + name,
      std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Reads the seed NAME as a debug file, from a heap block of its exact size
// or, with FROM_FILE, from a file holding it, then looks up each unit's low
// and middle address and the symbols at PCS.
seen read_object(const std::string& name, const std::vector<uintptr_t>& pcs = {},
                 bool from_file = false) {
  static pellory_state* state = pellory_new_state(nullptr, 0, nullptr, nullptr);
  state->location_data = nullptr;
  state->symbol_data = nullptr;
  state->symbol_lookup = nullptr;
  const std::string bytes = read_seed(name);
  // A heap block of the image's exact size, so that the address sanitizer
  // catches a read past it.
  std::unique_ptr<unsigned char[]> image(new unsigned char[bytes.size()]);
  std::memcpy(image.get(), bytes.data(), bytes.size());
  seen s;
  location_lookup_function lookup = nullptr;
  int found_symbols = 0;
  int found_dwarf = 0;
  Test_Support::Temp_Dir dir("malformed");
  if (from_file) {
    const std::string path = Test_Support::Write_File(dir / name, bytes);
    const int descriptor = pellory_open_file(path.c_str(), on_error, &s, nullptr);
    EXPECT_GE(descriptor, 0);
    load_elf_object(state, nullptr, descriptor, nullptr, 0, 0, nullptr, on_error, &s, &lookup,
                    &found_symbols, &found_dwarf, nullptr, 0, 1, nullptr, 0);
  } else {
    load_elf_object(state, nullptr, -1, image.get(), bytes.size(), 0, nullptr, on_error, &s,
                    &lookup, &found_symbols, &found_dwarf, nullptr, 0, 1, nullptr, 0);
  }
  if (found_dwarf)
    for (auto* module = static_cast<dwarf_module*>(state->location_data); module != nullptr;
         module = module->next)
      for (size_t i = 0; i < module->unit_range_count; ++i) {
        const unit_range& range = module->unit_ranges[i];
        lookup_pc(state, range.low, on_frame, on_error, &s);
        lookup_pc(state, range.low + (range.high - range.low) / 2, on_frame, on_error, &s);
      }
  if (found_symbols)
    for (uintptr_t pc : pcs) lookup_elf_symbol(state, pc, on_symbol, on_error, &s);
  // What was read points into the image, which goes now.
  state->location_data = nullptr;
  state->symbol_data = nullptr;
  state->symbol_lookup = nullptr;
  return s;
}

TEST(MalformedObjects, EachReportsItsFaultAndNoLookupCrashes) {
  const struct {
    const char* seed;
    const char* first_error;  // the start of the first message, "" for none
    // Read from a file, where it differs.
    const char* first_error_from_file = nullptr;
  } cases[] = {
      {"truncated-unit-header", "DWARF underflow in .debug_info at 4"},
      {"bad-abbreviation", "invalid abbreviation code"},
      {"bad-form", "unrecognized DWARF form in .debug_info at 12"},
      {"overlong-leb", "LEB128 overflows uint64_t in .debug_info at 22"},
      {"deep-nesting", "DIE nesting too deep in .debug_info"},
      {"unknown-version", "unrecognized DWARF version in .debug_info"},
      {"bad-address-size", "unrecognized address size in .debug_info"},
      {"line-range-zero", "invalid line range or maximum operations in line number program header"},
      {"maximum-operations-zero",
       "invalid line range or maximum operations in line number program header"},
      // Compressed sections of an unknown type or too short are left out.
      {"unknown-compression", ""},
      // Headers and sections that reach past the end of the bytes.
      {"header-only", "out of range for in-memory file", "executable file is not a valid object"},
      {"cut-in-section-table", "out of range for in-memory file",
       "executable file is not a valid object"},
      {"section-table-past-end", "out of range for in-memory file",
       "executable file is not a valid object"},
      {"section-past-end", "out of range for in-memory file",
       "executable file is not a valid object"},
      {"section-over-end", "out of range for in-memory file",
       "executable file is not a valid object"},
  };
  for (const auto& c : cases) {
    for (bool from_file : {false, true}) {
      SCOPED_TRACE(std::string(c.seed) + (from_file ? " from a file" : " from memory"));
      const seen s = read_object(c.seed, {}, from_file);
      const char* want =
          from_file && c.first_error_from_file != nullptr ? c.first_error_from_file : c.first_error;
      if (*want == '\0') {
        EXPECT_EQ(s.errors, std::vector<std::string>{});
      } else {
        ASSERT_FALSE(s.errors.empty());
        EXPECT_EQ(s.errors[0].rfind(want, 0), 0u) << s.errors[0];
      }
    }
  }
}

TEST(MalformedObjects, SpecificationsThatNameEachOtherEnd) {
  // Both functions are found; the chain gives neither a name.
  const seen s = read_object("origin-loop");
  EXPECT_EQ(s.errors, std::vector<std::string>{});
  EXPECT_EQ(s.functions, (std::vector<std::string>{"", ""}));
}

TEST(MalformedObjects, FunctionDescriptorsAreReadWithinTheirSection) {
  // f's descriptor holds its code address; g's would end past the 20 bytes
  // of .opd and h lies beyond them: both keep their values.
  const seen s = read_object("bad-opd", {0x1000, 0x2010, 0x2018, 0x2000});
  EXPECT_EQ(s.errors, std::vector<std::string>{});
  const std::vector<std::pair<std::string, uint64_t>> want = {
      {"f", 0x1000}, {"g", 0x2010}, {"h", 0x2018}, {"", 0}};
  EXPECT_EQ(s.symbols, want);
}

}  // namespace
}  // namespace pellory
