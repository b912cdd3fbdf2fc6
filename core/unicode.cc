/*
 * Answers questions about character properties by binary search in sorted tables. Each table
 * lookup uses upper_bound to find the first run starting above the code, then steps back one, to
 * the run that could hold it. The runs must therefore be sorted by first code and must not
 * overlap.
 */
#include "core/unicode.h"

#include <algorithm>
#include <iterator>

namespace Unicode {

namespace {

// The codes First, First + Stride and so on up to Last map to themselves plus Offset; Stride must
// not be 0, as it is a divisor.
struct Upper_Case_Run {
  uint32_t First;
  uint32_t Last;
  uint8_t Stride;
  int32_t Offset;
};

struct Code_Range {
  uint32_t First;
  uint32_t Last;
};

#include "core/unicode_data.inc"

static_assert(std::size(Category_Run_Start) == std::size(Category_Run_Kind));

}  // namespace

General_Category Category_Of(uint32_t code) {
  if (code > 0x10FFFF) return Cn;
  // The last run start at or below the code.
  const uint32_t* p =
      std::upper_bound(std::begin(Category_Run_Start), std::end(Category_Run_Start), code);
  // The first run has to start at 0, or a smaller code would index before the array.
  return static_cast<General_Category>(Category_Run_Kind[p - std::begin(Category_Run_Start) - 1]);
}

bool Is_Letter(uint32_t code) {
  switch (Category_Of(code)) {
    case Lu:
    case Ll:
    case Lt:
    case Lm:
    case Lo:
    case Nl:
      return true;
    default:
      return false;
  }
}

uint32_t Upper_Case_Of(uint32_t code) {
  const Upper_Case_Run* p =
      std::upper_bound(std::begin(Upper_Case_Runs), std::end(Upper_Case_Runs), code,
                       [](uint32_t c, const Upper_Case_Run& r) { return c < r.First; });
  if (p == std::begin(Upper_Case_Runs)) return code;
  --p;
  // A code between strides has no mapping: with First 0x101 and Stride 2, 0x102 is returned
  // unchanged.
  if (code > p->Last || (code - p->First) % p->Stride != 0) return code;
  // Offset may be negative, so the sum is signed: 0xE9 with -32 gives 0xC9.
  return static_cast<uint32_t>(static_cast<int64_t>(code) + p->Offset);
}

bool Changed_By_NFKC(uint32_t code) {
  const Code_Range* p =
      std::upper_bound(std::begin(NFKC_No_Ranges), std::end(NFKC_No_Ranges), code,
                       [](uint32_t c, const Code_Range& r) { return c < r.First; });
  return p != std::begin(NFKC_No_Ranges) && code <= (p - 1)->Last;
}

const char* Category_Name(General_Category c) {
  static constexpr const char* Names[] = {
      "Cc", "Cf", "Cn", "Co", "Cs", "Ll", "Lm", "Lo", "Lt", "Lu", "Mc", "Me", "Mn", "Nd", "Nl",
      "No", "Pc", "Pd", "Pe", "Pf", "Pi", "Po", "Ps", "Sc", "Sk", "Sm", "So", "Zl", "Zp", "Zs"};
  // The category is the index, so Names must keep the order of the enumerators.
  return c < std::size(Names) ? Names[c] : "Cn";
}

}  // namespace Unicode
