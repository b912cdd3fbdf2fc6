/*
 * Joins the configured prefix, target and version suffix into the run-time library directories and
 * has Osint relocate them on each call.
 */
#include "core/default_paths.h"

#include "core/config.h"
#include "core/osint.h"

namespace Default_Paths {

namespace {
// Adjacent literals join at compile time with no separator before "lib", so the prefix must bring
// its own trailing slash.
constexpr const char Run_Time_Dir[] =
    VORN_PREFIX "lib/zql/" VORN_TARGET "/" VORN_VERSION_SUFFIX "/";
}

std::string Default_Include_Dir() {
  return Osint::Relocate_Configured_Path(VORN_PREFIX, std::string(Run_Time_Dir) + "adainclude/");
}
std::string Default_Object_Dir() {
  return Osint::Relocate_Configured_Path(VORN_PREFIX, std::string(Run_Time_Dir) + "adalib/");
}
std::string Default_Search_Dir_Prefix() {
  return Osint::Relocate_Configured_Path(VORN_PREFIX, Run_Time_Dir);
}
std::string Target_Name_Text() { return VORN_TARGET "/"; }

}  // namespace Default_Paths
