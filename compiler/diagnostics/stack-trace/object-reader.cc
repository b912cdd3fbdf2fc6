// The ELF object reader: the executable and every loaded shared object,
// their function and object symbols, and their DWARF sections, found in the
// object itself, in a separate debug file (by build-id or by debug link), in
// an alternate file, or in the compressed mini debug image it embeds.
#include "compiler/diagnostics/stack-trace/object-reader.h"

#include <elf.h>
#include <link.h>

#include <cstring>
#include <initializer_list>

#include "compiler/diagnostics/stack-trace/decode_support.h"
#include "compiler/diagnostics/stack-trace/decompress.h"
#include "compiler/diagnostics/stack-trace/dwarf.h"

namespace pellory {

// Everything runs through load_elf_object, which carries one object_reading through numbered
// steps: check the header, map the section table, scan sections, publish symbols, then look for a
// debug file, an alternate file or a mini debug image before mapping the object's own DWARF. Those
// files and images are read by calling load_elf_object again. scan_loaded_objects applies it to
// the executable and then to the objects dl_iterate_phdr reports; pellory_read_object_file applies
// it to a single path. Symbols go into a shared list of sorted blocks on the state, which
// lookup_elf_symbol searches. Bytes are reached through bounds-checked windows, whose release
// order matters because names and ids point into them.
const char* debug_file_root = "/usr/lib/debug/";

namespace {

// The position in this table is the index k of slots, legacy, pieces and the debug_section_set
// given to create_dwarf_module, so the order must stay in step with that set.
const char* const Dwarf_Section_Names[debug_section_count] = {
    ".debug_info", ".debug_line",        ".debug_abbrev",   ".debug_ranges",  ".debug_str",
    ".debug_addr", ".debug_str_offsets", ".debug_line_str", ".debug_rnglists"};

constexpr const char* Build_Id_Section = ".note.qob.build-id";
// Three letters and the terminating NUL make the 4-byte owner that read_build_id_note compares.
constexpr const char* Build_Id_Owner = "QOB";
constexpr uint32_t Build_Id_Note_Type = 3;
constexpr const char* Debug_Link_Section = ".qob_debuglink";
constexpr const char* Alternate_Link_Section = ".qob_debugaltlink";
constexpr const char* Mini_Debug_Section = ".qob_debugdata";
// The bit in sh_flags that marks a section as starting with an Elf64_Chdr; the ".z" sections are
// recognised by name instead.
constexpr uint64_t Section_Compressed = 0x800;
// Up to this distance between the first and last DWARF byte, one window covers them together
// unless plain_decoding is set; beyond it the unused gaps decide, see map_dwarf_sections.
constexpr size_t Separate_Window_Span = 536870911;
constexpr const char* Not_Valid_Object = "executable file is not a valid object";
// First guess for a link target's length; resolve_links doubles it, 128 to 256 and so on, until
// the target fits.
constexpr size_t Link_Buffer_Start = 128;
// Bounds the walk in resolve_links, so that links naming each other in a circle end after 40 steps
// with the path reached by then.
constexpr int Symbolic_Link_Limit = 40;

// Where a DWARF section lies in the object, copied from its header so that it outlives the
// section-table window. The present flag tells a missing section from an empty one, whose size is
// also 0.
struct section_slot {
  uint64_t offset;
  uint64_t size;
  int compressed;
  int present;
};

// One object's symbols, with entries sorted by address for the binary search. After
// append_symbol_block has published a block only its next pointer changes, from null to the
// following block, which is why readers can walk the list without a lock.
struct symbol_table_block {
  symbol_table_block* next;
  elf_symbol_entry* entries;
  uint64_t count;
};

// Record I of an array of ELF records, which an object need not align.
template <typename Record>
Record record_at(const void* base, size_t i) {
  Record record;
  std::memcpy(&record, static_cast<const char*>(base) + i * sizeof(Record), sizeof record);
  return record;
}

// Compares instead of subtracting, because the difference of two 64-bit addresses need not fit the
// int result.
int compare_symbol_addresses(const void* a, const void* b) {
  const uint64_t x = static_cast<const elf_symbol_entry*>(a)->address;
  const uint64_t y = static_cast<const elf_symbol_entry*>(b)->address;
  return x < y ? -1 : x > y ? 1 : 0;
}

// Links the block in at the tail, so blocks are searched in the order their objects were read.
// With threads, the tail is found by acquire loads and claimed by a compare-and-swap from null. If
// another thread appended first the swap fails, and the walk starts again from the head.
void append_symbol_block(pellory_state* state, symbol_table_block* block) {
  if (state->multi_threaded) {
    for (;;) {
      void** link = &state->symbol_data;
      for (;;) {
        void* next = __atomic_load_n(link, __ATOMIC_ACQUIRE);
        if (next == nullptr) break;
        link = reinterpret_cast<void**>(&static_cast<symbol_table_block*>(next)->next);
      }
      // Reset on each attempt, since a failed exchange overwrites it with the pointer it found.
      // The release order makes the block's entries and count visible to a reader that loads the
      // link with acquire.
      void* expected = nullptr;
      if (__atomic_compare_exchange_n(link, &expected, block, false, __ATOMIC_RELEASE,
                                      __ATOMIC_RELAXED))
        return;
    }
  }
  void** link = &state->symbol_data;
  while (*link != nullptr)
    link = reinterpret_cast<void**>(&static_cast<symbol_table_block*>(*link)->next);
  *link = block;
}

// The acquire load pairs with the release stores in install_symbol_lookup.
symbol_lookup_function current_symbol_lookup(pellory_state* state) {
  if (state->multi_threaded) return __atomic_load_n(&state->symbol_lookup, __ATOMIC_ACQUIRE);
  return state->symbol_lookup;
}

// Can be called twice, or on a window that was not taken: the first call clears base and release,
// so the next does nothing. The data pointer is left as it was, so it must not be read after a
// mapped window is released.
void release_window(pellory_state* state, object_window* window, error_handler on_error,
                    void* data) {
  if (window->release && window->window.base != nullptr)
    pellory_unmap_window(state, &window->window, on_error, data);
  window->window.base = nullptr;
  window->release = 0;
}

// The length includes the slash, so a file name can be appended directly: "/usr/bin/prog" gives 9,
// and "prog" gives 0 with a false result.
bool has_prefix_directory(const char* path, size_t* directory_length) {
  const char* slash = std::strrchr(path, '/');
  *directory_length = slash == nullptr ? 0 : static_cast<size_t>(slash - path) + 1;
  return slash != nullptr;
}

// The path that PATH names once its symbolic links are followed (at most
// Symbolic_Link_Limit of them), in a block of *SIZE bytes from the
// allocator, or PATH itself (with *SIZE 0).
const char* resolve_links(pellory_state* state, const char* path, error_handler on_error,
                          void* data, size_t* size) {
  // The current path belongs to the caller while current_size is 0, and to this function once it
  // is not; the releases below depend on that.
  const char* current = path;
  size_t current_size = 0;
  for (int step = 0; step < Symbolic_Link_Limit; ++step) {
    if (!pellory_is_symbolic_link(current)) break;
    size_t buffer_size = Link_Buffer_Start;
    char* target = nullptr;
    int64_t length = 0;
    // A result that fills the buffer may have been cut short, so the target is accepted only when
    // it leaves at least two bytes free, one of which takes the NUL. With 128 bytes a length of
    // 126 passes and 127 is read again into 256.
    for (;;) {
      target = static_cast<char*>(pellory_allocate(state, buffer_size, on_error, data));
      if (target == nullptr) break;
      length = pellory_read_link(current, target, buffer_size);
      if (length >= 0 && static_cast<size_t>(length) < buffer_size - 1) break;
      pellory_release(state, target, buffer_size, on_error, data);
      target = nullptr;
      if (length < 0) break;
      buffer_size *= 2;
    }
    // A failed read or allocation ends the walk without failing the lookup: the path resolved so
    // far is returned.
    if (target == nullptr) break;
    target[length] = '\0';
    size_t directory = 0;
    // An absolute target replaces the path outright, and so does a relative one when the current
    // path has no directory to join it to.
    if (target[0] == '/' || !has_prefix_directory(current, &directory)) {
      if (current_size != 0)
        pellory_release(state, const_cast<char*>(current), current_size, on_error, data);
      current = target;
      current_size = buffer_size;
      continue;
    }
    // A relative target is taken from the directory of the link itself. For "/usr/bin/x" pointing
    // to "../lib/y", 9 directory bytes, 8 target bytes and the NUL make 18, holding
    // "/usr/bin/../lib/y".
    const size_t joined_size = directory + static_cast<size_t>(length) + 1;
    char* joined = static_cast<char*>(pellory_allocate(state, joined_size, on_error, data));
    if (joined == nullptr) {
      pellory_release(state, target, buffer_size, on_error, data);
      break;
    }
    std::memcpy(joined, current, directory);
    std::memcpy(joined + directory, target, static_cast<size_t>(length) + 1);
    pellory_release(state, target, buffer_size, on_error, data);
    // Released only after the directory part has been copied out of it.
    if (current_size != 0)
      pellory_release(state, const_cast<char*>(current), current_size, on_error, data);
    current = joined;
    current_size = joined_size;
  }
  *size = current_size;
  return current;
}

// The CRC-32 of the whole file, taken through one mapping. The result alone cannot show failure,
// because 0 is a possible CRC; *ok does that.
uint32_t file_crc(pellory_state* state, int descriptor, error_handler on_error, void* data,
                  bool* ok) {
  *ok = false;
  int64_t file_size = 0;
  if (!pellory_file_size(descriptor, on_error, data, &file_size)) return 0;
  // An empty file cannot be mapped; its CRC is 0 by definition, so this counts as success.
  if (file_size == 0) {
    *ok = true;
    return 0;
  }
  file_window window{};
  if (!pellory_map_window(state, descriptor, 0, static_cast<size_t>(file_size), on_error, data,
                          &window))
    return 0;
  const uint32_t crc = crc32_update(0, static_cast<const unsigned char*>(window.data),
                                    static_cast<size_t>(file_size));
  pellory_unmap_window(state, &window, on_error, data);
  *ok = true;
  return crc;
}

// The symbol-table loader of load_elf_object: 1, or 0 after a message.
int read_symbols(pellory_state* state, int descriptor, const unsigned char* image,
                 uint64_t object_size, uint64_t load_bias, const void* sections,
                 unsigned section_count, const Elf64_Shdr& table, const opd_data* opd,
                 error_handler on_error, void* data, int* found_symbols) {
  // Index 0 names no section, and the mapped table starts at header 1, so a link of 0 would index
  // before it.
  if (table.sh_link == 0 || table.sh_link >= section_count) {
    on_error(data, "ELF symbol table strtab link out of range", 0);
    return 0;
  }
  const Elf64_Shdr strings = record_at<Elf64_Shdr>(sections, table.sh_link - 1);
  object_window symbol_window{};
  object_window string_window{};
  // Division drops a partial record at the end of the table; the window then covers whole records
  // only.
  const size_t symbol_count = table.sh_size / sizeof(Elf64_Sym);
  if (symbol_count != 0 &&
      !take_object_window(state, descriptor, image, object_size, table.sh_offset,
                          symbol_count * sizeof(Elf64_Sym), on_error, data, &symbol_window))
    return 0;
  if (!take_object_window(state, descriptor, image, object_size, strings.sh_offset, strings.sh_size,
                          on_error, data, &string_window)) {
    release_window(state, &symbol_window, on_error, data);
    return 0;
  }
  const void* symbols = symbol_window.window.data;
  size_t kept = 0;
  // Two passes over the table: this one counts the symbols to keep, so that the entries fit one
  // allocation, and the next fills them. Both must apply the same test, or the second would write
  // a different number than was allocated.
  for (size_t i = 0; i < symbol_count; ++i) {
    const Elf64_Sym symbol = record_at<Elf64_Sym>(symbols, i);
    const unsigned type = ELF64_ST_TYPE(symbol.st_info);
    if ((type == STT_OBJECT || type == STT_FUNC) && symbol.st_shndx != SHN_UNDEF) ++kept;
  }
  elf_symbol_entry* entries = nullptr;
  // One entry more than needed, so the allocation is not of size 0 when no symbol is kept.
  const size_t entries_size = (kept + 1) * sizeof(elf_symbol_entry);
  entries = static_cast<elf_symbol_entry*>(pellory_allocate(state, entries_size, on_error, data));
  if (entries == nullptr) {
    release_window(state, &symbol_window, on_error, data);
    release_window(state, &string_window, on_error, data);
    return 0;
  }
  const char* names = static_cast<const char*>(string_window.window.data);
  size_t n = 0;
  for (size_t i = 0; i < symbol_count; ++i) {
    const Elf64_Sym symbol = record_at<Elf64_Sym>(symbols, i);
    const unsigned type = ELF64_ST_TYPE(symbol.st_info);
    if ((type != STT_OBJECT && type != STT_FUNC) || symbol.st_shndx == SHN_UNDEF) continue;
    // One bad name index rejects the whole table, and with it the object, since read_symbol_table
    // passes the 0 on and load_elf_object fails.
    if (symbol.st_name >= strings.sh_size) {
      on_error(data, "symbol string index out of range", 0);
      pellory_release(state, entries, entries_size, on_error, data);
      release_window(state, &symbol_window, on_error, data);
      release_window(state, &string_window, on_error, data);
      return 0;
    }
    uint64_t address = symbol.st_value;
    // Where function descriptors are in use, a function symbol's value is the address of its
    // descriptor, and the first 8 bytes there are the code address. The value is replaced only if
    // those 8 bytes lie inside the section: in a 20-byte section a descriptor at offset 16 has 4
    // bytes left, so its symbol keeps its value.
    if (opd != nullptr && opd->data != nullptr && address >= opd->address &&
        address - opd->address < opd->size && opd->size - (address - opd->address) >= 8)
      std::memcpy(&address, opd->data + (address - opd->address), 8);
    // Points into the string window without copying, so that window stays mapped when the function
    // succeeds and is released only on the failure paths.
    entries[n].name = names + symbol.st_name;
    // The bias turns the file's address into the one in the running process, so lookups compare
    // program counters directly.
    entries[n].address = address + load_bias;
    entries[n].size = symbol.st_size;
    ++n;
  }
  // The entries hold copies of the symbol fields, so this window can go now.
  release_window(state, &symbol_window, on_error, data);
  // lookup_elf_symbol halves the range by address and relies on this order.
  pellory_sort(entries, n, sizeof(elf_symbol_entry), compare_symbol_addresses);
  symbol_table_block* block = static_cast<symbol_table_block*>(
      pellory_allocate(state, sizeof(symbol_table_block), on_error, data));
  if (block == nullptr) {
    pellory_release(state, entries, entries_size, on_error, data);
    release_window(state, &string_window, on_error, data);
    return 0;
  }
  block->next = nullptr;
  block->entries = entries;
  block->count = n;
  // Comes last, when the block is complete, because another thread may read it as soon as it is
  // linked.
  append_symbol_block(state, block);
  *found_symbols = 1;
  return 1;
}

// What scan_loaded_objects shares with the visitor across its calls. executable_descriptor is the
// open executable while it still has to be read at its load address, and -1 once it has been taken
// or closed.
struct visitor_record {
  pellory_state* state;
  error_handler on_error;
  void* data;
  location_lookup_function* lookup;
  int* found_symbols;
  int* found_dwarf;
  const char* executable_path;
  int executable_descriptor;
};

// Called by dl_iterate_phdr for each loaded object; returning 0 keeps the iteration going, so an
// object that cannot be opened or read does not hide those after it.
int loaded_object_visitor(struct dl_phdr_info* info, size_t, void* pointer) {
  visitor_record* record = static_cast<visitor_record*>(pointer);
  const char* path;
  int descriptor;
  // An empty name stands for the executable. With no descriptor waiting it was already read by
  // scan_loaded_objects, or was taken by an earlier call, and reading it again would list its
  // symbols twice.
  if (info->dlpi_name == nullptr || info->dlpi_name[0] == '\0') {
    if (record->executable_descriptor == -1) return 0;
    descriptor = record->executable_descriptor;
    // Cleared before the read because load_elf_object closes the descriptor; otherwise
    // scan_loaded_objects would close it a second time.
    record->executable_descriptor = -1;
    path = record->executable_path;
  } else {
    // A named object has come up while the executable is still waiting, so its descriptor is given
    // up here.
    if (record->executable_descriptor != -1) {
      pellory_close_file(record->executable_descriptor, record->on_error, record->data);
      record->executable_descriptor = -1;
    }
    path = info->dlpi_name;
    bool missing = false;
    descriptor = pellory_open_file(path, record->on_error, record->data, &missing);
    if (descriptor < 0) return 0;
  }
  // Local results keep an object without DWARF from replacing the lookup that an earlier object
  // set. found_symbols is shared directly, because it is only ever raised to 1.
  location_lookup_function lookup = nullptr;
  int found_dwarf = 0;
  if (load_elf_object(record->state, path, descriptor, nullptr, 0, info->dlpi_addr, nullptr,
                      record->on_error, record->data, &lookup, record->found_symbols, &found_dwarf,
                      nullptr, 0, 0, nullptr, 0) == 1 &&
      found_dwarf) {
    *record->found_dwarf = 1;
    *record->lookup = lookup;
  }
  return 0;
}

// Finding symbols installs the real lookup unconditionally. Finding none installs
// report_no_symbols only where nothing is set yet, so a lookup that an earlier read or another
// thread put there survives.
void install_symbol_lookup(pellory_state* state, int found_symbols) {
  if (found_symbols) {
    if (state->multi_threaded)
      __atomic_store_n(&state->symbol_lookup, &lookup_elf_symbol, __ATOMIC_RELEASE);
    else
      state->symbol_lookup = &lookup_elf_symbol;
    return;
  }
  if (state->multi_threaded) {
    symbol_lookup_function expected = nullptr;
    symbol_lookup_function none = &report_no_symbols;
    __atomic_compare_exchange_n(&state->symbol_lookup, &expected, none, false, __ATOMIC_RELEASE,
                                __ATOMIC_RELAXED);
  } else if (state->symbol_lookup == nullptr) {
    state->symbol_lookup = &report_no_symbols;
  }
}

}  // namespace

// Gives access to SIZE bytes at OFFSET of the object. For an image the window is a pointer into
// the caller's memory with nothing to release; for a file it is a mapping that release_window
// undoes. The image must therefore outlive whatever keeps pointers into it.
int take_object_window(pellory_state* state, int descriptor, const unsigned char* image,
                       uint64_t object_size, uint64_t offset, uint64_t size, error_handler on_error,
                       void* data, object_window* out) {
  // No window reaches past the object: a mapping past the end of a file
  // would end the process when read.
  if (offset > object_size || size > object_size - offset) {
    on_error(data, descriptor < 0 ? "out of range for in-memory file" : Not_Valid_Object, 0);
    return 0;
  }
  if (descriptor < 0) {
    out->window.data = image + offset;
    out->window.base = nullptr;
    out->window.length = 0;
    out->release = 0;
    return 1;
  }
  if (!pellory_map_window(state, descriptor, static_cast<int64_t>(offset), size, on_error, data,
                          &out->window))
    return 0;
  out->release = 1;
  return 1;
}

// Joins the three parts and opens the result. The first two are given by length and need no
// terminator, which lets a caller pass just the directory part of a path; the third brings the
// NUL. Gives -1 when the buffer cannot be allocated.
int open_joined_path(pellory_state* state, const char* first, size_t first_length,
                     const char* second, size_t second_length, const char* third,
                     error_handler on_error, void* data, bool* missing) {
  const size_t third_length = std::strlen(third);
  const size_t size = first_length + second_length + third_length + 1;
  char* buffer = static_cast<char*>(pellory_allocate(state, size, on_error, data));
  if (buffer == nullptr) return -1;
  std::memcpy(buffer, first, first_length);
  std::memcpy(buffer + first_length, second, second_length);
  std::memcpy(buffer + first_length + second_length, third, third_length + 1);
  const int descriptor = pellory_open_file(buffer, on_error, data, missing);
  pellory_release(state, buffer, size, on_error, data);
  return descriptor;
}

// Tries three places and returns the first file that opens, or -1. For "/usr/bin/prog" and the
// link "prog.debug" these are "/usr/bin/prog.debug", "/usr/bin/.debug/prog.debug" and
// "/usr/lib/debug//usr/bin/prog.debug". Symbolic links in the object's path are followed first, so
// the search starts beside the real file. Whether the contents match is left to the callers.
int locate_linked_debug_file(pellory_state* state, const char* object_path, const char* link_name,
                             error_handler on_error, void* data) {
  size_t resolved_size = 0;
  const char* resolved = resolve_links(state, object_path, on_error, data, &resolved_size);
  size_t directory = 0;
  has_prefix_directory(resolved, &directory);
  bool missing = false;
  int descriptor =
      open_joined_path(state, resolved, directory, "", 0, link_name, on_error, data, &missing);
  if (descriptor < 0)
    descriptor = open_joined_path(state, resolved, directory, ".debug/", 7, link_name, on_error,
                                  data, &missing);
  if (descriptor < 0)
    descriptor = open_joined_path(state, debug_file_root, std::strlen(debug_file_root), resolved,
                                  directory, link_name, on_error, data, &missing);
  if (resolved_size != 0)
    pellory_release(state, const_cast<char*>(resolved), resolved_size, on_error, data);
  return descriptor;
}

// Searches block after block and stops at the first symbol whose range holds the address. With
// symbols of 0x10 bytes at 0x1000, 0x1020 and 0x1040, 0x1025 hits the middle one at once, while
// 0x1015 goes left, then right, and moves on to the next block. The handler is called exactly
// once, with a null name when nothing matches.
void lookup_elf_symbol(pellory_state* state, uintptr_t pc, symbol_handler on_symbol, error_handler,
                       void* data) {
  void* head = state->multi_threaded ? __atomic_load_n(&state->symbol_data, __ATOMIC_ACQUIRE)
                                     : state->symbol_data;
  for (symbol_table_block* block = static_cast<symbol_table_block*>(head); block != nullptr;
       block = state->multi_threaded ? __atomic_load_n(&block->next, __ATOMIC_ACQUIRE)
                                     : block->next) {
    size_t low = 0;
    size_t high = block->count;
    while (low < high) {
      const size_t middle = low + (high - low) / 2;
      const elf_symbol_entry& entry = block->entries[middle];
      if (pc < entry.address) {
        // The upper bound is exclusive, so it is set to the middle itself. A symbol of size 0
        // holds no address: a pc equal to its start takes the next branch.
        high = middle;
      } else if (pc >= entry.address + entry.size) {
        low = middle + 1;
      } else {
        on_symbol(data, pc, entry.name, entry.address, entry.size);
        return;
      }
    }
  }
  on_symbol(data, pc, nullptr, 0, 0);
}

// A placeholder that install_symbol_lookup stores when an object gave no symbols;
// fallback_to_symbols compares against its address to recognise that case.
void report_no_symbols(pellory_state*, uintptr_t, symbol_handler, error_handler on_error,
                       void* data) {
  on_error(data, "no symbol table in ELF executable", -1);
}

// The location lookup in use when no DWARF was found: it asks the symbol table, and
// symbol_to_frame_adapter turns the answer into a call of the frame handler. The handler's result
// comes back through the record, which starts at 0.
int fallback_to_symbols(pellory_state* state, uintptr_t pc, frame_handler on_frame,
                        error_handler on_error, void* data) {
  symbol_lookup_function lookup = current_symbol_lookup(state);
  if (lookup == nullptr || lookup == &report_no_symbols) {
    on_error(data, "no debug info in ELF executable", -1);
    return 0;
  }
  symbol_to_frame_record record{on_frame, on_error, data, 0};
  lookup(state, pc, symbol_to_frame_adapter, symbol_error_adapter, &record);
  return record.result;
}

namespace {

// What load_elf_object learns of one object, step by step: the caller's
// arguments, the header and section table, the windows taken, and what the
// sections named.
struct object_reading {
  pellory_state* state;
  const char* file_name;
  int descriptor;
  const unsigned char* image;
  // Set from the image size at first; check_elf_header replaces it with the file's size before any
  // window is taken, since the bounds check uses it.
  uint64_t object_size;  // of the image, or of the file open on the descriptor
  uint64_t load_bias;
  const opd_data* opd_in;  // passed on from the object that led to this one
  error_handler on_error;
  void* data;
  location_lookup_function* lookup;
  int* found_symbols;
  int* found_dwarf;
  dwarf_module** alternate_out;
  int is_executable;
  int is_debug_file;
  const unsigned char* expected_build_id;
  size_t expected_build_id_length;

