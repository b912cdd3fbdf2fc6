// The naming tool's pragmas file: the path is prepared before the scan (the
// tool moves into the file's directory, so that relative source directories
// are taken from there), and after it one "pragma Source_File_Name" for
// each unit found replaces the file's earlier contents.
#pragma once

#include <string>
#include <string_view>

#include "tools/name/vornname.h"

namespace Naming_Pragmas {

// The output path (Pragmas_File_Path, lower-cased where file names are not
// case-sensitive) and the current directory changed to its directory part.
void Prepare_Output_Path();

// Writes every unit of Vornname::Sources into a new file beside the old one
// and renames it over it; the old file stays on any failure.
void Write_Pragmas_File();

// Text as an Ada string literal: in double quotes, each '"' doubled.
std::string Ada_String_Literal(std::string_view text);

// The three lines of one found unit (nothing for a foreign source).
std::string Pragma_Of(const Vornname::Found_Source& source);

}  // namespace Naming_Pragmas
