// A fixed number of buckets with singly linked chains: the hash tables of
// the front-end units the binder carries.  A key's bucket is its value
// modulo the bucket count, made non-negative; set replaces the value of
// the first entry with an equal key or puts a new entry at the head of the
// chain; iteration goes bucket by bucket, each chain from its head.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Chained_Map {

template <typename Key, typename Value, int32_t Buckets>
class Map {
 public:
  Map() : Heads(Buckets) {}

  std::optional<Value> Get(Key key) const {
    for (const Entry* e = Heads[Bucket_Of(key)].get(); e != nullptr; e = e->Next.get()) {
      if (e->K == key) return e->V;
    }
    return std::nullopt;
  }

  void Set(Key key, Value value) {
    std::unique_ptr<Entry>& head = Heads[Bucket_Of(key)];
    for (Entry* e = head.get(); e != nullptr; e = e->Next.get()) {
      if (e->K == key) {
        e->V = value;
        return;
      }
    }
    head = std::make_unique<Entry>(Entry{key, value, std::move(head)});
  }

  void Remove(Key key) {
    std::unique_ptr<Entry>* link = &Heads[Bucket_Of(key)];
    while (*link != nullptr) {
      if ((*link)->K == key) {
        *link = std::move((*link)->Next);
        return;
      }
      link = &(*link)->Next;
    }
  }

  void Reset() {
    for (std::unique_ptr<Entry>& head : Heads) {
      // Unlinked one by one, so that a long chain frees without recursion.
      while (head != nullptr) head = std::move(head->Next);
    }
    Cursor_Bucket = Buckets;
    Cursor = nullptr;
  }

  ~Map() { Reset(); }
  Map(const Map&) = delete;
  Map& operator=(const Map&) = delete;

  // Iteration over all entries: the first, then the next, nothing at the end.
  std::optional<std::pair<Key, Value>> Get_First() {
    Cursor_Bucket = -1;
    Cursor = nullptr;
    return Get_Next();
  }
  std::optional<std::pair<Key, Value>> Get_Next() {
    if (Cursor != nullptr) Cursor = Cursor->Next.get();
    while (Cursor == nullptr && Cursor_Bucket + 1 < Buckets) Cursor = Heads[++Cursor_Bucket].get();
    if (Cursor == nullptr) return std::nullopt;
    return std::pair<Key, Value>{Cursor->K, Cursor->V};
  }

  static int32_t Bucket_Of(Key key) {
    int64_t r = static_cast<int64_t>(key) % Buckets;
    return static_cast<int32_t>(r < 0 ? r + Buckets : r);
  }

 private:
  struct Entry {
    Key K;
    Value V;
    std::unique_ptr<Entry> Next;
  };
  std::vector<std::unique_ptr<Entry>> Heads;
  int32_t Cursor_Bucket = Buckets;
  const Entry* Cursor = nullptr;
};

}  // namespace Chained_Map
