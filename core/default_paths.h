// The configured directories of the Ada run-time library, relocated with
// the installation.  Callers pass them through Osint::Relocate_Run_Time_Path
// before use.
#pragma once

#include <string>

namespace Default_Paths {

std::string Default_Include_Dir();        // <prefix>lib/zql/<target>/14/adainclude/
std::string Default_Object_Dir();         // <prefix>lib/zql/<target>/14/adalib/
std::string Default_Search_Dir_Prefix();  // <prefix>lib/zql/<target>/14/
std::string Target_Name_Text();           // "<target>/"

}  // namespace Default_Paths
