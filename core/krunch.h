// File-name crunching: shortens the file-name form of a unit name (lower
// case, '-' between parent and child, no extension) to a maximum length,
// with fixed rules for the predefined units ("ada-", "system-",
// "interfaces-" and "vorn-" become one letter and a hyphen, and their names
// end with 8 characters whatever maximum is given).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Krunch {

// Crunches Buffer (1 .. Length) in place and sets Length to the new length.
// Buffer_First is the index of Buffer[0]; any value other than 1 fails an
// internal check.  With No_Predefined set the predefined-unit rules are not
// applied.  Runs in time linear in Length.
void Crunch_Name(char* Buffer, int32_t Buffer_First, int32_t& Length, int32_t Maximum_Length,
                 bool No_Predefined);

// The same on a string (resized to the result); returns the new length.
int32_t Crunch_Name(std::string& Name, int32_t Maximum_Length, bool No_Predefined = false);

// A file name: the part before its last '.' (when there is one after the
// first character) is crunched and the extension put back; otherwise the
// whole text is crunched.
std::string Crunch_File_Name(std::string_view File_Name, int32_t Maximum_Length,
                             bool No_Predefined = false);

}  // namespace Krunch
