// The hash tables that stay beside the flat map, each measured on its own
// work against the flat map doing the same: a specialised table is kept only
// while it is at least 10 % faster (a ratio of 1.10 or more).
//
// The library graph's pair set: ordered pairs of vertex ids as 64-bit keys,
// entered (some twice), tested (as many found as not) and some removed, in
// the proportions of a binder's run on a large closure.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/bench_support.h"
#include "bind/order/bindo_graphs.h"
#include "core/flat_map.h"

namespace {

struct Work {
  std::vector<uint64_t> Inserted, Probed, Erased;
};

Work Make_Work() {
  Work w;
  std::mt19937_64 random(3);
  std::uniform_int_distribution<uint64_t> vertex(1, 20'000);
  auto pair = [&] { return vertex(random) << 32 | vertex(random); };
  for (int i = 0; i < 200'000; ++i) w.Inserted.push_back(pair());
  for (int i = 0; i < 40'000; ++i) w.Inserted.push_back(w.Inserted[random() % w.Inserted.size()]);
  std::shuffle(w.Inserted.begin(), w.Inserted.end(), random);
  for (int i = 0; i < 400'000; ++i)
    w.Probed.push_back(i % 2 ? pair() : w.Inserted[random() % w.Inserted.size()]);
  for (int i = 0; i < 20'000; ++i) w.Erased.push_back(w.Inserted[random() % w.Inserted.size()]);
  return w;
}

// The best of seven rounds of the work on a fresh SET, in nanoseconds per
// operation; FOUND counts the answers, so that both tables give the same.
template <typename Set, typename Erase>
double Run(const Work& w, Erase erase, size_t& found) {
  double best = 1e9;
  for (int round = 0; round < 7; ++round) {
    found = 0;
    double seconds = Bench_Support::Seconds([&] {
      Set set;
      for (uint64_t k : w.Inserted) found += set.Insert(k);
      for (uint64_t k : w.Probed) found += set.Contains(k);
      for (uint64_t k : w.Erased) erase(set, k);
      for (uint64_t k : w.Probed) found += set.Contains(k);
    });
    best = std::min(best, seconds);
  }
  const size_t operations = w.Inserted.size() + 2 * w.Probed.size() + w.Erased.size();
  return best * 1e9 / static_cast<double>(operations);
}

}  // namespace

int main() {
  const Work w = Make_Work();
  size_t found_special = 0, found_flat = 0;
  const double special = Run<Bindo::Pair_Set>(
      w, [](Bindo::Pair_Set& s, uint64_t k) { s.Erase(k); }, found_special);
  const double flat = Run<Flat_Maps::Flat_Set<uint64_t>>(
      w, [](Flat_Maps::Flat_Set<uint64_t>& s, uint64_t k) { s.Remove(k); }, found_flat);
  std::printf(
      "pair set: %.1f ns per operation, the flat set %.1f ns, ratio %.2f (kept while >= 1.10)\n",
      special, flat, flat / special);
  return found_special == found_flat ? 0 : 1;
}