  // Makes closing happen once: close_object clears it, so fail may run after the descriptor has
  // already been closed.
  bool descriptor_open = false;
  Elf64_Ehdr header{};
  unsigned section_count = 0;
  unsigned name_index = 0;
  const void* sections = nullptr;  // headers 1 to count - 1
  const char* names = nullptr;
  uint64_t names_size = 0;
  // Section 0 is the reserved null section, so 0 can mean that no such table was seen.
  int symbol_index = 0;
  int dynamic_index = 0;

  object_window sections_window{};
  object_window names_window{};
  object_window build_id_window{};
  object_window link_window{};
  object_window alternate_window{};
  object_window mini_window{};
  object_window dwarf_window{};
  object_window own_windows[debug_section_count] = {};

  // The descriptors found in this object. The opd pointer is what symbols are read with: it starts
  // as opd_in and moves here when this object has a section of its own.
  opd_data opd_here{};
  const opd_data* opd = nullptr;
  // The build-id, the link names and the alternate id point into the windows above and must not be
  // used after release_scan_windows.
  const unsigned char* build_id = nullptr;
  size_t build_id_length = 0;
  const char* link_name = nullptr;
  uint32_t link_crc = 0;
  const char* alternate_name = nullptr;
  const unsigned char* alternate_id = nullptr;
  size_t alternate_id_length = 0;
  const unsigned char* mini_data = nullptr;
  size_t mini_size = 0;
  section_slot slots[debug_section_count] = {};
  section_slot legacy[debug_section_count] = {};
  dwarf_module* alternate = nullptr;

