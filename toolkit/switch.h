// Switch services shared by every tool of the set: tests on one switch,
// numbers inside switches, the rejection of a bad switch, the version banner
// and the build tool's usage texts (which the command driver prints too).
//
// A switch is a string_view; positions in it are 0-based, and Max is the
// position of the last character to look at (so a whole switch S has
// Max = S.size() - 1).  Every failure ends the tool through Osint::Fail_Tool
// (program name, ": ", message on standard error, status 4).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Switch {

// Failures.
[[noreturn]] void Reject_Switch(std::string_view switch_text);
[[noreturn]] void Reject_Switch_Character(char c);

// Tests on one switch; none of them changes anything.
bool Starts_Like_Switch(std::string_view s);
// Position of the last character, one less when the last character is a NUL;
// -1 for an empty switch.
int32_t Switch_End_Index(std::string_view s);
bool Is_Switch_For_Front_End(std::string_view s);
bool Is_Driver_Internal_Switch(std::string_view s);

// Numbers inside switches.  Ptr is the position at which the number is
// expected; Scan_* leave it at the first position after the number (possibly
// Max + 1) and return the value.  C is the switch letter of the messages.
bool Natural_Present(std::string_view s, int32_t max, int32_t ptr);
int32_t Scan_Natural(std::string_view s, int32_t max, int32_t& ptr, char c);
int32_t Scan_Positive(std::string_view s, int32_t max, int32_t& ptr, char c);

// The largest value a switch number may have.
inline constexpr int32_t Max_Switch_Value = 999'999;

// Banner and texts, written through the output writer to the current
// destination.
void Show_Version_Help_Lines();
// Two lines: "<Tool_Name> <Version>", then the rights notice
// "Copyright (C) <First_Year>-2024, <holder>".  The caller adds the
// free-software notice where it writes one.
void Show_Version(std::string_view tool_name, std::string_view first_year,
                  std::string_view version);
// The second line of Show_Version, without its line end.
void Put_Rights_Notice(std::string_view first_year);
// The last line of every tool's "--help" text:
// "Report bugs to " and Bug_Report_Address, with its line end.
inline constexpr std::string_view Bug_Report_Address = "bugs@vorn.example.org";
void Put_Bug_Report_Line();
// Answers "--version" and "--help" wherever they stand among ARGUMENTS (the
// version first): on standard output, the banner of TOOL_NAME with the
// notice from FIRST_YEAR and the free-software notice, or the text
// SHOW_USAGE writes followed by an empty line and the bug-report line;
// either ends the process with status 0.  Returns when neither is given.
void Answer_Version_And_Help(const std::vector<std::string>& arguments, std::string_view tool_name,
                             std::string_view first_year, void (*show_usage)());
// The same over the command line's arguments 1 to ARGC - 1.
void Answer_Version_And_Help(int argc, char** argv, std::string_view tool_name,
                             std::string_view first_year, void (*show_usage)());
void Put_Switch_Name(std::string_view name, std::string_view prefix);
void Show_Compiler_Usage();
void Show_Build_Usage();

}  // namespace Switch
