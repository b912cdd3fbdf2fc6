// Amortised cost of appending to a growable table.
#include <chrono>
#include <cstdio>

#include "core/debug.h"
#include "core/opt.h"
#include "core/output.h"
#include "core/table.h"

namespace {
struct Rec {
  int32_t A, B, C, D;
};
constinit Tables::Table<Rec, 1, 100, 100> Records{"Bench.Records"};
}  // namespace

int main() {
  Opt::Initialize();
  Debug::Initialize();
  Output::Initialize();
  Records.Reset_Table();
  constexpr int N = 20'000'000;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < N; ++i) Records.Add_Item({i, i, i, i});
  auto end = std::chrono::steady_clock::now();
  double ns = std::chrono::duration<double, std::nano>(end - start).count() / N;
  std::printf("table append: %.2f ns per element (%d elements)\n", ns, N);
  // Indexes start at 1, so the last append, with i = N - 1, lands at index N. Reading it back
  // checks that the appends really happened and makes their result count towards the exit status.
  return Records[N].A == N - 1 ? 0 : 1;
}
