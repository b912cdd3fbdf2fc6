#include "tools/clean/clean.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/support.h"

namespace {

TEST(Clean, DeletableWithoutForce) {
  // The write permission bits count for the super-user too, who passes
  // every access check: an installed library's read-only files stay.
  Test_Support::Temp_Dir dir;
  Test_Support::Write_File(dir / "plain.o", "x");
  Test_Support::Write_File(dir / "protected.ali", "x");
  ASSERT_EQ(::chmod((dir / "protected.ali").c_str(), 0444), 0);
  ASSERT_EQ(::symlink((dir / "protected.ali").c_str(), (dir / "link.ali").c_str()), 0);
  EXPECT_TRUE(Clean::Deletable_Without_Force((dir / "plain.o").c_str()));
  EXPECT_FALSE(Clean::Deletable_Without_Force((dir / "protected.ali").c_str()));
  EXPECT_TRUE(Clean::Deletable_Without_Force((dir / "link.ali").c_str()));
  EXPECT_FALSE(Clean::Deletable_Without_Force((dir / "missing.o").c_str()));
}

}  // namespace
