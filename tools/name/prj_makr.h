// The naming tool's directory scan: the regular files of one source
// directory are classified by the current section's excluded, naming and
// foreign globs; a file that a naming glob matches is compiled in the
// compiler's unit-listing mode, and the units listed are recorded in
// Vornname::Sources.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/name/vornname.h"

namespace Prj_Makr {

// Directories already scanned in the current section, as written.
extern std::vector<std::string> Processed_Directories;
// The compiler's full path: located on the first file that needs it.
extern std::string Compiler_Program;

void Initialize();

// Compiles the section's globs (naming, excluded, foreign) and empties the
// record of directories scanned; End_Section releases the globs.
void Start_Section(const Vornname::Naming_Section& section);
void End_Section();

// Scans one directory of the current section (once per section).
void Scan_Naming_Directory(const std::string& dir);

// --- The listing, as this tool reads it.

// One line of the listing (at most 1,000 characters): whether it is a unit
// line, and then the unit name (the text between "Unit " and the blank
// before the first ')') and whether the unit is a spec.
bool Read_Unit_Line(std::string_view line, std::string& unit, bool& is_spec);

// Whether a unit name can stand as the unit of a naming pragma: letters,
// digits, '_', '.', characters of code 96 and above, and the brackets
// notation of wide characters; nothing that could end the name early.
bool Is_Pragma_Unit_Name(std::string_view unit);

// Whether a file name holds a character below 32 or DEL.
bool Has_Control_Character(std::string_view name);

struct Listed_Unit {
  std::string Unit;
  bool Is_Spec;
  bool Acceptable;  // Is_Pragma_Unit_Name
};
// The unit lines of a whole listing, in order: lines end at line feeds, and
// a line longer than 1,000 characters is read as pieces of 1,000.
std::vector<Listed_Unit> Units_Of_Listing(std::string_view listing);

}  // namespace Prj_Makr
