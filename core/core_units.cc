/*
 * Brings up the core units one after another, each through its own Initialize. In builds with
 * VORN_TEST_HOOKS a fake file system described by an environment variable is put in place midway.
 */
#include "core/core_units.h"

#include <cstdlib>

#include "core/casing.h"
#include "core/csets.h"
#include "core/debug.h"
#include "core/err_vars.h"
#include "core/fake_file_system.h"
#include "core/fmap.h"
#include "core/namet.h"
#include "core/opt.h"
#include "core/os_services.h"
#include "core/osint.h"
#include "core/output.h"
#include "core/path_relocation.h"
#include "core/sfn_scan.h"
#include "core/snames.h"
#include "core/stylesw.h"
#include "core/targparm.h"
#include "core/types.h"
#include "core/version_info.h"
#include "core/warnsw.h"
#include "core/widechar.h"

namespace Core_Units {

namespace {

// A test build's program takes the failures that a test stages for it
// from its environment (core/fake_file_system.h).
void Take_Test_File_System() {
#ifdef VORN_TEST_HOOKS
  const char* text = std::getenv(File_Services::Fake_File_System::Environment_Variable);
  if (text == nullptr) return;
  auto* fake = new File_Services::Fake_File_System;
  // Once installed, the fake is left to File_Services and not deleted here; text it cannot read
  // leaves the file system as it was.
  if (fake->From_Environment(text))
    File_Services::Set_File_System(fake);
  else
    delete fake;
#endif
}

}  // namespace

void Initialize() {
  Types::Initialize();
  Host_Params::Initialize();
  Version_Info::Initialize();
  Opt::Initialize();
  Debug::Initialize();
  Output::Initialize();
  Sfn_Scan::Initialize();
  Namet::Initialize();
  Err_Vars::Initialize();
  Path_Relocation::Initialize();
  OS_Services::Initialize();
  // Comes before Osint and Fmap, so that file access from there on meets the staged failures.
  Take_Test_File_System();
  Osint::Initialize();
  Fmap::Initialize();
  Snames::Initialize();
  // Only zeroes the tables; Build_Character_Tables fills them later, from the options then in
  // force.
  Csets::Initialize();
  Wide_Chars::Initialize();
  Letter_Case::Initialize();
  Stylesw::Initialize();
  Warnsw::Initialize();
  Targparm::Initialize();
}

}  // namespace Core_Units
