#include "core/table.h"

#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/debug.h"
#include "core/output.h"
#include "core/types.h"

namespace Tables {

namespace {

// Storage of Mapped_Size bytes or more has a region of address space of
// its own, many times its size, in which it grows where it is: nothing is
// copied, and only the pages written are ever made, where a heap block
// grown by a third would touch its old and its new pages alike.  The region
// asks for large pages, as the heap does (Util::prefer_large_pages).  A
// few large tables hold nearly all of a large closure's data; the others
// stay on the heap.  Only in the programs that ask for it (Map_Large_Tables),
// and never on the plain path.
constexpr size_t Mapped_Size = size_t{1} << 20;
constexpr size_t Region_Unit = size_t{2} << 20;  // a large page
constexpr size_t Region_Factor = 64;
struct Mapped_Block {
  void* Start;
  size_t Length;  // of the region, whole large pages
};
constexpr int Most_Mapped = 32;
constinit Mapped_Block Mapped[Most_Mapped] = {};
constinit int Mapped_Count = 0;
constinit bool Mapping_Asked = false;

int Mapped_Slot(void* block) {
  for (int i = 0; i < Mapped_Count; ++i)
    if (Mapped[i].Start == block) return i;
  return -1;
}

size_t Whole_Units(size_t size) { return (size + Region_Unit - 1) & ~(Region_Unit - 1); }

// Address space that is only counted once written to, from a large-page
// boundary, or null.
void* Reserve_Region(size_t length) {
  void* got = ::mmap(nullptr, length + Region_Unit, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (got == MAP_FAILED) return nullptr;
  const uintptr_t from = reinterpret_cast<uintptr_t>(got);
  const uintptr_t start = (from + Region_Unit - 1) & ~(Region_Unit - 1);
  if (start > from) ::munmap(got, start - from);
  if (start + length < from + length + Region_Unit)
    ::munmap(reinterpret_cast<void*>(start + length), from + Region_Unit - start);
  ::madvise(reinterpret_cast<void*>(start), length, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(start);
}

void* Grow_Mapped(int slot, size_t size) {
  if (size <= Mapped[slot].Length) return Mapped[slot].Start;
  // Past its region: the region moves (its pages with it) to a larger one.
  size_t length = Whole_Units(size) * 2;
  void* moved = ::mremap(Mapped[slot].Start, Mapped[slot].Length, length, MREMAP_MAYMOVE);
  if (moved == MAP_FAILED) {
    length = Whole_Units(size);
    moved = ::mremap(Mapped[slot].Start, Mapped[slot].Length, length, MREMAP_MAYMOVE);
  }
  if (moved == MAP_FAILED) return nullptr;  // the block stays as it was
  Mapped[slot] = {moved, length};
  return moved;
}

// A heap block (or none) moved to a region of its own, or null when no
// region could be had.
void* Map_Block(void* block, size_t size) {
  const size_t length = Whole_Units(size) * Region_Factor;
  void* start = Reserve_Region(length);
  if (start == nullptr) return nullptr;
  if (block != nullptr) {
    std::memcpy(start, block, std::min(size, ::malloc_usable_size(block)));
    std::free(block);
  }
  Mapped[Mapped_Count++] = {start, length};
  return start;
}

void* Platform_Realloc(void* block, size_t size) {
  if (block != nullptr) {
    const int slot = Mapped_Slot(block);
    if (slot >= 0) return Grow_Mapped(slot, size);
  }
  if (size >= Mapped_Size && Mapping_Asked && Mapped_Count < Most_Mapped && !Debug::Plain_Path()) {
    if (void* mapped = Map_Block(block, size)) return mapped;
  }
  return std::realloc(block, size);
}

}  // namespace

const Storage_Function Platform_Storage = Platform_Realloc;
void Map_Large_Tables(bool on) { Mapping_Asked = on; }
Storage_Function Storage_Realloc = Platform_Realloc;

bool Growth_Trace() { return Debug::Plain_Flag('d'); }

void Free_Storage(void* items) {
  const int slot = items != nullptr ? Mapped_Slot(items) : -1;
  if (slot < 0) {
    std::free(items);
    return;
  }
  ::munmap(Mapped[slot].Start, Mapped[slot].Length);
  Mapped[slot] = Mapped[--Mapped_Count];
}

void Trace_Growth(const char* display_name, int64_t length) {
  Output::Put_String("--> Allocating new ");
  Output::Put_String(display_name);
  Output::Put_String(" table, size = ");
  Output::Put_Long_Int(length);
  Output::Put_Line_End();
}

static std::string Site_Text(Declaration_Site site) {
  const char* file = site.File;
  for (const char* p = site.File; *p != '\0'; ++p)
    if (*p == '/') file = p + 1;
  return std::string("table.h, instance at ") + file + ":" + std::to_string(site.Line);
}

void Memory_Exhausted(const char* display_name, Declaration_Site site) {
  Output::Select_Error_Output();
  Output::Put_String("available memory exhausted");
  Output::Put_Line_End();
  Output::Select_Standard_Output();
  Types::Raise(Types::Unrecoverable_Error, std::string(display_name) + ": " + Site_Text(site));
}

void Check_Failed(const char* check, Declaration_Site site) {
  Types::Raise(Types::Assert_Failure,
               std::string("failed check in ") + check + ": " + Site_Text(site));
}

void Index_Out_Of_Range(const char* display_name, int32_t index, Declaration_Site site) {
  Types::Raise(Types::Assert_Failure, std::string("index ") + std::to_string(index) + " outside " +
                                          display_name + ": " + Site_Text(site));
}

}  // namespace Tables
