// What the switch services take from other units of the core: the fatal
// routine and the program name of the OS interface, the rights holder of
// the version texts and the letters of the wide-character encodings.
#pragma once

#include <string>
#include <string_view>

namespace Switch::Links {

inline constexpr std::string_view Rights_Lead_In = "Copyright (C) ";
inline constexpr std::string_view Release_Year = "2024";

[[noreturn]] void Fail_Tool(std::string_view message);
// The tool's own name as Osint::Load_Program_Name leaves it in the shared
// name buffer.
std::string_view Load_Program_Name();
void Put_Program_Name();
std::string_view Rights_Holder_Text();
// The encoding letters in the order of the encoding methods (1 .. 6).
std::string_view Encoding_Letters();

}  // namespace Switch::Links
