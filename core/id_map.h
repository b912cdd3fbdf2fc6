// A map from an id (or a small record of ids) to a value: the index the
// units keep beside their tables, to find an entry by its key.
//
//   Id_Maps::Id_Map<Unit_Name_Id, int32_t> Entry_Of_Unit;
//   Entry_Of_Unit.Set(unit, entry);
//   if (const int32_t* e = Entry_Of_Unit.Find(unit)) ...
//
// Chains of nodes in one vector, linked by index, from a power-of-two array
// of heads that doubles when the entries outnumber it twice over.  The heads
// are made by the first Set, so a map needs no Clear before its first use,
// and a map is constinit-constructible.  The order of the entries is not
// part of the interface: there is no iteration.
//
// A key is an integral or enumeration id, or a record with == and a Hash
// given as the third parameter (a function object returning 64 bits).
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace Id_Maps {

template <typename Key>
struct Id_Hash {
  static_assert(std::is_integral_v<Key> || std::is_enum_v<Key>, "a record key needs a Hash");
  uint64_t operator()(Key key) const { return static_cast<uint64_t>(key); }
};

// Mixes two 64-bit values: for the Hash of a record of ids.
constexpr uint64_t Combine(uint64_t seed, uint64_t value) {
  return (seed ^ value) * 0x9E37'79B9'7F4A'7C15ULL + (seed >> 29);
}

template <typename Key, typename Value, typename Hash = Id_Hash<Key>>
class Id_Map {
 public:
  constexpr Id_Map() = default;

  // The value held for KEY, null when none; valid until the next Set.
  const Value* Find(const Key& key) const {
    if (Heads.empty()) return nullptr;
    for (int32_t n = Heads[Slot_Of(key)]; n >= 0; n = Nodes[Index(n)].Next)
      if (Nodes[Index(n)].K == key) return &Nodes[Index(n)].V;
    return nullptr;
  }
  Value* Find(const Key& key) {
    return const_cast<Value*>(static_cast<const Id_Map*>(this)->Find(key));
  }

  Value Get(const Key& key, Value absent) const {
    const Value* v = Find(key);
    return v != nullptr ? *v : absent;
  }

  bool Contains(const Key& key) const { return Find(key) != nullptr; }

  // Enters KEY with VALUE, or replaces the value it holds.
  void Set(const Key& key, const Value& value) {
    if (Value* v = Find(key)) {
      *v = value;
      return;
    }
    if (Heads.empty()) Heads.assign(Initial_Heads, -1);
    size_t slot = Slot_Of(key);
    Nodes.push_back({key, value, Heads[slot]});
    Heads[slot] = static_cast<int32_t>(Nodes.size() - 1);
    if (Nodes.size() > 2 * Heads.size()) Grow();
  }

  // Empties the map (its storage is kept for the next entries).
  void Clear() {
    Nodes.clear();
    Heads.clear();
  }

  int32_t Size() const { return static_cast<int32_t>(Nodes.size()); }

 private:
  static constexpr size_t Initial_Heads = 64;

  struct Node {
    Key K;
    Value V;
    int32_t Next;  // node index, -1 ends the chain
  };

  static size_t Index(int32_t n) { return static_cast<size_t>(n); }

  // The high bits of a multiplicative mix: every bit of the hash counts,
  // so ids that differ only in high bits still spread.
  size_t Slot_Of(const Key& key) const {
    uint64_t h = (Hash{}(key) ^ 0x5851'F42D'4C95'7F2DULL) * 0x9E37'79B9'7F4A'7C15ULL;
    return static_cast<size_t>((h >> 32) & (Heads.size() - 1));
  }

  void Grow() {
    Heads.assign(Heads.size() * 2, -1);
    for (size_t i = 0; i < Nodes.size(); ++i) {
      size_t slot = Slot_Of(Nodes[i].K);
      Nodes[i].Next = Heads[slot];
      Heads[slot] = static_cast<int32_t>(i);
    }
  }

  std::vector<Node> Nodes;
  std::vector<int32_t> Heads;  // empty until the first Set
};

}  // namespace Id_Maps
