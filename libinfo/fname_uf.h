// Unit file names: the source file that holds a unit, from (in this order) a
// loaded mapping file, explicit file names of Source_File_Name pragmas, and
// naming patterns, the two default patterns ("*.ads" and "*.adb", dots as
// '-', lower case) always last.  With only the defaults the spec of p.q is
// p-q.ads and its body p-q.adb.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/casing.h"
#include "core/types.h"

namespace Fname::UF {

using Types::File_Name_Id;
using Types::Name_Id;
using Types::Unit_Name_Id;

enum File_Part_Kind : uint8_t { Body_File = 0, Spec_File = 1, Unknown_File = 2 };

// Both tables at their initial sizes, no explicit names, then the defaults.
void Initialize();

// Raises "TYPES.UNRECOVERABLE_ERROR" for No_Name and Error_Name; the mapped
// file of the unit when a mapping knows it, else Unit_To_File_Name.
File_Name_Id Unit_File_Name_With_Mapping(Unit_Name_Id unit, bool subunit = false,
                                         bool may_fail = false);

// The explicit file name of the unit, else the first naming pattern whose
// file exists on the source path (such a find is added to the mappings),
// else the first pattern of the unit's kind.  Subunits use the subunit
// patterns, then the body patterns.  No_Name only when May_Fail is set and
// no pattern gives an existing file.
File_Name_Id Unit_To_File_Name(Unit_Name_Id unit, bool subunit = false, bool may_fail = false);

// On a name without suffix: the file of its body or its spec.
File_Name_Id Unit_Body_File_Name(Name_Id name);
File_Name_Id Unit_Spec_File_Name(Name_Id name);

// Which part a file holds: by its explicit entry, else by the extension
// ".ads" or ".adb"; Unknown_File in syntax-only mode or when a multi-unit
// index is given.
File_Part_Kind Part_Of_File_Name(File_Name_Id file);

// The index of the unit in the file of its explicit entry; 0 when none.
int32_t Explicit_Unit_Index(Unit_Name_Id unit);

// A later entry for the same unit replaces the earlier one.
void Add_Explicit_File_Name(Unit_Name_Id unit, File_Name_Id file, int32_t index);

// Pattern holds exactly one '*'; Kind is 's', 'b' or 'u'; Dot replaces each
// '.' of the unit name ("." for none).  Patterns are searched in the order
// they are added, before the defaults.
void Add_Naming_Pattern(std::string_view pattern, char kind, std::string_view dot,
                        Letter_Case::Letter_Casing casing);

// Back to the defaults only: no explicit names, no patterns of the user.
void Init_Naming_Schemes();

// Trims the explicit names to their use and forbids further ones.
void Lock_Naming_Tables();

}  // namespace Fname::UF
