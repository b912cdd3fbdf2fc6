#include "core/word_compare.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every length up to past three vectors, with one character changed at each
// place in turn: only the unchanged text is the same, wherever the change.
TEST(WordCompareTest, SameTextSeesADifferenceAtEveryPlaceOfEveryLength) {
  for (size_t n = 0; n <= 100; ++n) {
    // Texts at odd places within their storage, so that loads are unaligned.
    std::string a = "#" + std::string(n, 'x');
    std::string b = "##" + a.substr(1);
    ASSERT_TRUE(Word_Compare::Same_Text(a.data() + 1, b.data() + 2, n)) << n;
    for (size_t at = 0; at < n; ++at) {
      std::string c = b;
      c[2 + at] = 'y';
      ASSERT_FALSE(Word_Compare::Same_Text(a.data() + 1, c.data() + 2, n)) << n << " " << at;
    }
  }
}

}  // namespace
