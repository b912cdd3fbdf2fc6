// TEMPORARY SEAM: stands in for Version_Info until it is merged.
#include "tools/krunch/vornkr_links.h"

#include "core/krunch.h"
#include "core/osint.h"

namespace Vornkr::Links {

void Initialize_Core_Units() {}

std::string Version_String() { return "14.2.0"; }

std::string_view Free_Software_Notice() {
  return "This is free software; see the source for copying conditions.\n"
         "There is NO warranty; not even for MERCHANTABILITY or FITNESS FOR A PARTICULAR "
         "PURPOSE.";
}

void Terminate_Success() { Osint::Terminate_With_Code(Osint::E_Success); }

// The extern declaration in the header gives this const external linkage; without it the constant
// would be local to this file.
const bool Crunch_Name_Merged = true;

// Passes false as Vornkr() does, so both crunch by the same rules.
int32_t Crunch_Name(std::string& name, int32_t limit) {
  return Krunch::Crunch_Name(name, limit, false);
}

}  // namespace Vornkr::Links
