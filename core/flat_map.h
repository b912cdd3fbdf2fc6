// The hash tables of the tool set: open addressing with linear probing over
// one power-of-two array of slots, each slot an entry number (0: empty) and
// the entry's 32-bit hash, so that a probe reads one array and the slots
// are rebuilt without reading the entries.
//
// Flat_Index is the index alone: the entries are the caller's own (a table
// of records, a store of texts), numbered from 1, and a look-up says how an
// entry is compared with what is sought.
//
//   Flat_Maps::Flat_Index Index;
//   uint32_t h = Flat_Maps::Text_Hash(text);
//   auto probe = Index.Probe(h, [&](uint32_t entry) { return Text_Of(entry) == text; });
//   if (probe.Entry == 0) Index.Insert_At(probe, Add_Entry(text), h);
//
// Flat_Map keeps its entries itself, a key and a value each, in the order
// they were entered (a removal moves the last entry into the gap):
//
//   Flat_Maps::Flat_Map<Unit_Name_Id, int32_t> Entry_Of_Unit;
//   Entry_Of_Unit.Set(unit, entry);
//   if (const int32_t* e = Entry_Of_Unit.Find(unit)) ...
//
// A key is an integral or enumeration id, or a record with == and a Hash
// given as the third parameter (a function object returning 64 bits).  Both
// are constinit-constructible and take no storage before their first entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace Flat_Maps {

// Mixes two 64-bit values: for the Hash of a record of ids.
constexpr uint64_t Combine(uint64_t seed, uint64_t value) {
  return (seed ^ value) * 0x9E37'79B9'7F4A'7C15ULL + (seed >> 29);
}

