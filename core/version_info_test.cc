/*
 * Compares the texts with their exact expected values after both Initialize calls, in one test.
 */
#include "core/version_info.h"

#include <gtest/gtest.h>

namespace {

TEST(VersionInfoTest, Texts) {
  Version_Info::Initialize();
  Host_Params::Initialize();
  EXPECT_EQ(Version_Info::Version_String(), "14.2.0");
  EXPECT_EQ(Version_Info::Free_Software_Notice(),
            "This is free software; see the source for copying conditions.\n"
            "There is NO warranty; not even for MERCHANTABILITY or FITNESS FOR A PARTICULAR "
            "PURPOSE.");
  // The holder's name is not fixed here, only that there is one to print.
  EXPECT_FALSE(Version_Info::Rights_Holder_Text().empty());
  EXPECT_EQ(Host_Params::Current_Dir_Prefix(), "./");
}

}  // namespace
