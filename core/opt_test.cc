/*
 * Checks the version-level predicates and the registering, switching and restoring of
 * configuration settings. The tests work on global state, so the fixture resets it before and
 * after each. The settings test is one sequence, where each step relies on what the one before
 * left.
 */
#include "core/opt.h"

#include <gtest/gtest.h>

#include "core/types.h"

namespace {

class OptTest : public ::testing::Test {
 protected:
  void SetUp() override { Opt::Initialize(); }
  void TearDown() override { Opt::Initialize(); }
};

TEST_F(OptTest, LanguageLevels) {
  struct Case {
    Opt::Language_Version Version;
    bool Core, All;
  };
  // Ada_2022 is the boundary: core extensions need a version strictly above it, so 4 gives false
  // and 5 gives true.
  for (Case c : {Case{Opt::Ada_2012, false, false}, Case{Opt::Ada_2022, false, false},
                 Case{Opt::Ada_With_Core_Extensions, true, false},
                 Case{Opt::Ada_With_All_Extensions, true, true}}) {
    Opt::Language_Version_In_Force = c.Version;
    EXPECT_EQ(Opt::Core_Extensions_Allowed(), c.Core) << c.Version;
    EXPECT_EQ(Opt::All_Extensions_Allowed(), c.All) << c.Version;
  }
}

TEST_F(OptTest, ConfigSwitches) {
  // Nothing registered yet: a user unit cannot be given settings.
  EXPECT_THROW(Opt::Set_Config_Switches(false), Types::Ada_Exception);

  // These values differ from the defaults and from the internal-unit settings, so each switch
  // below shows.
  Opt::Language_Version_In_Force = Opt::Ada_95;
  Opt::Uneval_Old = 'W';
  Opt::Default_Pool = 77;
  Opt::Register_Config_Switches();
  Opt::Config_Switch_Set saved = Opt::Save_Config_Switches();

  Opt::Set_Config_Switches(true);  // the tool set's own unit
  EXPECT_EQ(Opt::Language_Version_In_Force, Opt::Ada_With_All_Extensions);
  EXPECT_EQ(Opt::Uneval_Old, 'E');
  EXPECT_EQ(Opt::Default_Pool, Types::Empty);

  Opt::Set_Config_Switches(false);  // back to the registered settings
  EXPECT_EQ(Opt::Language_Version_In_Force, Opt::Ada_95);
  EXPECT_EQ(Opt::Uneval_Old, 'W');
  EXPECT_EQ(Opt::Default_Pool, 77);

  Opt::Fast_Math = true;
  Opt::Restore_Config_Switches(saved);
  EXPECT_FALSE(Opt::Fast_Math);
  EXPECT_TRUE(Opt::Save_Config_Switches() == saved);
}

}  // namespace
