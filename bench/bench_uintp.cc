// Time per multiplication and division of large universal integers: values of
// 1_000 decimal digits and of 1_000 base-32_768 digits (about 4_515 decimal
// digits).  Schoolbook costs grow with the square of the length; the two
// sizes show how the time scales.
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "core/debug.h"
#include "core/opt.h"
#include "core/output.h"
#include "source/uintp.h"

namespace {

using namespace Uintp;

Uint Random_Value(std::mt19937& rng, int32_t digits) {
  std::vector<int32_t> d(digits);
  for (int32_t& x : d) x = static_cast<int32_t>(rng() % Base);
  d[0] = 1 + static_cast<int32_t>(rng() % (Base - 1));
  return Uint_From_Digits(d, false);
}

template <typename F>
double Nanoseconds_Per_Op(int ops, F f) {
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < ops; ++i) f();
  auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(end - start).count() / ops;
}

void Measure(const char* label, int32_t digits, int ops) {
  std::mt19937 rng(7);
  Uint a = Random_Value(rng, digits);
  Uint b = Random_Value(rng, digits);
  Uint half = Random_Value(rng, digits / 2);
  Uint product = Uint_Times(a, b);
  Uint_Mark mark = Mark_Uints();
  Uint sink = Uint_0;
  double mul = Nanoseconds_Per_Op(ops, [&] {
    sink = Uint_Times(a, b);
    Release_Uints(mark);
  });
  // The long division of a 2n-digit value by an n-digit one, and of an
  // n-digit value by an n/2-digit one.
  double div = Nanoseconds_Per_Op(ops, [&] {
    sink = Uint_Divided_By(product, a);
    Release_Uints(mark);
  });
  double div_half = Nanoseconds_Per_Op(ops, [&] {
    sink = Uint_Rem(a, half);
    Release_Uints(mark);
  });
  std::printf(
      "uintp %s (%d base-32768 digits): multiply %.1f us, divide 2n/n %.1f us, "
      "remainder n/(n/2) %.1f us per operation\n",
      label, digits, mul / 1000, div / 1000, div_half / 1000);
  (void)sink;
}

}  // namespace

int main() {
  Opt::Initialize();
  Debug::Initialize();
  Output::Initialize();
  Initialize();
  Reset_Uint_Tables();
  Measure("1000 decimal digits", 222, 2'000);  // 10**1000 < 32768**222
  Measure("1000 base-32768 digits", 1'000, 200);
  // Check that the division undoes the multiplication.
  std::mt19937 rng(9);
  Uint a = Random_Value(rng, 1'000), b = Random_Value(rng, 1'000);
  return Uint_Equal(Uint_Divided_By(Uint_Times(a, b), b), a) ? 0 : 1;
}
