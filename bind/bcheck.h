// The binder's consistency checks over the closure read into the library
// tables and the source table: duplicate subunit names, library versions,
// time stamps and checksums of the sources, and configuration conflicts
// (policies, restrictions, interrupt states, dispatching).  Messages go
// through the binder's poster; under "-t" the consistency errors become
// warnings.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace Bcheck {

// A duplicated subunit name ends the binder with status 4.
void Check_Subunit_Names();
void Check_Library_Versions();
void Check_Source_Stamps();
void Check_Configuration();

// Posts TEXT, as a warning under "-t".
void Consistency_Message(std::string_view text);

// The number in a version text "VORN Lib v<major>[.<minor>]", each part one
// to nine digits; nothing when the text is not of that form.
struct Version_Number {
  int32_t Major;
  int32_t Minor;
};
std::optional<Version_Number> Library_Version_Number(std::string_view text);

}  // namespace Bcheck
