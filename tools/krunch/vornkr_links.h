// What vornkr takes from the core units that are still being merged.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Vornkr::Links {

void Initialize_Core_Units();
std::string Version_String();
std::string_view Free_Software_Notice();
[[noreturn]] void Terminate_Success();
// Crunches the name (file-name form, no extension) in place to at most
// `limit` characters under the predefined-unit rules; returns the length.
int32_t Crunch_Name(std::string& name, int32_t limit);
// False while Crunch_Name stands in for the crunching unit (which leaves the
// name unchanged); the tests of crunched results wait for it.
extern const bool Crunch_Name_Merged;

}  // namespace Vornkr::Links
