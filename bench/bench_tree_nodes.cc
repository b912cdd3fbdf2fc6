// Creating 10^6 nodes and appending 10^6 nodes to lists, against the same
// loads and stores on plain vectors of 32-bit words in the same run.  Goal:
// at most 2x for each.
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

constexpr int N = 1'000'000;
// Writes to a volatile cannot be dropped, so the results stored here must really be computed.
volatile uint32_t Sink;

using Bench_Support::Seconds;

// Called at the start of each round and outside the timed lambdas, so that start-up stays out of
// the figures.
void Fresh_Tree() {
  Opt::Initialize();
  Debug::Initialize();
  Output::Initialize();
  Namet::Initialize();
  Tree_Units::Initialize();
  Atree::Atree_Initialize();
  Nlists::Nlists_Initialize();
}

// The plain form of the store: a header of four words a node, its slots,
// the original, next and previous entries, and list headers of three words.
struct Plain_Store {
  std::vector<uint32_t> Headers, Slots{0}, Orig, Next, Prev, Lists;
  // The base is biased so that a node's first slot is at base + 3. For the first node Slots has
  // one element, so base wraps to 2^32 - 2 and base + 3 wraps back to 1, the first free index.
  // Create writes the slot at base + 3 and Append the one at base + 4, so a node needs at least
  // two slots.
  uint32_t Create(uint32_t kind, uint32_t slots, int32_t location) {
    uint32_t n = static_cast<uint32_t>(Headers.size() / 4);
    uint32_t base = static_cast<uint32_t>(Slots.size()) - 1 - 2;
    Headers.push_back(kind);
    Headers.push_back(0);
    Headers.push_back(0);
    Headers.push_back(base);
    for (uint32_t i = 0; i < slots; ++i) Slots.push_back(0);
    Orig.push_back(n);
    Next.push_back(0);
    Prev.push_back(0);
    Slots[base + 3] = static_cast<uint32_t>(location);
    return n;
  }
  // Word l * 3 of the list header holds the first node and the next word the last, so appending
  // takes constant time without a walk. The old last node must be read before it is overwritten,
  // as both links need it.
  void Append(uint32_t n, uint32_t l) {
    uint32_t last = Lists[l * 3 + 1];
    if (last == 0)
      Lists[l * 3] = n;
    else
      Next[last] = n;
    Lists[l * 3 + 1] = n;
    Headers[n * 4] |= 1u << 20;
    Next[n] = 0;
    Prev[n] = last;
    Slots[Headers[n * 4 + 3] + 4] = l;
  }
};

}  // namespace

int main() {
  // Taking the count from the real tree makes the plain store allocate as many slots a node as the
  // tree's own table states.
  const uint32_t slots = Atree::Kind_Non_Header_Slot_Count(Sinfo::Nodes::N_NULL_STATEMENT);
  double tree_create = 0, plain_create = 0, tree_append = 0, plain_append = 0;
  constexpr int Rounds = 5;
  for (int round = 0; round < Rounds; ++round) {
    Fresh_Tree();
    std::vector<Types::Node_Id> nodes(N);
    tree_create += Seconds([&] {
      for (int i = 0; i < N; ++i) nodes[i] = Atree::Create_Node(Sinfo::Nodes::N_NULL_STATEMENT, i);
    });
    Types::List_Id l = Nlists::Create_Node_List();
    tree_append += Seconds([&] {
      for (int i = 0; i < N; ++i) Nlists::Append_To_List(nodes[i], l);
    });
    Sink = static_cast<uint32_t>(Nlists::List_Member_Count(l));

    Plain_Store plain;
    std::vector<uint32_t> pnodes(N);
    plain_create += Seconds([&] {
      for (int i = 0; i < N; ++i)
        pnodes[i] = plain.Create(Sinfo::Nodes::N_NULL_STATEMENT, slots, i);
    });
    // One list header of three zero words, for list 0, which must exist before Append indexes it.
    plain.Lists.assign(3, 0);
    plain_append += Seconds([&] {
      for (int i = 0; i < N; ++i) plain.Append(pnodes[i], 0);
    });
    Sink = plain.Lists[1];
  }
  // Times are summed over the rounds, so the milliseconds are divided by Rounds: 0.05 s in total
  // prints as 10 ms. In the ratio that divisor cancels out.
  std::printf(
      "tree: create %d nodes %.2f ms, plain vectors %.2f ms: ratio %.2f (goal: at most 2.00)\n", N,
      tree_create * 1e3 / Rounds, plain_create * 1e3 / Rounds, tree_create / plain_create);
  std::printf(
      "tree: append %d nodes to a list %.2f ms, plain vectors %.2f ms: ratio %.2f (goal: at most "
      "2.00)\n",
      N, tree_append * 1e3 / Rounds, plain_append * 1e3 / Rounds, tree_append / plain_append);
  return 0;
}
