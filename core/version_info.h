// The tool set's version text and the texts of the version banner, and the
// host's current-directory prefix.
#pragma once

#include <string>
#include <string_view>

namespace Version_Info {

// The version text "14.2.0" up to its first NUL, as a new string.
std::string Version_String();
// Who holds the rights, for the line that follows the banner.
std::string_view Rights_Holder_Text();
// The two-line notice (no final line end) that "--version" writes.
std::string_view Free_Software_Notice();

void Initialize();

}  // namespace Version_Info

namespace Host_Params {

// "." followed by the host's directory separator: "./" on this host.
std::string_view Current_Dir_Prefix();

void Initialize();

}  // namespace Host_Params
