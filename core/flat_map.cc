#include "core/flat_map.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/types.h"
#include "core/util.h"
#include "core/word_compare.h"

namespace Flat_Maps {

uint32_t Text_Hash(std::string_view text) { return Word_Compare::Hash(text); }

namespace {
void Free(Index_Slot* slots) {
  if (slots != No_Slots) std::free(slots);
}

// Empty slots: a large array from calloc, which takes zeroed pages from
// the system for it, a smaller one cleared here (calloc would clear the
// reused storage it gives with no fewer writes).
Index_Slot* New_Slots(uint64_t count) {
  if (count * sizeof(Index_Slot) >= (size_t{1} << 20))
    return static_cast<Index_Slot*>(Util::checked_calloc(count, sizeof(Index_Slot)));
  Index_Slot* const slots =
      static_cast<Index_Slot*>(Util::checked_malloc(count * sizeof(Index_Slot)));
  std::fill_n(slots, count, Index_Slot{0, 0});
  return slots;
}
}  // namespace

Flat_Index::~Flat_Index() { Free(Slots); }

Flat_Index::Flat_Index(Flat_Index&& other) noexcept
    : Slots(std::exchange(other.Slots, No_Slots)),
      Mask(std::exchange(other.Mask, 0)),
      Used(std::exchange(other.Used, 0)),
      Limit(std::exchange(other.Limit, 0)),
      Initial(other.Initial),
      Quarters(other.Quarters) {}

Flat_Index& Flat_Index::operator=(Flat_Index&& other) noexcept {
  if (this != &other) {
    Free(Slots);
    Slots = std::exchange(other.Slots, No_Slots);
    Mask = std::exchange(other.Mask, 0);
    Used = std::exchange(other.Used, 0);
    Limit = std::exchange(other.Limit, 0);
    Initial = other.Initial;
    Quarters = other.Quarters;
  }
  return *this;
}

void Flat_Index::Insert(uint32_t entry, uint32_t h) {
  if (Used >= Limit) Grow_For(Used + 1);
  Slot* const slots = Slots;
  const uint32_t mask = Mask;
  uint32_t i = h & mask;
  while (slots[i].Entry != 0) i = (i + 1) & mask;
  slots[i] = {entry, h};
  ++Used;
}

void Flat_Index::Renumber(uint32_t h, uint32_t from, uint32_t to) {
  for (uint32_t i = h & Mask;; i = (i + 1) & Mask) {
    Types::Internal_Check(Slots[i].Entry != 0, "flat_map.cc: entry to renumber not found");
    if (Slots[i].Entry == from) {
      Slots[i].Entry = to;
      return;
    }
  }
}

void Flat_Index::Clear() {
  Free(Slots);
  Slots = No_Slots;
  Mask = 0;
  Used = 0;
  Limit = 0;
}

void Flat_Index::Take(Slot* slots, uint32_t count) {
  Free(Slots);
  Slots = slots;
  Mask = count - 1;
  Limit = static_cast<uint32_t>(uint64_t{count} * Quarters / 4);
}

void Flat_Index::Load(const Slot* slots, uint32_t count, uint32_t used) {
  if (Slot_Count() != count)
    Take(static_cast<Slot*>(Util::checked_calloc(count, sizeof(Slot))), count);
  std::memcpy(Slots, slots, sizeof(Slot) * count);
  Used = used;
}

// Makes the index (twice as large, or larger until COUNT entries fit) and
// enters the old slots' entries again, with the slots and mask held in
// locals, which the stores into the slots cannot be taken to change.
void Flat_Index::Grow_For(uint32_t count) {
  const uint32_t old_count = Slot_Count();
  uint64_t size = old_count == 0 ? Initial : uint64_t{old_count} * 2;
  while (uint64_t{count} * 4 > size * Quarters) size *= 2;
  Types::Internal_Check(size <= (uint64_t{1} << 31), "flat_map.cc: index too large");
  Slot* const slots = New_Slots(size);
  const uint32_t mask = static_cast<uint32_t>(size - 1);
  const Slot* const old = Slots;
  for (uint32_t i = 0; i < old_count; ++i) {
    if (old[i].Entry == 0) continue;
    uint32_t k = old[i].Hash & mask;
    while (slots[k].Entry != 0) k = (k + 1) & mask;
    slots[k] = old[i];
  }
  Take(slots, static_cast<uint32_t>(size));
}

// Empties slot I and moves back the entries after it that their probes
// would no longer reach across the gap.
void Flat_Index::Erase_Slot(uint32_t i) {
  uint32_t j = i;
  for (;;) {
    j = (j + 1) & Mask;
    if (Slots[j].Entry == 0) break;
    const uint32_t home = Slots[j].Hash & Mask;
    // The entry stays when its home lies cyclically in (I, J].
    const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
    if (stays) continue;
    Slots[i] = Slots[j];
    i = j;
  }
  Slots[i] = {0, 0};
  --Used;
}

}  // namespace Flat_Maps
