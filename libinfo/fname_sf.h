// The naming pragmas of the configuration-pragma file "vorn.adc": its
// explicit file names and naming patterns go into the unit file-name tables.
#pragma once

#include <cstdint>
#include <string_view>

namespace Fname::SF {

// Reads "vorn.adc" (looked for as a source file is) and records its naming
// pragmas.  No file: nothing, silently.  A syntax error passes on as
// "SFN_SCAN.SYNTAX_ERROR_IN_VORN_ADC"; what was recorded before it stays.
void Read_Naming_Pragmas();

// The scanner's handlers.  The unit name is entered in lower case with '%'
// and the kind letter; casing 'l' is lower case, 'u' upper case, any other
// letter mixed case.
void Record_Explicit_File_Name(char kind, std::string_view unit, std::string_view file,
                               int32_t index);
void Record_Naming_Pattern(std::string_view pattern, char kind, std::string_view dot, char casing);

}  // namespace Fname::SF
