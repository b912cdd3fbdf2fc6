// 10^7 checked and 10^7 unchecked node field reads through the typed
// getters, against the same loads on plain vectors of 32-bit words in the
// same run.  Goal: at most 2x for each.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "bench/bench_support.h"
#include "core/debug.h"
#include "core/namet.h"
#include "core/opt.h"
#include "core/output.h"
#include "tree/atree.h"
#include "tree/nlists.h"
#include "tree/sinfo_nodes.h"
#include "tree/tree_units.h"

namespace {

constexpr int Nodes = 1'000;
constexpr int Passes = 10'000;  // Nodes x Passes = 10^7 calls
volatile int64_t Sink;

using Bench_Support::Seconds;

}  // namespace

int main() {
  Opt::Initialize();
  Debug::Initialize();
  Output::Initialize();
  Namet::Initialize();
  Tree_Units::Initialize();
  Atree::Atree_Initialize();
  Nlists::Nlists_Initialize();

  std::vector<Types::Node_Id> nodes(Nodes);
  // The plain form: a header of four words a node (kind word, two header
  // slots, slot base) and the slots.
  std::vector<uint32_t> headers, slots(1, 0);
  for (int i = 0; i < Nodes; ++i) {
    Types::Node_Id n = Atree::Create_Node(Sinfo::Nodes::N_IDENTIFIER, i);
    Sinfo::Nodes::Set_Chars(n, i);
    Sinfo::Nodes::Set_Etype(n, i + 1);
    nodes[i] = n;
    uint32_t base = static_cast<uint32_t>(slots.size()) - 3;
    headers.insert(headers.end(), {Sinfo::Nodes::N_IDENTIFIER, 0, 0, base});
    for (int s = 3; s < Atree::Kind_Slot_Count(Sinfo::Nodes::N_IDENTIFIER); ++s) slots.push_back(0);
    slots[base + 6] = static_cast<uint32_t>(i);
    slots[base + 5] = static_cast<uint32_t>(i + 1);
  }
  std::vector<uint32_t> ids(Nodes);
  for (int i = 0; i < Nodes; ++i) ids[i] = static_cast<uint32_t>(i);

  // Each figure is the best of its rounds, so that a round slowed down by
  // other work on the machine does not count; the four loops take turns.
  double checked = 1e9, plain_checked = 1e9, unchecked = 1e9, plain_unchecked = 1e9;
  auto keep_best = [](double& best, double t) { best = t < best ? t : best; };
  constexpr int Rounds = 11;
  for (int round = 0; round < Rounds; ++round) {
    keep_best(checked, Seconds([&] {
                int64_t sum = 0;
                for (int p = 0; p < Passes; ++p)
                  for (Types::Node_Id n : nodes) sum += Sinfo::Nodes::Chars(n);
                Sink = sum;
              }));
    // The same words: the node's kind word, its slot base and the slot.
    keep_best(plain_checked, Seconds([&] {
                int64_t sum = 0;
                for (int p = 0; p < Passes; ++p)
                  for (uint32_t n : ids) {
                    const uint32_t* h = &headers[n * 4];
                    sum += static_cast<int32_t>(slots[h[3] + 6]) + (h[0] & 0);
                    sum += (h[0] >> 31);
                  }
                Sink = sum;
              }));
    keep_best(unchecked, Seconds([&] {
                int64_t sum = 0;
                for (int p = 0; p < Passes; ++p)
                  for (Types::Node_Id n : nodes) sum += Sinfo::Nodes::Etype(n);
                Sink = sum;
              }));
    keep_best(plain_unchecked, Seconds([&] {
                int64_t sum = 0;
                for (int p = 0; p < Passes; ++p)
                  for (uint32_t n : ids) sum += static_cast<int32_t>(slots[headers[n * 4 + 3] + 5]);
                Sink = sum;
              }));
  }
  const double calls = double{Nodes} * Passes;
  std::printf(
      "tree: %.0f checked getter calls %.2f ms, plain vectors %.2f ms: ratio %.2f (goal: at most "
      "2.00)\n",
      calls, checked * 1e3, plain_checked * 1e3, checked / plain_checked);
  std::printf(
      "tree: %.0f unchecked getter calls %.2f ms, plain vectors %.2f ms: ratio %.2f (goal: at most "
      "2.00)\n",
      calls, unchecked * 1e3, plain_unchecked * 1e3, unchecked / plain_unchecked);
  return 0;
}
