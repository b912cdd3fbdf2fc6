// Shared set-up of the binder's unit tests: the units started in order under
// the binder's name, a fresh temporary directory made current for the test,
// and small file helpers.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "bind/bind_env.h"
#include "bind/bind_files.h"
#include "bind/bind_opt.h"
#include "bind/bindgen.h"
#include "bind/vornbind.h"
#include "core/csets.h"
#include "tests/support/osint_fixture.h"
#include "tests/support/support.h"

namespace Bind_Test {

using Osint_Test::Exists;
using Osint_Test::Read_File;
using Osint_Test::Write_File;

class Binder_Fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    env.Set("VORN_FILE_NAME_CASE_SENSITIVE", std::nullopt);
    env.Set("PLMQ_ROOT", "/nonexistent-root");
    Osint_Test::Set_Command_Name("vornbind");
    Vornbind::Initialize_Units();  // the binder's units, in its order
    Csets::Build_Character_Tables();
    Bind_Files::Current_Main_File_Index = 0;
    temp.emplace("bind-test");
    dir = temp->Path();
    char here[4096];
    old_dir = ::getcwd(here, sizeof here) != nullptr ? here : "/";
    ASSERT_EQ(::chdir(dir.c_str()), 0);
  }
  void TearDown() override {
    Bind_Files::Close_Listing_File();
    Output::Clear_Output_Hook();
    if (::chdir(old_dir.c_str()) != 0) ADD_FAILURE() << "cannot return to " << old_dir;
    temp.reset();
  }
  Osint_Test::Env_Guard env;
  std::optional<Test_Support::Temp_Dir> temp;
  std::string dir;
  std::string old_dir;
};

}  // namespace Bind_Test
