// The generic growable table: a dense array of plain records indexed by a
// 32-bit id from a fixed low bound.  Records are referred to by index, never
// by address, since the storage moves when the table grows.
//
//   constinit Tables::Table<Name_Entry, First_Name_Id, 1000, 100>
//       Name_Entries{"Name_Entries"};
//
// Each instance is reset once by its owning unit's initialisation routine
// before any other use; the constructor does no work.  A table that has no
// storage yet gets it when its first element is added, not when it is
// reset, so that a program pays nothing for the tables that it resets but
// never fills.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/opt.h"

namespace Tables {

// Storage service: realloc-shaped (a null block allocates).  A seam for tests
// that exercise exhaustion; std::realloc otherwise.
using Storage_Function = void* (*)(void* block, size_t size);
extern Storage_Function Storage_Realloc;
// The storage service installed at the start (what a test puts back).
extern const Storage_Function Platform_Storage;
// Whether the platform's service gives a table of a megabyte or more a
// region of address space of its own to grow in (off at the start; never
// on the plain path): for the programs whose large tables are many times
// the size of the rest.
void Map_Large_Tables(bool on);

struct Declaration_Site {
  const char* File;
  uint32_t Line;
};

// Out-of-line parts shared by every instance.
void Trace_Growth(const char* display_name, int64_t length);
[[noreturn]] void Memory_Exhausted(const char* display_name, Declaration_Site site);
[[noreturn]] void Check_Failed(const char* check, Declaration_Site site);
[[noreturn]] void Index_Out_Of_Range(const char* display_name, int32_t index,
                                     Declaration_Site site);

template <typename T>
struct Table_Snapshot {
  int32_t Last_Used;
  int32_t Last_Allocated;
  T* Items;
};

template <typename T, int32_t Lowest_Index, int32_t Initial_Length, int32_t Growth_Percent>
class Table {
  static_assert(std::is_trivially_copyable_v<T>, "table elements are plain records");

 public:
  using Element = T;
  static constexpr int32_t Low = Lowest_Index;

  // The declaration's file and line are those of the code that declares
  // the table (the defaults are taken where the constructor is called).
  explicit constexpr Table(const char* display_name, const char* file = __builtin_FILE(),
                           uint32_t line = __builtin_LINE())
      : Display_Name(display_name), Site{file, line} {}
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  // Owning units set and clear this themselves.
  bool Growth_Locked = false;

  // Checking builds (those without NDEBUG: Debug and the sanitizer build)
  // check that the index lies within the table, Low .. Last_Index.
  T& operator[](int32_t index) {
    Check_Index(index);
    return Items[index - Lowest_Index];
  }
  const T& operator[](int32_t index) const {
    Check_Index(index);
    return Items[index - Lowest_Index];
  }
  // Storage from Lowest_Index; valid until the next operation that may grow.
  T* Data() { return Items; }
  const T* Data() const { return Items; }

  int32_t Last_Index() const { return Last_Used; }
  int32_t Allocated() const { return Allocated_Length; }
  int32_t Last_Allocated_Index() const {
    return Items != nullptr ? Last_Allocated : Lowest_Index + Allocated_Length - 1;
  }
  int32_t Count() const { return Last_Used - Lowest_Index + 1; }
  const char* Name() const { return Display_Name; }

  void Reset_Table() {
    Growth_Locked = false;
    Last_Used = Lowest_Index - 1;
    int32_t old_length = Allocated_Length;
    Allocated_Length = Initial_Allocation();
    Last_Allocated = Lowest_Index + Allocated_Length - 1;
    if (Items == nullptr)
      Last_Allocated = Lowest_Index - 1;  // the first addition allocates the storage
    else if (Allocated_Length != old_length)
      Reallocate();
  }

  void Set_Last_Index(int32_t new_last) {
    if (new_last > Last_Used) {
      Check_Unlocked("Set_Last_Index");
      Last_Used = new_last;
      if (Last_Used > Last_Allocated) Grow_Storage();
    } else {
      Last_Used = new_last;
    }
  }

  void Add_Slot() {
    Check_Unlocked("Add_Slot");
    Increment_Last();
  }

  void Drop_Last_Slot() { --Last_Used; }

  // One test on the common path (room left, growth not locked); the rest,
  // growth and the lock's report, out of line.
  void Add_Item(const T& element) {
    if (Last_Used < Last_Allocated && !Growth_Locked) [[likely]] {
      ++Last_Used;
      Items[Last_Used - Lowest_Index] = element;
      return;
    }
    Add_Item_Growing(element);
  }

  // For a run of additions: the storage after the last item that is
  // already allocated (none while growth is locked) and how many items it
  // holds.  Items written there are made part of the table, in order, by
  // Take_Room, before anything else adds to the table or sets its last index.
  T* Free_Room(int32_t& count) {
    count = Growth_Locked || Items == nullptr ? 0 : Last_Allocated - Last_Used;
    return Items == nullptr ? nullptr : Items + (Last_Used + 1 - Lowest_Index);
  }
  void Take_Room(int32_t count) { Last_Used += count; }

  void Add_Items(const T* elements, int32_t count) {
    for (int32_t i = 0; i < count; ++i) Add_Item(elements[i]);
  }

