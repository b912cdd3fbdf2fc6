/*
 * Checks the category, upper-case and normalisation lookups against known characters, including
 * codes at range edges and codes that have no mapping.
 */
#include "core/unicode.h"

#include <gtest/gtest.h>

namespace {

using namespace Unicode;

TEST(UnicodeTest, GeneralCategories) {
  struct Case {
    uint32_t Code;
    General_Category Category;
  };
  // 0x0378 is an unassigned code within the Greek block, 0x10FFFF is the last code of Unicode and
  // 0x110000 the first beyond it; all three answer Cn.
  for (Case c : {Case{'A', Lu},      Case{'a', Ll},      Case{'0', Nd},        Case{'_', Pc},
                 Case{' ', Zs},      Case{0x0A, Cc},     Case{0xAD, Cf},       Case{0x01C5, Lt},
                 Case{0x02B0, Lm},   Case{0x05D0, Lo},   Case{0x2160, Nl},     Case{0x0300, Mn},
                 Case{0x0903, Mc},   Case{0x3000, Zs},   Case{0x2028, Zl},     Case{0x2029, Zp},
                 Case{0x200B, Cf},   Case{0x4E00, Lo},   Case{0x9FFF, Lo},     Case{0xAC00, Lo},
                 Case{0xD800, Cs},   Case{0xE000, Co},   Case{0x0378, Cn},     Case{0x1F600, So},
                 Case{0x10FFFF, Cn}, Case{0x110000, Cn}, Case{0x7FFF'FFFF, Cn}}) {
    EXPECT_EQ(Category_Of(c.Code), c.Category) << std::hex << c.Code;
  }
  EXPECT_TRUE(Is_Letter(0x2160));
  EXPECT_FALSE(Is_Letter(0x0300));
  EXPECT_STREQ(Category_Name(Lu), "Lu");
}

TEST(UnicodeTest, UpperCaseMapping) {
  struct Case {
    uint32_t Code;
    uint32_t Upper;
  };
  // 0xFF maps upwards to 0x178. 0xDF stays, as its full upper case is two letters and the simple
  // mapping gives one code. 0x100 and 0x101 try a pair in which the cases alternate.
  for (Case c : {Case{'a', 'A'}, Case{'A', 'A'}, Case{0xE9, 0xC9}, Case{0xFF, 0x178},
                 Case{0xDF, 0xDF}, Case{0x101, 0x100}, Case{0x100, 0x100}, Case{0x3B1, 0x391},
                 Case{0x3C2, 0x3A3}, Case{0x430, 0x410}, Case{0x1F600, 0x1F600},
                 Case{0x10428, 0x10400}, Case{0x2170, 0x2160}, Case{0x4E00, 0x4E00}}) {
    EXPECT_EQ(Upper_Case_Of(c.Code), c.Upper) << std::hex << c.Code;
  }
}

TEST(UnicodeTest, NormalisationFormKCSet) {
  // 0xA0 must be found while its neighbours 0x9F and 0xA1, in the loop below, must not, which
  // tests both ends of a range.
  for (uint32_t c : {0xA0u, 0xA8u, 0xAAu, 0xAFu, 0xB2u, 0xB3u, 0xFB01u, 0x2160u, 0xFF21u})
    EXPECT_TRUE(Changed_By_NFKC(c)) << std::hex << c;
  for (uint32_t c : {0x41u, 0x9Fu, 0xA1u, 0xA9u, 0xB0u, 0xB1u, 0xE9u, 0x4E00u, 0x10FFFFu})
    EXPECT_FALSE(Changed_By_NFKC(c)) << std::hex << c;
}

}  // namespace
