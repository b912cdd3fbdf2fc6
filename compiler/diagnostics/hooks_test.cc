/*
 * Calls the default hooks through the target_hooks record, so the tests cover both the functions
 * and the fields they are stored in.
 */
#include "compiler/diagnostics/hooks.h"

#include <gtest/gtest.h>

namespace hooks {
namespace {

TEST(DefaultOptionHandler, ClearsTheBitsOfItsOptions) {
  const struct {
    int64_t option;
    uint32_t flags;
    // Each case starts from all flag bits set and the value 7, so a field that should stay
    // untouched shows any stray write. Option 1 takes the default branch.
    int64_t value;
  } cases[] = {{1998, 0xfffff7ff, 7},
               {1999, 0xfffff7ff, 7},
               {2000, 0xfffffbff, 7},
               {2039, 0xffffffff, 0},
               {1, 0xffffffff, 7}};
  for (const auto& c : cases) {
    option_record options{0xffffffff, 7};
    decoded_option decoded{c.option};
    EXPECT_TRUE(target_hooks.handle_option(&options, nullptr, &decoded));
    EXPECT_EQ(options.flags, c.flags) << c.option;
    EXPECT_EQ(options.value, c.value) << c.option;
  }
}

TEST(TargetHookRecord, Defaults) {
  EXPECT_EQ(target_hooks.option_defaults[0], 0);
  EXPECT_EQ(target_hooks.small_constants & 0xff, 5u);
  // Shifting by 24 bits brings the fourth byte down to the low end.
  EXPECT_EQ((target_hooks.small_constants >> 24) & 0xff, 10u);
  EXPECT_EQ(target_hooks.returns_2(), 2);
  EXPECT_EQ(target_hooks.returns_0() + target_hooks.returns_0_too(), 0);
  EXPECT_EQ(target_hooks.returns_third(1, 2, 3), 3);
  target_hooks.init();
}

}  // namespace
}  // namespace hooks
