// trace_probe symbolize and walk: addresses resolved to their frames,
// innermost first, each as the function's name on one line and
// FILE:LINE:COLUMN on the next, with an empty line after each address.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/diagnostics/stack-trace/decompress.h"
#include "compiler/diagnostics/stack-trace/object-reader.h"
#include "compiler/diagnostics/stack-trace/pellory.h"
#include "core/debug.h"
#include "tests/tools/trace_probe.h"

namespace trace_probe {
namespace {

struct frame {
  std::string function;  // empty when unknown
  std::string file;      // empty when unknown
  int line = 0;
};

struct frames {
  std::vector<frame> list;
};

int collect_frame(void* data, uintptr_t, const char* file, int line, const char* function) {
  frames& all = *static_cast<frames*>(data);
  all.list.push_back({function != nullptr ? function : "", file != nullptr ? file : "", line});
  return 0;
}

// Messages that say only that some information is absent are not shown.
void report_error(void*, const char* message, int error_number) {
  if (error_number < 0) return;
  if (error_number > 0)
    std::fprintf(stderr, "trace_probe: %s: %s\n", message, std::strerror(error_number));
  else
    std::fprintf(stderr, "trace_probe: %s\n", message);
}

void take_symbol(void* data, uintptr_t, const char* symbol, uintptr_t, uintptr_t) {
  if (symbol != nullptr) *static_cast<std::string*>(data) = symbol;
}

void print_frames(const frames& all) {
  if (all.list.empty()) std::fputs("??\n??:0:0\n", stdout);
  for (const frame& f : all.list) {
    std::printf("%s\n", f.function.empty() ? "??" : f.function.c_str());
    if (f.file.empty())
      std::fputs("??:0:0\n", stdout);
    else
      std::printf("%s:%d:0\n", f.file.c_str(), f.line);
  }
  std::fputc('\n', stdout);
}

// Resolves PC: the frames of the location lookup, the function of a lone
// frame without one taken from the symbol table.
frames resolve(pellory::pellory_state* state, uintptr_t pc) {
  frames all;
  pellory::pellory_describe_pc(state, pc, collect_frame, report_error, &all);
  if (all.list.size() == 1 && all.list[0].function.empty()) {
    std::string symbol;
    pellory::pellory_symbolize_pc(state, pc, take_symbol, report_error, &symbol);
    all.list[0].function = symbol;
  }
  return all;
}

}  // namespace

int symbolize_command(int argc, char** argv) {
  static const char* const Usage = "usage: trace_probe symbolize [--debug-root=DIR] FILE ADDR...";
  // Separate debug files are looked for under DIR in place of the system's
  // directory.
  static std::string debug_root;
  constexpr const char* Root_Option = "--debug-root=";
  if (argc > 1 && std::strncmp(argv[1], Root_Option, std::strlen(Root_Option)) == 0) {
    debug_root = argv[1] + std::strlen(Root_Option);
    if (debug_root.empty()) return usage_error(Usage);
    if (debug_root.back() != '/') debug_root += '/';
    pellory::debug_file_root = debug_root.c_str();
    --argc;
    ++argv;
  }
  if (argc < 3) return usage_error(Usage);
  std::vector<uintptr_t> addresses;
  for (int i = 2; i < argc; ++i) {
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(argv[i], &end, 16);
    if (errno != 0 || end == argv[i] || *end != '\0' || argv[i][0] == '-')
      return usage_error(Usage);
    addresses.push_back(static_cast<uintptr_t>(value));
  }
  // VORN_PLAIN_PATH maps each DWARF section apart, as very large objects
  // have them, and turns the decoders' shortcuts off.
  Debug::Initialize();
  pellory::set_plain_decoding(Debug::Plain_Path());
  pellory::pellory_state* state = pellory::pellory_new_state(argv[1], 0, report_error, nullptr);
  if (state == nullptr) return 2;
  const bool read = pellory::pellory_read_object_file(state, argv[1], report_error, nullptr) != 0;
  for (uintptr_t pc : addresses) {
    if (read)
      print_frames(resolve(state, pc));
    else
      print_frames(frames{});
  }
  return read ? 0 : 1;
}

// The known chain that the walk goes through.
extern "C" {
__attribute__((noinline)) int trace_probe_walk_inner() {
  pellory::pellory_state* state = pellory::pellory_new_state(nullptr, 0, report_error, nullptr);
  if (state == nullptr) return 2;
  // Only the addresses are taken during the walk; each is resolved after.
  struct addresses {
    std::vector<uintptr_t> list;
  } pcs;
  pellory::pellory_walk_stack(
      state, 0,
      [](void* data, uintptr_t pc, const char*, int, const char*) {
        static_cast<addresses*>(data)->list.push_back(pc);
        return 0;
      },
      report_error, &pcs);
  for (uintptr_t pc : pcs.list) {
    frames one = resolve(state, pc);
    print_frames(one);
    // The chain ends with the command (main may have jumped to it).
    bool at_end = false;
    for (const frame& f : one.list)
      at_end =
          at_end || f.function == "main" || f.function == "_ZN11trace_probe12walk_commandEiPPc";
    if (at_end) break;
  }
  return 0;
}
__attribute__((noinline)) int trace_probe_walk_middle() {
  const int status = trace_probe_walk_inner();
  asm volatile("" ::: "memory");
  return status;
}
__attribute__((noinline)) int trace_probe_walk_outer() {
  const int status = trace_probe_walk_middle();
  asm volatile("" ::: "memory");
  return status;
}
}

int walk_command(int argc, char**) {
  if (argc != 1) return usage_error("usage: trace_probe walk");
  const int status = trace_probe_walk_outer();
  asm volatile("" ::: "memory");
  return status;
}

}  // namespace trace_probe
