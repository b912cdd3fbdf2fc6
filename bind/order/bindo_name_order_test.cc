// Independent units are elaborated in the order of their names: names that
// agree in their first characters, that differ only beyond the sixteenth,
// or where one is the start of another.
#include "bind/order/bindo_test_support.h"

namespace {

using Bindo_Test::Err;
using Bindo_Test::Order_Test;

class Name_Order : public Order_Test {};

TEST_F(Name_Order, IndependentUnitsByName) {
  struct Case {
    const char* Title;
    std::vector<std::string> Units;  // read in this order, each a spec alone
    const char* Expected;
  };
  const Case cases[] = {
      {"short names", {"b%s", "c%s", "a%s"}, "a%s b%s c%s"},
      {"a name the start of another",
       {"pkg_10%s", "pkg_1%s", "pkg_100%s"},
       "pkg_1%s pkg_10%s pkg_100%s"},
      {"differing beyond the sixteenth character",
       {"long_common_prefix_z%s", "long_common_prefix_a%s", "long_common_prefix_m%s"},
       "long_common_prefix_a%s long_common_prefix_m%s long_common_prefix_z%s"},
      {"differing at the sixteenth and the seventeenth",
       {"abcdefghijklmnopb%s", "abcdefghijklmnoq%s", "abcdefghijklmnopa%s"},
       "abcdefghijklmnopa%s abcdefghijklmnopb%s abcdefghijklmnoq%s"},
      {"names of sixteen characters and more",
       {"abcdefghijklmnop_q%s", "abcdefghijklmnop%s", "abcdefghijklmno%s"},
       "abcdefghijklmno%s abcdefghijklmnop%s abcdefghijklmnop_q%s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Title);
    TearDown();
    SetUp();
    int k = 0;
    for (const std::string& unit : c.Units) {
      const std::string file = "f" + std::to_string(++k);
      Read(file + ".ali", {{unit, file + ".ads", "", {}}});
    }
    EXPECT_EQ(Order_Names(), c.Expected);
    EXPECT_EQ(Err(), "");
  }
}

}  // namespace
