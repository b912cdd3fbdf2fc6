// The ELF object reader: the executable and every loaded shared object,
// their function and object symbols, and their DWARF sections, found in the
// object itself, in a separate debug file (by build-id or by debug link), in
// an alternate file, or in the compressed mini debug image it embeds.
#include "compiler/diagnostics/stack-trace/object-reader.h"

#include <elf.h>
#include <link.h>

#include <cstring>
#include <initializer_list>

#include "compiler/diagnostics/stack-trace/decompress.h"
#include "compiler/diagnostics/stack-trace/dwarf.h"

namespace pellory {

const char* debug_file_root = "/usr/lib/debug/";

namespace {

const char* const Dwarf_Section_Names[debug_section_count] = {
    ".debug_info", ".debug_line",        ".debug_abbrev",   ".debug_ranges",  ".debug_str",
    ".debug_addr", ".debug_str_offsets", ".debug_line_str", ".debug_rnglists"};

constexpr const char* Build_Id_Section = ".note.qob.build-id";
constexpr const char* Build_Id_Owner = "QOB";
constexpr uint32_t Build_Id_Note_Type = 3;
constexpr const char* Debug_Link_Section = ".qob_debuglink";
constexpr const char* Alternate_Link_Section = ".qob_debugaltlink";
constexpr const char* Mini_Debug_Section = ".qob_debugdata";
constexpr uint64_t Section_Compressed = 0x800;
constexpr size_t Separate_Window_Span = 536870911;
constexpr size_t Link_Buffer_Start = 128;
constexpr int Symbolic_Link_Limit = 40;

struct section_slot {
  uint64_t offset;
  uint64_t size;
  int compressed;
  int present;
};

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

int compare_symbol_addresses(const void* a, const void* b) {
  const uint64_t x = static_cast<const elf_symbol_entry*>(a)->address;
  const uint64_t y = static_cast<const elf_symbol_entry*>(b)->address;
  return x < y ? -1 : x > y ? 1 : 0;
}

void append_symbol_block(pellory_state* state, symbol_table_block* block) {
  if (state->multi_threaded) {
    for (;;) {
      void** link = &state->symbol_data;
      for (;;) {
        void* next = __atomic_load_n(link, __ATOMIC_ACQUIRE);
        if (next == nullptr) break;
        link = reinterpret_cast<void**>(&static_cast<symbol_table_block*>(next)->next);
      }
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

symbol_lookup_function current_symbol_lookup(pellory_state* state) {
  if (state->multi_threaded) return __atomic_load_n(&state->symbol_lookup, __ATOMIC_ACQUIRE);
  return state->symbol_lookup;
}

void release_window(pellory_state* state, object_window* window, error_handler on_error,
                    void* data) {
  if (window->release && window->window.base != nullptr)
    pellory_unmap_window(state, &window->window, on_error, data);
  window->window.base = nullptr;
  window->release = 0;
}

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
  const char* current = path;
  size_t current_size = 0;
  for (int step = 0; step < Symbolic_Link_Limit; ++step) {
    if (!pellory_is_symbolic_link(current)) break;
    size_t buffer_size = Link_Buffer_Start;
    char* target = nullptr;
    int64_t length = 0;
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
    if (target == nullptr) break;
    target[length] = '\0';
    size_t directory = 0;
    if (target[0] == '/' || !has_prefix_directory(current, &directory)) {
      if (current_size != 0)
        pellory_release(state, const_cast<char*>(current), current_size, on_error, data);
      current = target;
      current_size = buffer_size;
      continue;
    }
    const size_t joined_size = directory + static_cast<size_t>(length) + 1;
    char* joined = static_cast<char*>(pellory_allocate(state, joined_size, on_error, data));
    if (joined == nullptr) {
      pellory_release(state, target, buffer_size, on_error, data);
      break;
    }
    std::memcpy(joined, current, directory);
    std::memcpy(joined + directory, target, static_cast<size_t>(length) + 1);
    pellory_release(state, target, buffer_size, on_error, data);
    if (current_size != 0)
      pellory_release(state, const_cast<char*>(current), current_size, on_error, data);
    current = joined;
    current_size = joined_size;
  }
  *size = current_size;
  return current;
}

uint32_t file_crc(pellory_state* state, int descriptor, error_handler on_error, void* data,
                  bool* ok) {
  *ok = false;
  int64_t file_size = 0;
  if (!pellory_file_size(descriptor, on_error, data, &file_size)) return 0;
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
                 size_t image_size, uint64_t load_bias, const void* sections,
                 unsigned section_count, const Elf64_Shdr& table, const opd_data* opd,
                 error_handler on_error, void* data, int* found_symbols) {
  if (table.sh_link == 0 || table.sh_link >= section_count) {
    on_error(data, "ELF symbol table strtab link out of range", 0);
    return 0;
  }
  const Elf64_Shdr strings = record_at<Elf64_Shdr>(sections, table.sh_link - 1);
  object_window symbol_window{};
  object_window string_window{};
  const size_t symbol_count = table.sh_size / sizeof(Elf64_Sym);
  if (symbol_count != 0 &&
      !take_object_window(state, descriptor, image, image_size, table.sh_offset,
                          symbol_count * sizeof(Elf64_Sym), on_error, data, &symbol_window))
    return 0;
  if (!take_object_window(state, descriptor, image, image_size, strings.sh_offset, strings.sh_size,
                          on_error, data, &string_window)) {
    release_window(state, &symbol_window, on_error, data);
    return 0;
  }
  const void* symbols = symbol_window.window.data;
  size_t kept = 0;
  for (size_t i = 0; i < symbol_count; ++i) {
    const Elf64_Sym symbol = record_at<Elf64_Sym>(symbols, i);
    const unsigned type = ELF64_ST_TYPE(symbol.st_info);
    if ((type == STT_OBJECT || type == STT_FUNC) && symbol.st_shndx != SHN_UNDEF) ++kept;
  }
  elf_symbol_entry* entries = nullptr;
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
    if (symbol.st_name >= strings.sh_size) {
      on_error(data, "symbol string index out of range", 0);
      pellory_release(state, entries, entries_size, on_error, data);
      release_window(state, &symbol_window, on_error, data);
      release_window(state, &string_window, on_error, data);
      return 0;
    }
    uint64_t address = symbol.st_value;
    if (opd != nullptr && opd->data != nullptr && address >= opd->address &&
        address - opd->address < opd->size && opd->size - (address - opd->address) >= 8)
      std::memcpy(&address, opd->data + (address - opd->address), 8);
    entries[n].name = names + symbol.st_name;
    entries[n].address = address + load_bias;
    entries[n].size = symbol.st_size;
    ++n;
  }
  release_window(state, &symbol_window, on_error, data);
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
  append_symbol_block(state, block);
  *found_symbols = 1;
  return 1;
}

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

int loaded_object_visitor(struct dl_phdr_info* info, size_t, void* pointer) {
  visitor_record* record = static_cast<visitor_record*>(pointer);
  const char* path;
  int descriptor;
  if (info->dlpi_name == nullptr || info->dlpi_name[0] == '\0') {
    if (record->executable_descriptor == -1) return 0;
    descriptor = record->executable_descriptor;
    record->executable_descriptor = -1;
    path = record->executable_path;
  } else {
    if (record->executable_descriptor != -1) {
      pellory_close_file(record->executable_descriptor, record->on_error, record->data);
      record->executable_descriptor = -1;
    }
    path = info->dlpi_name;
    bool missing = false;
    descriptor = pellory_open_file(path, record->on_error, record->data, &missing);
    if (descriptor < 0) return 0;
  }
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

int take_object_window(pellory_state* state, int descriptor, const unsigned char* image,
                       size_t image_size, uint64_t offset, uint64_t size, error_handler on_error,
                       void* data, object_window* out) {
  if (descriptor < 0) {
    if (offset > image_size || size > image_size - offset) {
      on_error(data, "out of range for in-memory file", 0);
      return 0;
    }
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

void report_no_symbols(pellory_state*, uintptr_t, symbol_handler, error_handler on_error,
                       void* data) {
  on_error(data, "no symbol table in ELF executable", -1);
}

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

int load_elf_object(pellory_state* state, const char* file_name, int descriptor,
                    const unsigned char* image, size_t image_size, uint64_t load_bias,
                    const opd_data* opd_in, error_handler on_error, void* data,
                    location_lookup_function* lookup, int* found_symbols, int* found_dwarf,
                    dwarf_module** alternate_out, int is_executable, int is_debug_file,
                    const unsigned char* expected_build_id, size_t expected_build_id_length) {
  object_window header_window{};
  object_window sections_window{};
  object_window names_window{};
  object_window build_id_window{};
  object_window link_window{};
  object_window alternate_window{};
  object_window mini_window{};
  object_window dwarf_window{};
  object_window own_windows[debug_section_count] = {};
  opd_data opd_here{};
  const opd_data* opd = opd_in;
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
  debug_section_set set{};
  dwarf_module* alternate = nullptr;
  int result = 0;
  bool descriptor_open = descriptor >= 0;
  int symbol_index = 0;
  int dynamic_index = 0;
  unsigned section_count = 0;
  unsigned name_index = 0;
  const void* sections = nullptr;
  const char* names = nullptr;
  uint64_t names_size = 0;
  Elf64_Ehdr header;

  auto close_descriptor = [&]() -> bool {
    if (!descriptor_open) return true;
    descriptor_open = false;
    return pellory_close_file(descriptor, on_error, data) != 0;
  };
  auto release_all = [&]() {
    release_window(state, &header_window, on_error, data);
    release_window(state, &sections_window, on_error, data);
    release_window(state, &names_window, on_error, data);
    release_window(state, &build_id_window, on_error, data);
    release_window(state, &link_window, on_error, data);
    release_window(state, &alternate_window, on_error, data);
    release_window(state, &mini_window, on_error, data);
    if (opd == &opd_here) release_window(state, &opd_here.window, on_error, data);
  };
  // Reads the separate debug file open on DEBUG in place of this object.
  auto read_debug_file = [&](int debug) {
    release_all();
    if (!close_descriptor()) {
      pellory_close_file(debug, on_error, data);
      return 0;
    }
    return load_elf_object(state, "", debug, nullptr, 0, load_bias, opd_in, on_error, data, lookup,
                           found_symbols, found_dwarf, nullptr, 0, 1, nullptr, 0);
  };
  auto fail = [&]() {
    release_all();
    release_window(state, &dwarf_window, on_error, data);
    for (object_window& w : own_windows) release_window(state, &w, on_error, data);
    close_descriptor();
    return 0;
  };

  if (descriptor < 0 && image_size < sizeof(Elf64_Ehdr)) {
    on_error(data, "out of range for in-memory file", 0);
    return 0;
  }
  if (!take_object_window(state, descriptor, image, image_size, 0, sizeof(Elf64_Ehdr), on_error,
                          data, &header_window))
    return fail();
  std::memcpy(&header, header_window.window.data, sizeof header);
  release_window(state, &header_window, on_error, data);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
    on_error(data, "executable file is not ELF", 0);
    return fail();
  }
  if (header.e_ident[EI_VERSION] != EV_CURRENT) {
    on_error(data, "executable file is unrecognized ELF version", 0);
    return fail();
  }
  if (header.e_ident[EI_CLASS] != ELFCLASS64) {
    on_error(data, "executable file is unexpected ELF class", 0);
    return fail();
  }
  if (header.e_ident[EI_DATA] != ELFDATA2LSB && header.e_ident[EI_DATA] != ELFDATA2MSB) {
    on_error(data, "executable file has unknown endianness", 0);
    return fail();
  }
  if (is_executable && header.e_type == ET_DYN) return -1;

  section_count = header.e_shnum;
  name_index = header.e_shstrndx;
  if ((section_count == 0 || name_index == SHN_XINDEX) && header.e_shoff != 0) {
    object_window first{};
    if (!take_object_window(state, descriptor, image, image_size, header.e_shoff,
                            sizeof(Elf64_Shdr), on_error, data, &first))
      return fail();
    Elf64_Shdr zero;
    std::memcpy(&zero, first.window.data, sizeof zero);
    release_window(state, &first, on_error, data);
    if (section_count == 0) section_count = static_cast<unsigned>(zero.sh_size);
    if (name_index == SHN_XINDEX) {
      name_index = zero.sh_link;
      if (name_index >= 0x10000 && name_index >= section_count) name_index -= 0x100;
    }
  }
  if (section_count == 0 || name_index == 0 || name_index >= section_count) return fail();
  if (!take_object_window(state, descriptor, image, image_size, header.e_shoff + sizeof(Elf64_Shdr),
                          static_cast<uint64_t>(section_count - 1) * sizeof(Elf64_Shdr), on_error,
                          data, &sections_window))
    return fail();
  sections = sections_window.window.data;
  {
    const Elf64_Shdr name_section = record_at<Elf64_Shdr>(sections, name_index - 1);
    names_size = name_section.sh_size;
    if (!take_object_window(state, descriptor, image, image_size, name_section.sh_offset,
                            names_size, on_error, data, &names_window))
      return fail();
    names = static_cast<const char*>(names_window.window.data);
  }

  for (unsigned i = 1; i < section_count; ++i) {
    const Elf64_Shdr section = record_at<Elf64_Shdr>(sections, i - 1);
    if (section.sh_type == SHT_SYMTAB) symbol_index = static_cast<int>(i);
    if (section.sh_type == SHT_DYNSYM) dynamic_index = static_cast<int>(i);
    if (section.sh_name >= names_size) {
      on_error(data, "ELF section name out of range", 0);
      return fail();
    }
    const char* name = names + section.sh_name;
    // The name must end inside the table.
    if (std::memchr(name, '\0', names_size - section.sh_name) == nullptr) continue;
    bool matched = false;
    for (int k = 0; k < debug_section_count && !matched; ++k) {
      if (std::strcmp(name, Dwarf_Section_Names[k]) == 0) {
        slots[k] = {section.sh_offset, section.sh_size,
                    (section.sh_flags & Section_Compressed) != 0, 1};
        matched = true;
      } else if (name[0] == '.' && name[1] == 'z' &&
                 std::strcmp(name + 2, Dwarf_Section_Names[k] + 1) == 0) {
        legacy[k] = {section.sh_offset, section.sh_size, 0, 1};
        matched = true;
      }
    }
    if (matched) continue;
    if (std::strcmp(name, Build_Id_Section) == 0 && build_id == nullptr &&
        build_id_window.window.data == nullptr &&
        !(is_debug_file && expected_build_id == nullptr)) {
      if (section.sh_size < 16) continue;
      if (!take_object_window(state, descriptor, image, image_size, section.sh_offset,
                              section.sh_size, on_error, data, &build_id_window))
        return fail();
      const unsigned char* note = static_cast<const unsigned char*>(build_id_window.window.data);
      uint32_t name_size, descriptor_size, type;
      std::memcpy(&name_size, note, 4);
      std::memcpy(&descriptor_size, note + 4, 4);
      std::memcpy(&type, note + 8, 4);
      if (name_size == 4 && type == Build_Id_Note_Type &&
          std::memcmp(note + 12, Build_Id_Owner, 4) == 0 &&
          16 + static_cast<uint64_t>(descriptor_size) <= section.sh_size) {
        build_id = note + 16;
        build_id_length = descriptor_size;
        if (expected_build_id != nullptr &&
            (build_id_length != expected_build_id_length ||
             std::memcmp(build_id, expected_build_id, build_id_length) != 0))
          return fail();
      }
    } else if (std::strcmp(name, Debug_Link_Section) == 0 && !is_debug_file &&
               link_window.window.data == nullptr) {
      if (!take_object_window(state, descriptor, image, image_size, section.sh_offset,
                              section.sh_size, on_error, data, &link_window))
        return fail();
      const char* text = static_cast<const char*>(link_window.window.data);
      const void* end = std::memchr(text, '\0', section.sh_size);
      if (end != nullptr) {
        const size_t padded = ((static_cast<const char*>(end) - text) + 1 + 3) & ~size_t{3};
        if (padded + 4 <= section.sh_size) {
          link_name = text;
          std::memcpy(&link_crc, text + padded, 4);
        }
      }
    } else if (std::strcmp(name, Alternate_Link_Section) == 0 &&
               alternate_window.window.data == nullptr) {
      if (!take_object_window(state, descriptor, image, image_size, section.sh_offset,
                              section.sh_size, on_error, data, &alternate_window))
        return fail();
      const char* text = static_cast<const char*>(alternate_window.window.data);
      const void* end = std::memchr(text, '\0', section.sh_size);
      if (end != nullptr) {
        alternate_name = text;
        const size_t used = static_cast<size_t>(static_cast<const char*>(end) - text) + 1;
        alternate_id = reinterpret_cast<const unsigned char*>(text + used);
        alternate_id_length = section.sh_size - used;
      }
    } else if (std::strcmp(name, Mini_Debug_Section) == 0 && mini_window.window.data == nullptr) {
      if (!take_object_window(state, descriptor, image, image_size, section.sh_offset,
                              section.sh_size, on_error, data, &mini_window))
        return fail();
      mini_data = static_cast<const unsigned char*>(mini_window.window.data);
      mini_size = section.sh_size;
    } else if (std::strcmp(name, ".opd") == 0 && section.sh_type == SHT_PROGBITS &&
               header.e_machine == EM_PPC64 && (header.e_flags & 3) < 2 && opd != &opd_here) {
      if (!take_object_window(state, descriptor, image, image_size, section.sh_offset,
                              section.sh_size, on_error, data, &opd_here.window))
        return fail();
      opd_here.address = section.sh_addr;
      opd_here.data = static_cast<const unsigned char*>(opd_here.window.window.data);
      opd_here.size = section.sh_size;
      opd = &opd_here;
    }
  }

  {
    const int table = symbol_index != 0 ? symbol_index : dynamic_index;
    if (table != 0 && !read_symbols(state, descriptor, image, image_size, load_bias, sections,
                                    section_count, record_at<Elf64_Shdr>(sections, table - 1), opd,
                                    on_error, data, found_symbols))
      return fail();
  }

  if (build_id != nullptr && build_id_length > 0) {
    static const char Hex[] = "0123456789abcdef";
    const size_t prefix = std::strlen(debug_file_root);
    const size_t size = prefix + 10 + 3 + 2 * build_id_length + 6 + 1;
    char* path = static_cast<char*>(pellory_allocate(state, size, on_error, data));
    if (path == nullptr) return fail();
    char* p = path;
    std::memcpy(p, debug_file_root, prefix);
    p += prefix;
    std::memcpy(p, ".build-id/", 10);
    p += 10;
    *p++ = Hex[build_id[0] >> 4];
    *p++ = Hex[build_id[0] & 15];
    *p++ = '/';
    for (size_t i = 1; i < build_id_length; ++i) {
      *p++ = Hex[build_id[i] >> 4];
      *p++ = Hex[build_id[i] & 15];
    }
    std::memcpy(p, ".debug", 7);
    bool missing = false;
    const int debug = pellory_open_file(path, on_error, data, &missing);
    pellory_release(state, path, size, on_error, data);
    if (debug >= 0) return read_debug_file(debug);
  }

  if (link_name != nullptr && file_name != nullptr) {
    int debug = locate_linked_debug_file(state, file_name, link_name, on_error, data);
    if (debug >= 0 && link_crc != 0) {
      bool ok = false;
      const uint32_t crc = file_crc(state, debug, on_error, data, &ok);
      if (!ok || crc != link_crc) {
        pellory_close_file(debug, on_error, data);
        debug = -1;
      }
    }
    if (debug >= 0) return read_debug_file(debug);
  }

  if (alternate_name != nullptr && file_name != nullptr) {
    const int other = locate_linked_debug_file(state, file_name, alternate_name, on_error, data);
    if (other >= 0) {
      int alternate_dwarf = 0;
      location_lookup_function ignored = nullptr;
      const int read = load_elf_object(state, file_name, other, nullptr, 0, load_bias, opd_in,
                                       on_error, data, &ignored, found_symbols, &alternate_dwarf,
                                       &alternate, 0, 1, alternate_id, alternate_id_length);
      if (read < 0) {
        pellory_close_file(other, on_error, data);
        fail();
        return read;
      }
      if (read == 0) alternate = nullptr;
    }
  }

  // A mini debug image read from memory is not searched for another one, so
  // that images nested in images cannot recurse without end.
  if (mini_data != nullptr && descriptor >= 0) {
    unsigned char* decoded = nullptr;
    size_t decoded_size = 0;
    if (decode_xz_stream(state, mini_data, mini_size, on_error, data, &decoded, &decoded_size) &&
        decoded != nullptr) {
      const int read =
          load_elf_object(state, file_name, -1, decoded, decoded_size, load_bias, opd_in, on_error,
                          data, lookup, found_symbols, found_dwarf, nullptr, 0, 0, nullptr, 0);
      if (read >= 0) {
        release_all();
        close_descriptor();
      }
      return read;
    }
  }

  // The DWARF sections, in one window where they lie together.
  uint64_t lowest = ~uint64_t{0};
  uint64_t highest = 0;
  uint64_t total = 0;
  for (int k = 0; k < debug_section_count; ++k) {
    for (const section_slot* slot : {&slots[k], &legacy[k]}) {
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
  if (lowest == ~uint64_t{0}) {
    release_all();
    if (!close_descriptor()) return 0;
    return 1;
  }
  const bool separate =
      highest - lowest > Separate_Window_Span && highest - lowest > total + 0xFFFF;
  const unsigned char* pieces[debug_section_count] = {};
  uint64_t piece_sizes[debug_section_count] = {};
  bool from_legacy[debug_section_count] = {};
  for (int k = 0; k < debug_section_count; ++k) {
    const section_slot* slot = slots[k].present    ? &slots[k]
                               : legacy[k].present ? &legacy[k]
                                                   : nullptr;
    if (slot == nullptr) continue;
    from_legacy[k] = !slots[k].present;
    piece_sizes[k] = slot->size;
  }
  if (separate) {
    for (int k = 0; k < debug_section_count; ++k) {
      const section_slot* slot = slots[k].present    ? &slots[k]
                                 : legacy[k].present ? &legacy[k]
                                                     : nullptr;
      if (slot == nullptr) continue;
      if (!take_object_window(state, descriptor, image, image_size, slot->offset, slot->size,
                              on_error, data, &own_windows[k]))
        return fail();
      pieces[k] = static_cast<const unsigned char*>(own_windows[k].window.data);
    }
  } else {
    if (!take_object_window(state, descriptor, image, image_size, lowest, highest - lowest,
                            on_error, data, &dwarf_window))
      return fail();
    const unsigned char* base = static_cast<const unsigned char*>(dwarf_window.window.data);
    for (int k = 0; k < debug_section_count; ++k) {
      const section_slot* slot = slots[k].present    ? &slots[k]
                                 : legacy[k].present ? &legacy[k]
                                                     : nullptr;
      if (slot != nullptr) pieces[k] = base + (slot->offset - lowest);
    }
  }
  release_all();
  if (!close_descriptor()) return fail();

  int replaced = 0;
  int present = 0;
  uint16_t* legacy_table = nullptr;
  for (int k = 0; k < debug_section_count; ++k) {
    if (pieces[k] == nullptr) continue;
    ++present;
    if (!from_legacy[k]) continue;
    if (legacy_table == nullptr) {
      legacy_table = static_cast<uint16_t*>(
          pellory_allocate(state, legacy_inflate_table_bytes, on_error, data));
      if (legacy_table == nullptr) return fail();
    }
    unsigned char* out = nullptr;
    size_t out_size = 0;
    if (!uncompress_legacy_section(state, pieces[k], piece_sizes[k], legacy_table,
                                   legacy_inflate_table_bytes, on_error, data, &out, &out_size)) {
      pellory_release(state, legacy_table, legacy_inflate_table_bytes, on_error, data);
      return fail();
    }
    release_window(state, &own_windows[k], on_error, data);
    ++replaced;
    pieces[k] = out;
    piece_sizes[k] = out == nullptr ? 0 : out_size;
  }
  if (legacy_table != nullptr)
    pellory_release(state, legacy_table, legacy_inflate_table_bytes, on_error, data);

  uint16_t* table = nullptr;
  for (int k = 0; k < debug_section_count; ++k) {
    if (pieces[k] == nullptr || from_legacy[k] || !slots[k].compressed) continue;
    ++replaced;
    release_window(state, &own_windows[k], on_error, data);
    const unsigned char* section = pieces[k];
    const uint64_t size = piece_sizes[k];
    pieces[k] = nullptr;
    piece_sizes[k] = 0;
    if (size < sizeof(Elf64_Chdr)) continue;
    Elf64_Chdr compression;
    std::memcpy(&compression, section, sizeof compression);
    if (compression.ch_type != ELFCOMPRESS_ZLIB && compression.ch_type != 2) continue;
    if (table == nullptr) {
      table = static_cast<uint16_t*>(pellory_allocate(state, inflate_table_bytes, on_error, data));
      if (table == nullptr) return fail();
    }
    const size_t out_size = compression.ch_size;
    unsigned char* out = static_cast<unsigned char*>(
        pellory_allocate(state, out_size == 0 ? 1 : out_size, on_error, data));
    if (out == nullptr) {
      pellory_release(state, table, inflate_table_bytes, on_error, data);
      return fail();
    }
    const unsigned char* body = section + sizeof(Elf64_Chdr);
    const size_t body_size = size - sizeof(Elf64_Chdr);
    bool decoded;
    if (compression.ch_type == ELFCOMPRESS_ZLIB)
      decoded = inflate_zlib(body, body_size, table, inflate_table_bytes, out, out_size) &&
                body_size >= 4 && adler32_matches(section + size - 4, out, out_size);
    else
      decoded = decode_zstd_frame(body, body_size, table, out, out_size) != 0;
    if (!decoded) {
      pellory_release(state, out, out_size == 0 ? 1 : out_size, on_error, data);
      continue;
    }
    pieces[k] = out;
    piece_sizes[k] = out_size;
  }
  if (table != nullptr) pellory_release(state, table, inflate_table_bytes, on_error, data);
  if (replaced == present) release_window(state, &dwarf_window, on_error, data);

  for (int k = 0; k < debug_section_count; ++k) {
    set.data[k] = pieces[k];
    set.size[k] = pieces[k] == nullptr ? 0 : piece_sizes[k];
  }
  dwarf_module* module = nullptr;
  if (!create_dwarf_module(state, load_bias, &set, header.e_ident[EI_DATA] == ELFDATA2MSB,
                           alternate, on_error, data, lookup, &module))
    return 0;
  if (alternate_out != nullptr) *alternate_out = module;
  *found_dwarf = 1;
  result = 1;
  return result;
}

int scan_loaded_objects(pellory_state* state, const char* executable_path, int descriptor,
                        error_handler on_error, void* data, location_lookup_function* lookup) {
  location_lookup_function found = &fallback_to_symbols;
  int found_symbols = 0;
  int found_dwarf = 0;
  const int executable =
      load_elf_object(state, executable_path, descriptor, nullptr, 0, 0, nullptr, on_error, data,
                      &found, &found_symbols, &found_dwarf, nullptr, 1, 0, nullptr, 0);
  if (executable == 0) return 0;
  visitor_record record{state,
                        on_error,
                        data,
                        &found,
                        &found_symbols,
                        &found_dwarf,
                        executable_path,
                        executable < 0 ? descriptor : -1};
  dl_iterate_phdr(loaded_object_visitor, &record);
  if (record.executable_descriptor != -1)
    pellory_close_file(record.executable_descriptor, on_error, data);
  install_symbol_lookup(state, found_symbols);
  location_lookup_function current =
      state->multi_threaded ? __atomic_load_n(&state->location_lookup, __ATOMIC_ACQUIRE)
                            : state->location_lookup;
  *lookup = current != nullptr && current != &fallback_to_symbols ? current : found;
  return 1;
}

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
  install_symbol_lookup(state, found_symbols);
  if (state->multi_threaded)
    __atomic_store_n(&state->location_lookup, found, __ATOMIC_RELEASE);
  else
    state->location_lookup = found;
  return 1;
}

}  // namespace pellory