  void Put_Item(int32_t index, const T& element) {
    T copy = element;
    if (index > Last_Used) {
      Check_Unlocked("Put_Item");
      Last_Used = index;
      if (Last_Used > Last_Allocated) Grow_Storage();
    }
    Items[index - Lowest_Index] = copy;
  }

  void Trim_Storage() {
    Last_Allocated = Last_Used;
    Allocated_Length = Last_Used - Lowest_Index + 1;
    Reallocate();
  }

  void Discard_Storage() {
    Storage_Realloc_Free();
    Allocated_Length = 0;
    Last_Allocated = Lowest_Index - 1;
  }

  Table_Snapshot<T> Detach_Contents() {
    Table_Snapshot<T> snapshot{Last_Used, Last_Allocated_Index(), Items};
    Items = nullptr;
    Growth_Locked = false;
    Allocated_Length = Initial_Allocation();
    Last_Used = Lowest_Index - 1;
    Last_Allocated = Lowest_Index + Allocated_Length - 1;
    if (Opt::Table_Size_Factor != 0) Reallocate();
    return snapshot;
  }

  void Reattach_Contents(const Table_Snapshot<T>& snapshot) {
    Storage_Realloc_Free();
    Last_Used = snapshot.Last_Used;
    Last_Allocated = snapshot.Last_Allocated;
    Items = snapshot.Items;
    Allocated_Length = Last_Allocated - Lowest_Index + 1;
    if (Items == nullptr) Last_Allocated = Lowest_Index - 1;  // still to be allocated
  }

 private:
  void Check_Index([[maybe_unused]] int32_t index) const {
#ifndef NDEBUG
    if (index < Lowest_Index || index > Last_Used) Index_Out_Of_Range(Display_Name, index, Site);
#endif
  }

  void Check_Unlocked(const char* operation) const {
    if (Growth_Locked) Check_Failed(operation, Site);
  }

  // Initial_Length x Table_Size_Factor, in 64 bits: a length past the 32-bit
  // index range ends as memory exhausted.
  int32_t Initial_Allocation() const {
    int64_t length = int64_t{Initial_Length} * Opt::Table_Size_Factor;
    if (int64_t{Lowest_Index} + length - 1 > INT32_MAX) Memory_Exhausted(Display_Name, Site);
    return static_cast<int32_t>(length);
  }

  [[gnu::noinline]] void Add_Item_Growing(const T& element) {
    Check_Unlocked("Add_Item");
    T copy = element;  // the element may live in this table's own storage
    Increment_Last();
    Items[Last_Used - Lowest_Index] = copy;
  }

  void Increment_Last() {
    ++Last_Used;
    if (Last_Used > Last_Allocated) Grow_Storage();
  }

  // Out of line, so that the additions that call it stay small enough to
  // be expanded where they are made.
  [[gnu::noinline]] void Grow_Storage() {
    Check_Unlocked("Grow_Storage");
    if (Items == nullptr && int64_t{Lowest_Index} + Allocated_Length - 1 >= Last_Used) {
      // The first addition to a table without storage: its allocated length.
      Last_Allocated = Lowest_Index + Allocated_Length - 1;
      Reallocate();
      return;
    }
    int64_t length = Allocated_Length > Initial_Length ? Allocated_Length : Initial_Length;
    do {
      int64_t grown = length * (100 + Growth_Percent) / 100;
      length = grown > length + 10 ? grown : length + 10;
    } while (int64_t{Lowest_Index} + length - 1 < Last_Used);
    if (int64_t{Lowest_Index} + length - 1 > INT32_MAX) {
      // Past the 32-bit index range: no storage can describe it.
      Memory_Exhausted(Display_Name, Site);
    }
    Allocated_Length = static_cast<int32_t>(length);
    Last_Allocated = Lowest_Index + Allocated_Length - 1;
    if (Growth_Trace_Enabled()) Trace_Growth(Display_Name, length);
    Reallocate();
  }

  static bool Growth_Trace_Enabled();

  void Reallocate() {
    size_t size = static_cast<size_t>(int64_t{Last_Allocated} - Lowest_Index + 1) * sizeof(T);
    if (Items == nullptr) {
      Items = static_cast<T*>(Storage_Realloc(nullptr, size == 0 ? 1 : size));
    } else if (size != 0) {
      void* moved = Storage_Realloc(Items, size);
      if (moved == nullptr) Memory_Exhausted(Display_Name, Site);
      Items = static_cast<T*>(moved);
    }
    if (Items == nullptr && Allocated_Length != 0) Memory_Exhausted(Display_Name, Site);
  }

  void Storage_Realloc_Free();

  const char* Display_Name;
  Declaration_Site Site;
  T* Items = nullptr;
  int32_t Last_Used = Lowest_Index - 1;
  int32_t Last_Allocated = Lowest_Index - 1;
  int32_t Allocated_Length = 0;
};

bool Growth_Trace();
void Free_Storage(void* items);

template <typename T, int32_t L, int32_t I, int32_t G>
bool Table<T, L, I, G>::Growth_Trace_Enabled() {
  return Growth_Trace();
}

template <typename T, int32_t L, int32_t I, int32_t G>
void Table<T, L, I, G>::Storage_Realloc_Free() {
  Free_Storage(Items);
  Items = nullptr;
}

}  // namespace Tables
