// The ELF object reader of the stack-trace library.
#pragma once

#include <cstddef>
#include <cstdint>

#include "compiler/diagnostics/stack-trace/pellory.h"

namespace pellory {

struct dwarf_module;

// One kept symbol.
struct elf_symbol_entry {
  const char* name;  // in the object's string table, which stays mapped
  uint64_t address;  // load bias included
  uint64_t size;
};

// A window over part of an object: a mapping of a file (RELEASE 1), or a
// pointer into an image in memory (RELEASE 0).
struct object_window {
  file_window window;
  int release;
};

// The function descriptors of a PowerPC64 object.
struct opd_data {
  uint64_t address;
  const unsigned char* data;
  uint64_t size;
  object_window window;
};

// A window over SIZE bytes at OFFSET of the object: the image, or the file
// open on DESCRIPTOR; OBJECT_SIZE is the size of either.  1, or 0 after a
// message ("out of range for in-memory file", "executable file is not a
// valid object") when the bytes do not all lie inside the object.
int take_object_window(pellory_state* state, int descriptor, const unsigned char* image,
                       uint64_t object_size, uint64_t offset, uint64_t size, error_handler on_error,
                       void* data, object_window* out);

// Reads one object, named by DESCRIPTOR (>= 0, closed on every path but a
// -1 result) or by IMAGE: 1, 0 on failure, or -1 when IS_EXECUTABLE is set
// and the object is position-independent (read later at its load address).
int load_elf_object(pellory_state* state, const char* file_name, int descriptor,
                    const unsigned char* image, size_t image_size, uint64_t load_bias,
                    const opd_data* opd, error_handler on_error, void* data,
                    location_lookup_function* lookup, int* found_symbols, int* found_dwarf,
                    dwarf_module** alternate_out, int is_executable, int is_debug_file,
                    const unsigned char* expected_build_id, size_t expected_build_id_length);

// The directory of the system's separate debug files, ending in "/":
// "/usr/lib/debug/", which tools that are tested may replace before any
// object is read.
extern const char* debug_file_root;

int locate_linked_debug_file(pellory_state* state, const char* object_path, const char* link_name,
                             error_handler on_error, void* data);
int open_joined_path(pellory_state* state, const char* first, size_t first_length,
                     const char* second, size_t second_length, const char* third,
                     error_handler on_error, void* data, bool* missing);

void lookup_elf_symbol(pellory_state* state, uintptr_t pc, symbol_handler on_symbol,
                       error_handler on_error, void* data);
void report_no_symbols(pellory_state* state, uintptr_t pc, symbol_handler on_symbol,
                       error_handler on_error, void* data);
int fallback_to_symbols(pellory_state* state, uintptr_t pc, frame_handler on_frame,
                        error_handler on_error, void* data);

// Reads the ELF file at PATH at load bias 0 in place of the running
// executable and installs its lookups: 1, or 0 after a message.  For tools
// that resolve addresses of a file they name.
int pellory_read_object_file(pellory_state* state, const char* path, error_handler on_error,
                             void* data);

}  // namespace pellory
