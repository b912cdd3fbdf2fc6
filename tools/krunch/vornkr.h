// vornkr: prints the file name that the naming rules give a unit (or file)
// name under a maximum length.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Vornkr {

inline constexpr std::string_view Usage_Line =
    "Usage: vornkr  filename[.extension]  [krunch-count]";
inline constexpr int32_t No_Limit = 2'147'483'647;
// The limit when the host has no maximum file-name length.
inline constexpr int32_t Default_Limit = 8;

// Reads a krunch count: blanks are skipped anywhere, digits make the value;
// no digit or a value of 0 gives No_Limit.  False for any other character
// and for a value above No_Limit (checked before each digit is added).
bool Read_Krunch_Count(std::string_view text, int32_t& limit);

// The host's maximum file-name length, -1 when it has none (as here).
int32_t Host_Maximum_File_Name_Length();

// The name part of a unit or file name, split at the last '.', lower-cased
// by the Latin-1 rule with its dots turned into '-'; and the extension
// (from that dot on, unchanged; empty when there is no dot).
struct Split_Name {
  std::string Name;
  std::string Extension;
};
Split_Name Split_And_Normalise(std::string_view argument);

// The program's units, initialised once in order, and its main procedure,
// which returns the process status.
void Initialize_Units();
int Vornkr();

}  // namespace Vornkr
