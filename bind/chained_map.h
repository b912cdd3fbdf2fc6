// The hash tables of the front-end units the binder carries, as those units
// describe them: a fixed number of buckets, a key's bucket its value modulo
// the bucket count made non-negative; set replaces the value of an equal
// key or puts a new entry at the head of its bucket's chain; iteration goes
// bucket by bucket, each chain from its head (the entry set last first).
// The entries are kept in the flat map, each with the count of the entries
// set before it, from which iteration takes the chains' order.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/flat_map.h"

namespace Chained_Map {

template <typename Key, typename Value, int32_t Buckets>
class Map {
 public:
  Map() = default;

  std::optional<Value> Get(Key key) const {
    const Kept* k = Entries.Find(key);
    if (k == nullptr) return std::nullopt;
    return k->V;
  }

  void Set(Key key, Value value) {
    auto [kept, entered] = Entries.Insert(key, Kept{value, Next_Sequence});
    if (entered)
      ++Next_Sequence;
    else
      kept->V = value;
  }

  void Remove(Key key) { Entries.Remove(key); }

  void Reset() {
    Entries.Clear();
    Order.clear();
    Cursor = 0;
  }

  // Iteration over all entries: the first, then the next, nothing at the
  // end.  The order is fixed by Get_First; an entry removed since is passed
  // over, and one set since is not met.
  std::optional<std::pair<Key, Value>> Get_First() {
    Order.clear();
    for (const auto& e : Entries) Order.push_back({Bucket_Of(e.K), e.V.Sequence, e.K});
    std::sort(Order.begin(), Order.end(), [](const Place& a, const Place& b) {
      return a.Bucket != b.Bucket ? a.Bucket < b.Bucket : a.Sequence > b.Sequence;
    });
    Cursor = 0;
    return Get_Next();
  }
  std::optional<std::pair<Key, Value>> Get_Next() {
    while (Cursor < Order.size()) {
      const Place& p = Order[Cursor++];
      const Kept* k = Entries.Find(p.K);
      if (k != nullptr && k->Sequence == p.Sequence) return std::pair<Key, Value>{p.K, k->V};
    }
    return std::nullopt;
  }

  static int32_t Bucket_Of(Key key) {
    int64_t r = static_cast<int64_t>(key) % Buckets;
    return static_cast<int32_t>(r < 0 ? r + Buckets : r);
  }

 private:
  struct Kept {
    Value V;
    uint64_t Sequence;  // entries set before this one
  };
  struct Place {
    int32_t Bucket;
    uint64_t Sequence;
    Key K;
  };
  Flat_Maps::Flat_Map<Key, Kept> Entries;
  uint64_t Next_Sequence = 0;
  std::vector<Place> Order;  // of the iteration under way
  size_t Cursor = 0;
};

}  // namespace Chained_Map