// The index hash of a 64-bit key hash: a multiplicative mix whose high bits
// are taken, so that every bit of the key counts in the slot it picks.
constexpr uint32_t Mix(uint64_t h) {
  return static_cast<uint32_t>(((h ^ 0x5851'F42D'4C95'7F2DULL) * 0x9E37'79B9'7F4A'7C15ULL) >> 32);
}

// The hash of a text (Word_Compare::Hash): the one the name table and the
// library-file reader's memories index their texts by.
uint32_t Text_Hash(std::string_view text);

template <typename Key>
struct Id_Hash {
  static_assert(std::is_integral_v<Key> || std::is_enum_v<Key>, "a record key needs a Hash");
  constexpr uint64_t operator()(Key key) const { return static_cast<uint64_t>(key); }
};

class Flat_Index;

struct Index_Slot {
  uint32_t Entry;  // from 1; 0 for an empty slot
  uint32_t Hash;
};
// The one empty slot of every index that has no slots of its own: a probe
// of it ends at once, and an entry into it grows the index first.
inline constinit Index_Slot No_Slots[1] = {};

class Flat_Index {
 public:
  using Slot = Index_Slot;
  // Where a probe ended: the entry found (0: none) and its slot, or the
  // empty slot where the entry sought would be inserted.
  struct Place {
    uint32_t Entry;
    uint32_t Slot;
  };

  // An index that doubles when it would hold more than Load_Quarters
  // quarters of its slots, first made with Initial_Slots slots (a power of
  // two, 4 or more).
  constexpr explicit Flat_Index(uint32_t initial_slots = 64, uint32_t load_quarters = 2)
      : Initial(initial_slots), Quarters(load_quarters) {}
  ~Flat_Index();
  Flat_Index(const Flat_Index&) = delete;
  Flat_Index& operator=(const Flat_Index&) = delete;
  Flat_Index(Flat_Index&& other) noexcept;
  Flat_Index& operator=(Flat_Index&& other) noexcept;

  // The entry of hash H that SAME (entry number) accepts, or 0.
  template <typename Same>
  [[gnu::always_inline]] uint32_t Find(uint32_t h, Same same) const {
    return Probe(h, same).Entry;
  }

  // Find, with the place where the probe ended: the slot for Insert_At when
  // nothing was found.
  template <typename Same>
  [[gnu::always_inline]] Place Probe(uint32_t h, Same same) const {
    const Slot* const slots = Slots;
    const uint32_t mask = Mask;
    uint32_t i = h & mask;
    for (; slots[i].Entry != 0; i = (i + 1) & mask)
      if (slots[i].Hash == h && same(slots[i].Entry)) return {slots[i].Entry, i};
    return {0, i};
  }

  // Enters ENTRY with hash H at the empty slot a Probe for it ended at
  // (with no change to the index between the two), or, when the index is
  // full, where Insert puts it.
  [[gnu::always_inline]] void Insert_At(Place place, uint32_t entry, uint32_t h) {
    if (Used >= Limit) [[unlikely]] {
      Insert(entry, h);
      return;
    }
    Slots[place.Slot] = {entry, h};
    ++Used;
  }

  // Enters ENTRY, which the index does not hold, with hash H.
  void Insert(uint32_t entry, uint32_t h);

  // Removes the entry of hash H that SAME accepts; whether there was one.
  template <typename Same>
  bool Erase(uint32_t h, Same same) {
    Place p = Probe(h, same);
    if (p.Entry == 0) return false;
    Erase_Slot(p.Slot);
    return true;
  }

  // Makes the slot of entry FROM (hash H) hold entry TO instead.
  void Renumber(uint32_t h, uint32_t from, uint32_t to);

  // Room for COUNT entries without growing.
  void Reserve(uint32_t count) {
    if (count > Limit) Grow_For(count);
  }

  // Empties the index and gives back its slots.
  void Clear();

  // Takes the slots of an index built elsewhere (as Insert would have
  // built them from an empty index, USED of them taken) in place of what
  // the index holds; COUNT is a power of two.
  void Load(const Slot* slots, uint32_t count, uint32_t used);

  uint32_t Size() const { return Used; }
  uint32_t Slot_Count() const { return Slots == No_Slots ? 0 : Mask + 1; }
  const Slot* Slots_Data() const { return Slots; }

 private:
  void Grow_For(uint32_t count);
  void Erase_Slot(uint32_t i);
  void Take(Slot* slots, uint32_t count);

  Slot* Slots = No_Slots;
  uint32_t Mask = 0;
  uint32_t Used = 0;
  uint32_t Limit = 0;  // the most entries the slots take
  uint32_t Initial;
  uint32_t Quarters;
};

struct Nothing {
  bool operator==(const Nothing&) const = default;
};

template <typename Key, typename Value, typename Hash = Id_Hash<Key>>
class Flat_Map {
 public:
  struct Entry {
    Key K;
    [[no_unique_address]] Value V;
  };

  constexpr Flat_Map() = default;

  // The value held for KEY, null when none; valid until the next Set or
  // Remove.
  const Value* Find(const Key& key) const {
    if (Entries.empty()) return nullptr;  // many maps stay empty: no hash for them
    uint32_t e = Index.Find(Hash_Of(key), [&](uint32_t n) { return Entries[n - 1].K == key; });
    return e == 0 ? nullptr : &Entries[e - 1].V;
  }
  Value* Find(const Key& key) {
    return const_cast<Value*>(static_cast<const Flat_Map*>(this)->Find(key));
  }

  Value Get(const Key& key, Value absent) const {
    const Value* v = Find(key);
    return v != nullptr ? *v : absent;
  }

  bool Contains(const Key& key) const { return Find(key) != nullptr; }

  // Enters KEY with VALUE, or replaces the value it holds.
  void Set(const Key& key, const Value& value) { *Insert(key, value).first = value; }

  // Enters KEY with VALUE unless it is held: the value held for KEY, and
  // whether it was entered now.
  std::pair<Value*, bool> Insert(const Key& key, const Value& value = Value{}) {
    const uint32_t h = Hash_Of(key);
    Flat_Index::Place p = Index.Probe(h, [&](uint32_t n) { return Entries[n - 1].K == key; });
    if (p.Entry != 0) return {&Entries[p.Entry - 1].V, false};
    Entries.push_back({key, value});
    Index.Insert_At(p, static_cast<uint32_t>(Entries.size()), h);
    return {&Entries.back().V, true};
  }

  // Removes KEY; whether it was held.  The last entry takes its place.
  bool Remove(const Key& key) {
    uint32_t found = 0;
    if (!Index.Erase(Hash_Of(key), [&](uint32_t n) {
          if (!(Entries[n - 1].K == key)) return false;
          found = n;
          return true;
        }))
      return false;
    const uint32_t last = static_cast<uint32_t>(Entries.size());
    if (found != last) {
      Index.Renumber(Hash_Of(Entries[last - 1].K), last, found);
      Entries[found - 1] = std::move(Entries[last - 1]);
    }
    Entries.pop_back();
    return true;
  }

  // Room for COUNT entries without growing.
  void Reserve(uint32_t count) {
    Index.Reserve(count);
    Entries.reserve(count);
  }

  // Empties the map (its entries' storage is kept for the next ones).
  void Clear() {
    Entries.clear();
    Index.Clear();
  }

  int32_t Size() const { return static_cast<int32_t>(Entries.size()); }
  bool Empty() const { return Entries.empty(); }

  // The entries, in the order described above.
  typename std::vector<Entry>::const_iterator begin() const { return Entries.begin(); }
  typename std::vector<Entry>::const_iterator end() const { return Entries.end(); }

 private:
  static uint32_t Hash_Of(const Key& key) { return Mix(Hash{}(key)); }

  std::vector<Entry> Entries;
  Flat_Index Index;
};

// A set of keys: a map with nothing beside each key.
template <typename Key, typename Hash = Id_Hash<Key>>
class Flat_Set {
 public:
  constexpr Flat_Set() = default;
  bool Contains(const Key& key) const { return Map.Contains(key); }
  // Whether KEY was entered now (false: it was held).
  bool Insert(const Key& key) { return Map.Insert(key).second; }
  bool Remove(const Key& key) { return Map.Remove(key); }
  void Reserve(uint32_t count) { Map.Reserve(count); }
  void Clear() { Map.Clear(); }
  int32_t Size() const { return Map.Size(); }

 private:
  Flat_Map<Key, Nothing, Hash> Map;
};

}  // namespace Flat_Maps
