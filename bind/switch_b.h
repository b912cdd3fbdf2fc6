// The binder's command line: one argument at a time into the option
// variables of Bind_Opt and Opt, the search paths and the main files, and
// the usage text.  Every failure ends the binder through Osint::Fail_Tool
// (program name, ": ", message on standard error, status 4), so a failing
// switch is the last one seen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Switch_B {

// Clears the usage-printed flag; called once at start-up.
void Initialize();

// One argument: the name after "-o", a main library file (".ali" appended
// unless it ends with it), a switch of several letters, or a switch of the
// single-letter family (handed to Decode_Binder_Switch).
void Scan_Binder_Argument(std::string_view argument);

// One switch of the single-letter family; S begins with '-'.
void Decode_Binder_Switch(std::string_view s);

// After "-d" or "-D" at position PTR (0-based) of S: a positive number,
// optionally followed by 'k' (times 1024) or 'm' (times 1048576); PTR is
// left after what was read.  The size in bytes must fit 32 bits.
int32_t Scan_Stack_Size(std::string_view s, int32_t& ptr, char letter);

// After "-A" or "-O" at position PTR: "=<file>" gives the file, nothing
// gives an empty name (the list goes to standard output); anything else is
// an invalid switch.
std::string Scan_List_File_Name(std::string_view s, int32_t ptr);

// The usage text on the current output, at most once a run.
void Show_Binder_Usage();

}  // namespace Switch_B