  // The DWARF sections once mapped (or decoded), and whether each came
  // from its legacy ".z" section.
  const unsigned char* pieces[debug_section_count] = {};
  uint64_t piece_sizes[debug_section_count] = {};
  bool from_legacy[debug_section_count] = {};
};

bool take_window(object_reading& r, uint64_t offset, uint64_t size, object_window* out) {
  return take_object_window(r.state, r.descriptor, r.image, r.object_size, offset, size, r.on_error,
                            r.data, out) != 0;
}

void release(object_reading& r, object_window* window) {
  release_window(r.state, window, r.on_error, r.data);
}

// Valid for index 1 and up: header 0 is not in the window, so header 1 is record 0.
Elf64_Shdr section_header(const object_reading& r, unsigned index) {
  return record_at<Elf64_Shdr>(r.sections, index - 1);
}

bool close_object(object_reading& r) {
  if (!r.descriptor_open) return true;
  r.descriptor_open = false;
  return pellory_close_file(r.descriptor, r.on_error, r.data) != 0;
}

// The windows over the section table and the sections read while scanning
// it; the DWARF windows stay.
void release_scan_windows(object_reading& r) {
  release(r, &r.sections_window);
  release(r, &r.names_window);
  release(r, &r.build_id_window);
  release(r, &r.link_window);
  release(r, &r.alternate_window);
  release(r, &r.mini_window);
  if (r.opd == &r.opd_here) release(r, &r.opd_here.window);
}

// The common way out on failure: releases the windows still held, closes the descriptor if it is
// open, and gives the 0 that load_elf_object returns. Symbols already published stay in the list.
int fail(object_reading& r) {
  release_scan_windows(r);
  release(r, &r.dwarf_window);
  for (object_window& w : r.own_windows) release(r, &w);
  close_object(r);
  return 0;
}

// Step 1: the ELF identification, checked in order.  A file too short for
// the header is not ELF when the bytes it has differ from the magic, else
// not a valid object.
bool check_elf_header(object_reading& r) {
  if (r.descriptor < 0 && r.object_size < sizeof(Elf64_Ehdr)) {
    r.on_error(r.data, "out of range for in-memory file", 0);
    return false;
  }
  if (r.descriptor >= 0) {
    int64_t file_size = 0;
    if (!pellory_file_size(r.descriptor, r.on_error, r.data, &file_size)) return false;
    r.object_size = static_cast<uint64_t>(file_size);
  }
  // A short file is read as far as it goes. A 3-byte file "abc" is reported as not ELF, while 3
  // bytes that match the start of the magic, or an empty file, give the not-valid message.
  const size_t present =
      r.object_size < sizeof(Elf64_Ehdr) ? static_cast<size_t>(r.object_size) : sizeof(Elf64_Ehdr);
  if (present > 0) {
    object_window header_window{};
    if (!take_window(r, 0, present, &header_window)) return false;
    std::memcpy(&r.header, header_window.window.data, present);
    release(r, &header_window);
  }
  const char* problem = nullptr;
  if (std::memcmp(r.header.e_ident, ELFMAG, present < SELFMAG ? present : SELFMAG) != 0)
    problem = "executable file is not ELF";
  else if (present < sizeof(Elf64_Ehdr))
    problem = Not_Valid_Object;
  else if (r.header.e_ident[EI_VERSION] != EV_CURRENT)
    problem = "executable file is unrecognized ELF version";
  else if (r.header.e_ident[EI_CLASS] != ELFCLASS64)
    problem = "executable file is unexpected ELF class";
  else if (r.header.e_ident[EI_DATA] != ELFDATA2LSB && r.header.e_ident[EI_DATA] != ELFDATA2MSB)
    problem = "executable file has unknown endianness";
  if (problem == nullptr) return true;
  r.on_error(r.data, problem, 0);
  return false;
}

// Steps 3 and 4: the section count and name-table index (from section
// header 0 where the header defers to it), then windows over the section
// headers and the section-name table.  A table that names no sections
// fails without a message.
bool map_section_table(object_reading& r) {
  r.section_count = r.header.e_shnum;
  r.name_index = r.header.e_shstrndx;
  // Counts and indexes too large for the 16-bit header fields are kept in section header 0, the
  // count in sh_size and the name-table index in sh_link. It is read through a short window of its
  // own because the table's length is not known yet.
  if ((r.section_count == 0 || r.name_index == SHN_XINDEX) && r.header.e_shoff != 0) {
    object_window first{};
    if (!take_window(r, r.header.e_shoff, sizeof(Elf64_Shdr), &first)) return false;
    Elf64_Shdr zero;
    std::memcpy(&zero, first.window.data, sizeof zero);
    release(r, &first);
    if (r.section_count == 0) r.section_count = static_cast<unsigned>(zero.sh_size);
    if (r.name_index == SHN_XINDEX) {
      r.name_index = zero.sh_link;
      // Applies only to an index outside the table: with 0x10000 sections, 0x10005 becomes 0xFF05.
      // The result is checked again below.
      if (r.name_index >= 0x10000 && r.name_index >= r.section_count) r.name_index -= 0x100;
    }
  }
  // An index of at least 1 that is below the count means there are at least two headers, so the
  // count minus one in the window's size is at least 1.
  if (r.section_count == 0 || r.name_index == 0 || r.name_index >= r.section_count) return false;
  if (!take_window(r, r.header.e_shoff + sizeof(Elf64_Shdr),
                   static_cast<uint64_t>(r.section_count - 1) * sizeof(Elf64_Shdr),
                   &r.sections_window))
    return false;
  r.sections = r.sections_window.window.data;
  const Elf64_Shdr name_section = section_header(r, r.name_index);
  r.names_size = name_section.sh_size;
  if (!take_window(r, name_section.sh_offset, r.names_size, &r.names_window)) return false;
  r.names = static_cast<const char*>(r.names_window.window.data);
  return true;
}

// A DWARF section or its legacy ".z" form: true when NAME is one of them.
bool record_dwarf_section(object_reading& r, const char* name, const Elf64_Shdr& section) {
  // A normal section and its ".z" form go into separate slots of the same index, and dwarf_slot
  // later prefers the normal one. For ".zdebug_info" the comparison starts at "debug_info" on both
  // sides. When a name occurs twice, the later section overwrites the earlier.
  for (int k = 0; k < debug_section_count; ++k) {
    if (std::strcmp(name, Dwarf_Section_Names[k]) == 0) {
      r.slots[k] = {section.sh_offset, section.sh_size,
                    (section.sh_flags & Section_Compressed) != 0, 1};
      return true;
    }
    if (name[0] == '.' && name[1] == 'z' &&
        std::strcmp(name + 2, Dwarf_Section_Names[k] + 1) == 0) {
      r.legacy[k] = {section.sh_offset, section.sh_size, 0, 1};
      return true;
    }
  }
  return false;
}

// The build-id note: name size, descriptor size and type, the owner padded
// to 4 bytes, then the id.  False when the id is not the one expected.
bool read_build_id_note(object_reading& r, const Elf64_Shdr& section) {
  // Sixteen bytes are the three 4-byte fields and the padded owner, the least that the fixed reads
  // below need. A smaller note is ignored and takes no window, so scan_sections may still use a
  // later one.
  if (section.sh_size < 16) return true;
  if (!take_window(r, section.sh_offset, section.sh_size, &r.build_id_window)) return false;
  const unsigned char* note = static_cast<const unsigned char*>(r.build_id_window.window.data);
  uint32_t name_size, descriptor_size, type;
  std::memcpy(&name_size, note, 4);
  std::memcpy(&descriptor_size, note + 4, 4);
  std::memcpy(&type, note + 8, 4);
  // A note of another owner or type, or one whose id would run past the section, is ignored and
  // does not fail the object. The sum is formed in 64 bits so that a huge descriptor size cannot
  // wrap around and pass.
  if (name_size != 4 || type != Build_Id_Note_Type ||
      std::memcmp(note + 12, Build_Id_Owner, 4) != 0 ||
      16 + static_cast<uint64_t>(descriptor_size) > section.sh_size)
    return true;
  r.build_id = note + 16;
  r.build_id_length = descriptor_size;
  // With no expected id anything is accepted. With one, both length and bytes must agree; a
  // mismatch makes scan_sections fail without a message, which is how an alternate file with the
  // wrong id is turned down.
  return r.expected_build_id == nullptr ||
         (r.build_id_length == r.expected_build_id_length &&
          std::memcmp(r.build_id, r.expected_build_id, r.build_id_length) == 0);
}

// The debug link: a NUL-terminated name, then the CRC after the name padded
// to 4 bytes; a section too short for the CRC is ignored.
bool read_debug_link(object_reading& r, const Elf64_Shdr& section) {
  if (!take_window(r, section.sh_offset, section.sh_size, &r.link_window)) return false;
  const char* text = static_cast<const char*>(r.link_window.window.data);
  const void* end = std::memchr(text, '\0', section.sh_size);
  if (end == nullptr) return true;
  // For "prog.debug", 10 characters and the NUL make 11, rounded up to 12: the CRC lies at offset
  // 12 and the section needs at least 16 bytes.
  const size_t padded = ((static_cast<const char*>(end) - text) + 1 + 3) & ~size_t{3};
  if (padded + 4 <= section.sh_size) {
    r.link_name = text;
    std::memcpy(&r.link_crc, text + padded, 4);
  }
  return true;
}

// The alternate link: a NUL-terminated name, then the alternate file's
// build-id.
bool read_alternate_link(object_reading& r, const Elf64_Shdr& section) {
  if (!take_window(r, section.sh_offset, section.sh_size, &r.alternate_window)) return false;
  const char* text = static_cast<const char*>(r.alternate_window.window.data);
  const void* end = std::memchr(text, '\0', section.sh_size);
  if (end != nullptr) {
    r.alternate_name = text;
    // The id starts right after the NUL, without padding, and takes the rest of the section. It
    // may be empty.
    const size_t used = static_cast<size_t>(static_cast<const char*>(end) - text) + 1;
    r.alternate_id = reinterpret_cast<const unsigned char*>(text + used);
    r.alternate_id_length = section.sh_size - used;
  }
  return true;
}

bool keep_mini_debug_data(object_reading& r, const Elf64_Shdr& section) {
  if (!take_window(r, section.sh_offset, section.sh_size, &r.mini_window)) return false;
  r.mini_data = static_cast<const unsigned char*>(r.mini_window.window.data);
  r.mini_size = section.sh_size;
  return true;
}

bool keep_function_descriptors(object_reading& r, const Elf64_Shdr& section) {
  if (!take_window(r, section.sh_offset, section.sh_size, &r.opd_here.window)) return false;
  r.opd_here.address = section.sh_addr;
  r.opd_here.data = static_cast<const unsigned char*>(r.opd_here.window.window.data);
  r.opd_here.size = section.sh_size;
  // From here on this section replaces the descriptors passed in by the caller.
  r.opd = &r.opd_here;
  return true;
}

// Step 5: every section from 1 on, by its name.
bool scan_sections(object_reading& r) {
  for (unsigned i = 1; i < r.section_count; ++i) {
    const Elf64_Shdr section = section_header(r, i);
    // Tables are found by type, so this comes before the name checks and works for a table whose
    // name is unterminated. The last one of each type wins.
    if (section.sh_type == SHT_SYMTAB) r.symbol_index = static_cast<int>(i);
    if (section.sh_type == SHT_DYNSYM) r.dynamic_index = static_cast<int>(i);
    // An offset outside the name table fails the object, while a name that merely lacks its NUL
    // only causes that section to be skipped.
    if (section.sh_name >= r.names_size) {
      r.on_error(r.data, "ELF section name out of range", 0);
      return false;
    }
    const char* name = r.names + section.sh_name;
    // The name must end inside the table.
    if (std::memchr(name, '\0', r.names_size - section.sh_name) == nullptr) continue;
    if (record_dwarf_section(r, name, section)) continue;
    bool ok = true;
    // A debug file read without an expected id does not record its own build-id. Otherwise
    // open_build_id_file would find that same file again and read it without end. The debug link
    // below is skipped in debug files for the same reason.
    if (std::strcmp(name, Build_Id_Section) == 0 && r.build_id == nullptr &&
        r.build_id_window.window.data == nullptr &&
        !(r.is_debug_file && r.expected_build_id == nullptr))
      ok = read_build_id_note(r, section);
    else if (std::strcmp(name, Debug_Link_Section) == 0 && !r.is_debug_file &&
             r.link_window.window.data == nullptr)
      ok = read_debug_link(r, section);
    else if (std::strcmp(name, Alternate_Link_Section) == 0 &&
             r.alternate_window.window.data == nullptr)
      ok = read_alternate_link(r, section);
    else if (std::strcmp(name, Mini_Debug_Section) == 0 && r.mini_window.window.data == nullptr)
      ok = keep_mini_debug_data(r, section);
    else if (std::strcmp(name, ".opd") == 0 && section.sh_type == SHT_PROGBITS &&
             r.header.e_machine == EM_PPC64 && (r.header.e_flags & 3) < 2 && r.opd != &r.opd_here)
      ok = keep_function_descriptors(r, section);
    if (!ok) return false;
  }
  return true;
}

// Step 6: the symbol table, else the dynamic one.
bool read_symbol_table(object_reading& r) {
  // Runs after the whole scan, because the function descriptors may come later in the section
  // table than the symbols. It also runs before a debug file is looked for, so this object's
  // symbols are in the list ahead of the debug file's. An object with neither table is accepted.
  const int table = r.symbol_index != 0 ? r.symbol_index : r.dynamic_index;
  return table == 0 ||
         read_symbols(r.state, r.descriptor, r.image, r.object_size, r.load_bias, r.sections,
                      r.section_count, section_header(r, static_cast<unsigned>(table)), r.opd,
                      r.on_error, r.data, r.found_symbols) != 0;
}

// Step 7: the debug file named by the build-id under the debug root, open
// on *DEBUG (-1 when there is none).  False when no memory was left.
bool open_build_id_file(object_reading& r, int* debug) {
  *debug = -1;
  if (r.build_id == nullptr || r.build_id_length == 0) return true;
  static const char Hex[] = "0123456789abcdef";
  const size_t prefix = std::strlen(debug_file_root);
  // Room for the root, ".build-id/", two digits and a slash, two digits per id byte, ".debug" and
  // the NUL. The first byte's digits are counted twice, so two bytes stay spare: a 20-byte id
  // under the 15-byte root allocates 75 and fills 73. An id of ab cd 12 gives
  // "/usr/lib/debug/.build-id/ab/cd12.debug".
  const size_t size = prefix + 10 + 3 + 2 * r.build_id_length + 6 + 1;
  char* path = static_cast<char*>(pellory_allocate(r.state, size, r.on_error, r.data));
  if (path == nullptr) return false;
  char* p = path;
  std::memcpy(p, debug_file_root, prefix);
  p += prefix;
  std::memcpy(p, ".build-id/", 10);
  p += 10;
  *p++ = Hex[r.build_id[0] >> 4];
  *p++ = Hex[r.build_id[0] & 15];
  *p++ = '/';
  for (size_t i = 1; i < r.build_id_length; ++i) {
    *p++ = Hex[r.build_id[i] >> 4];
    *p++ = Hex[r.build_id[i] & 15];
  }
  // Seven bytes: the six characters and the terminating NUL.
  std::memcpy(p, ".debug", 7);
  bool missing = false;
  *debug = pellory_open_file(path, r.on_error, r.data, &missing);
  pellory_release(r.state, path, size, r.on_error, r.data);
  return true;
}

// Step 8: the file the debug link names, when its CRC (unless 0) is the
// recorded one: a descriptor or -1.
int open_debug_link_file(object_reading& r) {
  if (r.link_name == nullptr || r.file_name == nullptr) return -1;
  int debug = locate_linked_debug_file(r.state, r.file_name, r.link_name, r.on_error, r.data);
  // A recorded CRC of 0 skips the comparison and accepts the file found. If the CRC cannot be
  // computed, the file is treated as not matching.
  if (debug >= 0 && r.link_crc != 0) {
    bool ok = false;
    const uint32_t crc = file_crc(r.state, debug, r.on_error, r.data, &ok);
    if (!ok || crc != r.link_crc) {
      pellory_close_file(debug, r.on_error, r.data);
      debug = -1;
    }
  }
  return debug;
}

// Reads the separate debug file open on DEBUG in place of this object.
int read_debug_file(object_reading& r, int debug) {
  // The link name and build-id are gone after this, which is fine because the debug file is
  // already open. If closing this object fails, the debug descriptor has to be closed here, since
  // load_elf_object has not taken it over yet.
  release_scan_windows(r);
  if (!close_object(r)) {
    pellory_close_file(debug, r.on_error, r.data);
    return 0;
  }
  // The same load bias applies, since the debug file describes the same loaded code. The
  // debug-file flag stops a further search by build-id or debug link.
  return load_elf_object(r.state, "", debug, nullptr, 0, r.load_bias, r.opd_in, r.on_error, r.data,
                         r.lookup, r.found_symbols, r.found_dwarf, nullptr, 0, 1, nullptr, 0);
}

// Step 9: the alternate file's module, kept in r.alternate when the file
// is found and read.  -1 only when reading it gave -1 (this object then
// fails with that result), else 1.
int read_alternate_file(object_reading& r) {
  if (r.alternate_name == nullptr || r.file_name == nullptr) return 1;
  const int other =
      locate_linked_debug_file(r.state, r.file_name, r.alternate_name, r.on_error, r.data);
  if (other < 0) return 1;
  int alternate_dwarf = 0;
  location_lookup_function ignored = nullptr;
  // The alternate file's symbols join the shared list, but its lookup is discarded: its DWARF is
  // reached through this object's module, which receives r.alternate in create_module. The id from
  // the link is passed as the expected build-id.
  const int read = load_elf_object(r.state, r.file_name, other, nullptr, 0, r.load_bias, r.opd_in,
                                   r.on_error, r.data, &ignored, r.found_symbols, &alternate_dwarf,
                                   &r.alternate, 0, 1, r.alternate_id, r.alternate_id_length);
  if (read < 0) {
    pellory_close_file(other, r.on_error, r.data);
    fail(r);
    return read;
  }
  // An alternate file that fails to read is not fatal; this object goes on without one.
  if (read == 0) r.alternate = nullptr;
  return 1;
}

// Step 10: the mini debug image, read in place of this object when it
// decodes: true with *RESULT set.  An image read from memory is not
// searched for another one, so that images nested in images cannot recurse
// without end.
bool read_mini_debug_image(object_reading& r, int* result) {
  if (r.mini_data == nullptr || r.descriptor < 0) return false;
  unsigned char* decoded = nullptr;
  size_t decoded_size = 0;
  // Data that does not decode yields false, and load_elf_object carries on with the object's own
  // DWARF sections.
  if (!decode_xz_stream(r.state, r.mini_data, r.mini_size, r.on_error, r.data, &decoded,
                        &decoded_size) ||
      decoded == nullptr)
    return false;
  *result = load_elf_object(r.state, r.file_name, -1, decoded, decoded_size, r.load_bias, r.opd_in,
                            r.on_error, r.data, r.lookup, r.found_symbols, r.found_dwarf, nullptr,
                            0, 0, nullptr, 0);
  // The decoded image is not released, because the symbol names and sections read from it point
  // into it. This object's own windows and descriptor are finished with.
  if (*result >= 0) {
    release_scan_windows(r);
    close_object(r);
  }
  return true;
}

// The slot a DWARF section is read from: the normal section if present,
// else its ".z" one, else null.
const section_slot* dwarf_slot(const object_reading& r, int k) {
  return r.slots[k].present ? &r.slots[k] : r.legacy[k].present ? &r.legacy[k] : nullptr;
}

enum class dwarf_mapping { none, mapped, failed };

// Steps 11 and 12: the DWARF sections, in one window where they lie
// together, else each in a window of its own; then the object is closed.
dwarf_mapping map_dwarf_sections(object_reading& r) {
  // Stays at the largest value when no DWARF section is present, which is tested below to report
  // none.
  uint64_t lowest = ~uint64_t{0};
  uint64_t highest = 0;
  uint64_t total = 0;
  for (int k = 0; k < debug_section_count; ++k) {
    // Both forms count towards the range, even where the ".z" one will not be used, so that a
    // single window covers whichever dwarf_slot picks.
    for (const section_slot* slot : {&r.slots[k], &r.legacy[k]}) {
      if (!slot->present) continue;
      if (slot->offset < lowest) lowest = slot->offset;
      // A section that would end past the last byte the file can have
      // leaves no window to be taken.
      const uint64_t end =
          slot->size > ~uint64_t{0} - slot->offset ? ~uint64_t{0} : slot->offset + slot->size;
      if (end > highest) highest = end;
      total += slot->size;
    }
  }
  if (lowest == ~uint64_t{0}) return dwarf_mapping::none;
  // A large span alone is not enough: the bytes between sections must also exceed 0xFFFF, or
  // separate windows would save little. With a span of 600000000, sections totalling 599990000
  // share one window, while a total of 599900000 leaves a gap of 100000 and splits them.
  const bool separate =
      decode_support::plain_decoding ||
      (highest - lowest > Separate_Window_Span && highest - lowest > total + 0xFFFF);
  for (int k = 0; k < debug_section_count; ++k) {
    const section_slot* slot = dwarf_slot(r, k);
    if (slot == nullptr) continue;
    // Kept per section because the two decoding steps treat the forms differently and the slot is
    // not consulted again.
    r.from_legacy[k] = !r.slots[k].present;
    r.piece_sizes[k] = slot->size;
  }
  if (separate) {
    // An empty section needs no window (and no mapping can be empty).
    for (int k = 0; k < debug_section_count; ++k) {
      const section_slot* slot = dwarf_slot(r, k);
      if (slot == nullptr || slot->size == 0) continue;
      if (!take_window(r, slot->offset, slot->size, &r.own_windows[k]))
        return dwarf_mapping::failed;
      r.pieces[k] = static_cast<const unsigned char*>(r.own_windows[k].window.data);
    }
  } else {
    if (!take_window(r, lowest, highest - lowest, &r.dwarf_window)) return dwarf_mapping::failed;
    const unsigned char* base = static_cast<const unsigned char*>(r.dwarf_window.window.data);
    for (int k = 0; k < debug_section_count; ++k) {
      const section_slot* slot = dwarf_slot(r, k);
      // Offsets are relative to the window, which starts at the lowest section and not at the
      // start of the object.
      if (slot != nullptr) r.pieces[k] = base + (slot->offset - lowest);
    }
  }
  // A mapping stays valid after its descriptor is closed, so the object can be closed while the
  // DWARF windows remain. The header is a copy and can still be read by create_module.
  release_scan_windows(r);
  if (!close_object(r)) return dwarf_mapping::failed;
  return dwarf_mapping::mapped;
}

// Step 13, legacy sections: each ".z" section in place is replaced by its
// decoded data, or left out when it does not decode.  *REPLACED counts
// them.  False when no memory was left.
bool uncompress_legacy_sections(object_reading& r, int* replaced) {
  // One work table serves all the ".z" sections, allocated when the first is met and released
  // after the loop.
  uint16_t* legacy_table = nullptr;
  bool ok = true;
  for (int k = 0; k < debug_section_count && ok; ++k) {
    if (r.pieces[k] == nullptr || !r.from_legacy[k]) continue;
    if (legacy_table == nullptr) {
      legacy_table = static_cast<uint16_t*>(
          pellory_allocate(r.state, legacy_inflate_table_bytes, r.on_error, r.data));
      if (legacy_table == nullptr) return false;
    }
    unsigned char* out = nullptr;
    size_t out_size = 0;
    if (!uncompress_legacy_section(r.state, r.pieces[k], r.piece_sizes[k], legacy_table,
                                   legacy_inflate_table_bytes, r.on_error, r.data, &out,
                                   &out_size)) {
      ok = false;
      break;
    }
    // The compressed bytes have been read by now. Where the sections share one window this does
    // nothing, and load_elf_object decides about that window.
    release(r, &r.own_windows[k]);
    // Sections left out are counted too: the count says how many pieces no longer point into the
    // mapped bytes.
    ++*replaced;
    r.pieces[k] = out;
    r.piece_sizes[k] = out == nullptr ? 0 : out_size;
  }
  if (legacy_table != nullptr)
    pellory_release(r.state, legacy_table, legacy_inflate_table_bytes, r.on_error, r.data);
  return ok;
}

// One section flagged compressed, behind its compression header: its
// decoded data in *OUT, or null when the header is short or of an unknown
// type or the data does not decode.  *TABLE is the work table, allocated
// on first need.  False when no memory was left.
bool decode_flagged_section(object_reading& r, const unsigned char* section, uint64_t size,
                            uint16_t** table, unsigned char** out, uint64_t* out_size) {
  *out = nullptr;
  if (size < sizeof(Elf64_Chdr)) return true;
  Elf64_Chdr compression;
  std::memcpy(&compression, section, sizeof compression);
  if (compression.ch_type != ELFCOMPRESS_ZLIB && compression.ch_type != 2) return true;
  if (*table == nullptr) {
    *table =
        static_cast<uint16_t*>(pellory_allocate(r.state, inflate_table_bytes, r.on_error, r.data));
    if (*table == nullptr) return false;
  }
  const size_t length = compression.ch_size;
  // An empty section still gets a 1-byte block, so its buffer is distinct from the null that means
  // left out, and the release below uses the same size as the allocation.
  const size_t allocated = length == 0 ? 1 : length;
  unsigned char* buffer =
      static_cast<unsigned char*>(pellory_allocate(r.state, allocated, r.on_error, r.data));
  if (buffer == nullptr) return false;
  const unsigned char* body = section + sizeof(Elf64_Chdr);
  const size_t body_size = size - sizeof(Elf64_Chdr);
  bool decoded;
  // A zlib stream ends with a 4-byte Adler-32 of the decoded data, read from the end of the
  // section. In a section of 100 bytes the header takes 24, the body is 76 and the checksum starts
  // at 96. A mismatch leaves the section out.
  if (compression.ch_type == ELFCOMPRESS_ZLIB)
    decoded = inflate_zlib(body, body_size, *table, inflate_table_bytes, buffer, length) &&
              body_size >= 4 && adler32_matches(section + size - 4, buffer, length);
  else
    decoded = decode_zstd_frame(body, body_size, *table, buffer, length) != 0;
  if (!decoded) {
    // Returning true with a null *out keeps the two outcomes apart: false is kept for a failed
    // allocation and ends the reading of the object.
    pellory_release(r.state, buffer, allocated, r.on_error, r.data);
    return true;
  }
  *out = buffer;
  *out_size = length;
  return true;
}

// Step 13, sections flagged compressed: each is replaced by its decoded
// data, or left out when it does not decode; its own window, if it has
// one, goes once it has been read.  *REPLACED counts them.  False when no
// memory was left.
bool uncompress_flagged_sections(object_reading& r, int* replaced) {
  uint16_t* table = nullptr;
  bool ok = true;
  for (int k = 0; k < debug_section_count && ok; ++k) {
    // Pieces from ".z" sections were already decoded by uncompress_legacy_sections and are passed
    // over here.
    if (r.pieces[k] == nullptr || r.from_legacy[k] || !r.slots[k].compressed) continue;
    ++*replaced;
    unsigned char* out = nullptr;
    uint64_t out_size = 0;
    ok = decode_flagged_section(r, r.pieces[k], r.piece_sizes[k], &table, &out, &out_size);
    // Must follow the decoding, which reads from this window, and come before the piece is pointed
    // at the decoded data.
    release(r, &r.own_windows[k]);
    r.pieces[k] = out;
    r.piece_sizes[k] = out == nullptr ? 0 : out_size;
  }
  if (table != nullptr) pellory_release(r.state, table, inflate_table_bytes, r.on_error, r.data);
  return ok;
}

// Step 14: the DWARF module over the sections, with the alternate file's.
int create_module(object_reading& r) {
  debug_section_set set{};
  for (int k = 0; k < debug_section_count; ++k) {
    set.data[k] = r.pieces[k];
    // A section that was left out is given size 0, whatever its header said.
    set.size[k] = r.pieces[k] == nullptr ? 0 : r.piece_sizes[k];
  }
  dwarf_module* module = nullptr;
  if (!create_dwarf_module(r.state, r.load_bias, &set, r.header.e_ident[EI_DATA] == ELFDATA2MSB,
                           r.alternate, r.on_error, r.data, r.lookup, &module))
    return 0;
  if (r.alternate_out != nullptr) *r.alternate_out = module;
  *r.found_dwarf = 1;
  return 1;
}

}  // namespace

// Returns 1 when the object was read, with or without DWARF, 0 on failure, and -1 for a
// position-independent executable whose load address is not known yet. The descriptor is closed on
// the first two results. On -1 it stays open for the caller, who reads it again later with the
// right bias.
int load_elf_object(pellory_state* state, const char* file_name, int descriptor,
                    const unsigned char* image, size_t image_size, uint64_t load_bias,
                    const opd_data* opd_in, error_handler on_error, void* data,
                    location_lookup_function* lookup, int* found_symbols, int* found_dwarf,
                    dwarf_module** alternate_out, int is_executable, int is_debug_file,
                    const unsigned char* expected_build_id, size_t expected_build_id_length) {
  object_reading r{state,
                   file_name,
                   descriptor,
                   image,
                   image_size,
                   load_bias,
                   opd_in,
                   on_error,
                   data,
                   lookup,
                   found_symbols,
                   found_dwarf,
                   alternate_out,
                   is_executable,
                   is_debug_file,
                   expected_build_id,
                   expected_build_id_length};
  // An image in memory comes with descriptor -1 and has nothing to close.
  r.descriptor_open = descriptor >= 0;
  r.opd = opd_in;

  if (!check_elf_header(r)) return fail(r);
  // A position-independent executable is read later, at its load address.
  if (is_executable && r.header.e_type == ET_DYN) return -1;
  if (!map_section_table(r) || !scan_sections(r) || !read_symbol_table(r)) return fail(r);

  // A separate debug file, found by build-id or else by debug link, is read
  // in place of this object.
  int debug = -1;
  // These three searches need the build-id, the link names and the file name, so they must come
  // before map_dwarf_sections, which releases the scan windows.
  if (!open_build_id_file(r, &debug)) return fail(r);
  if (debug < 0) debug = open_debug_link_file(r);
  if (debug >= 0) return read_debug_file(r, debug);

  const int alternate = read_alternate_file(r);
  if (alternate < 0) return alternate;
  int result = 0;
  if (read_mini_debug_image(r, &result)) return result;

  switch (map_dwarf_sections(r)) {
    // An object without DWARF is still a success, because its symbols may have been recorded;
    // found_dwarf stays as it was.
    case dwarf_mapping::none:
      release_scan_windows(r);
      return close_object(r) ? 1 : 0;
    case dwarf_mapping::failed:
      return fail(r);
    case dwarf_mapping::mapped:
      break;
  }
  // Counted before decoding, which can turn a piece into null. With 5 pieces and 2 replaced, 3
  // still point into the shared window and it must stay mapped.
  int present = 0;
  for (const unsigned char* piece : r.pieces)
    if (piece != nullptr) ++present;
  int replaced = 0;
  if (!uncompress_legacy_sections(r, &replaced) || !uncompress_flagged_sections(r, &replaced))
    return fail(r);
  // Every section decoded into memory of its own: the window is not needed.
  if (replaced == present) release(r, &r.dwarf_window);
  return create_module(r);
}

// Reads the executable first, then the loaded objects. Fails only when the executable itself
// cannot be read; troubles with the other objects are passed to on_error and skipped.
int scan_loaded_objects(pellory_state* state, const char* executable_path, int descriptor,
                        error_handler on_error, void* data, location_lookup_function* lookup) {
  // Stays in place unless some object supplies DWARF, so lookups then fall back to the symbol
  // tables.
  location_lookup_function found = &fallback_to_symbols;
  int found_symbols = 0;
  int found_dwarf = 0;
  const int executable =
      load_elf_object(state, executable_path, descriptor, nullptr, 0, 0, nullptr, on_error, data,
                      &found, &found_symbols, &found_dwarf, nullptr, 1, 0, nullptr, 0);
  if (executable == 0) return 0;
  // The descriptor is passed on only after a -1, when load_elf_object left it open for the visitor
  // to read at the load address.
  visitor_record record{state,
                        on_error,
                        data,
                        &found,
                        &found_symbols,
                        &found_dwarf,
                        executable_path,
                        executable < 0 ? descriptor : -1};
  // After the iteration a descriptor that is still set was not taken by any call, and is closed
  // here.
  dl_iterate_phdr(loaded_object_visitor, &record);
  if (record.executable_descriptor != -1)
    pellory_close_file(record.executable_descriptor, on_error, data);
  install_symbol_lookup(state, found_symbols);
  // A lookup already installed on the state is kept unless it is just the symbol fallback, which a
  // newly found DWARF lookup may replace.
  location_lookup_function current =
      state->multi_threaded ? __atomic_load_n(&state->location_lookup, __ATOMIC_ACQUIRE)
                            : state->location_lookup;
  *lookup = current != nullptr && current != &fallback_to_symbols ? current : found;
  return 1;
}

// Reads one object with a load bias of 0, so lookups in it use the addresses written in the file.
// load_elf_object closes the descriptor whether it succeeds or fails, as the executable flag is
// not set.
int pellory_read_object_file(pellory_state* state, const char* path, error_handler on_error,
                             void* data) {
  const int descriptor = pellory_open_file(path, on_error, data, nullptr);
  if (descriptor < 0) return 0;
  location_lookup_function found = &fallback_to_symbols;
  int found_symbols = 0;
  int found_dwarf = 0;
  if (load_elf_object(state, path, descriptor, nullptr, 0, 0, nullptr, on_error, data, &found,
                      &found_symbols, &found_dwarf, nullptr, 0, 0, nullptr, 0) != 1)
    return 0;
  // Done before the location lookup is stored, because fallback_to_symbols consults the symbol
  // lookup as soon as it is called.
  install_symbol_lookup(state, found_symbols);
  if (state->multi_threaded)
    __atomic_store_n(&state->location_lookup, found, __ATOMIC_RELEASE);
  else
    state->location_lookup = found;
  return 1;
}

}  // namespace pellory
