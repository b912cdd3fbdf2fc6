// Scanner of the naming pragmas of a configuration-pragma file ("vorn.adc"):
// pragma Source_File_Name and pragma Source_File_Name_Project.  It knows just
// enough of the language for that (blanks, comments, string literals, the
// word pragma, the arguments of these two pragmas, and the end of any other
// pragma), hands each naming pragma to a procedure of the caller and keeps
// nothing itself.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/types.h"

namespace Sfn_Scan {

// Raised on the first syntax error, with the message
// "vorn.adc:<line>:<column>: <text>" (at most 80 characters).
inline constexpr Types::Exception_Id Syntax_Error_In_Vorn_Adc{
    Types::Exception_Kind::Syntax_Error_In_Vorn_Adc, "SFN_SCAN.SYNTAX_ERROR_IN_VORN_ADC"};

// Kind is 's' (spec) or 'b' (body); Unit is the unit name as written (letter
// case kept); File the file name; Index 0 when absent, else 1 to 999.
using Explicit_Name_Handler = void (*)(char Kind, std::string_view Unit, std::string_view File,
                                       int32_t Index);
// Pattern holds exactly one '*'; Kind is 's', 'b' or 'u' (subunit); Dot the
// dot replacement ("." when not given); Casing 'l', 'u' or 'm'.
using Pattern_Handler = void (*)(std::string_view Pattern, char Kind, std::string_view Dot,
                                 char Casing);

void Initialize();

// Scans the whole text (a final 16#1A# character counts as the end).
// Returns at the end of the text; raises Syntax_Error_In_Vorn_Adc on the
// first error.  Any exception that leaves the scan (a handler's included)
// first sets Error_Offset.
void Scan_Naming_Pragmas(std::string_view Text, Explicit_Name_Handler On_Explicit_Name,
                         Pattern_Handler On_Pattern);

// After a failed scan: the 1-based position in the text where it stopped.
int32_t Error_Offset();

}  // namespace Sfn_Scan
