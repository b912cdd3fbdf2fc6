// The binder's messages: errors, warnings and information messages posted
// from templates, counted, held to the message limit, and the final count
// summary.
//
// Insertion characters of a template: '{' a file name in double quotes,
// '$' a unit name with its kind in double quotes, '%' a name in double
// quotes, '#' a number; each of '{', '$' and '#' takes the first value of
// its kind the first time and the second value afterwards.  A template
// whose first character is '?' is a warning; a '?' anywhere gives the
// "warning: " prefix and writes nothing.
//
// Texts that come from outside (file names, unit names) must go through the
// insertion values, never into the template: inserted texts are written as
// they are, so their characters are never read as insertion codes.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/types.h"

namespace Binderr {

using Types::File_Name_Id;
using Types::Name_Id;
using Types::Unit_Name_Id;

// Insertion values, set by the caller before each message.
extern int32_t Binder_Insert_Nat_1;
extern int32_t Binder_Insert_Nat_2;
extern Unit_Name_Id Binder_Insert_Unit_1;
extern Unit_Name_Id Binder_Insert_Unit_2;
extern File_Name_Id Binder_Insert_File_1;
extern File_Name_Id Binder_Insert_File_2;
extern Name_Id Binder_Insert_Name;

// While set (around some of the binder's listings), information messages
// carry no "info:  " prefix.
extern bool Info_Prefix_Suppressed;

void Initialize();  // insertion values cleared, counts 0, prefix not suppressed

// Posts an error, or a warning when the text starts with '?'.
void Binder_Message(std::string_view text);
// The same with File (for example a file named on the command line) as the
// first file-name insertion: its characters are written as they are.
void Binder_Message(std::string_view text, std::string_view file);
// Posts an information message; it is not counted.
void Binder_Info_Message(std::string_view text);
// Under verbose messages: "No errors", "1 error" or "N errors", then
// ", 1 warning" or ", N warnings" when there are warnings.
void Binder_Summary();
// The writer common to both posters: prefix, expanded text, line end.
void Write_Binder_Message_Text(std::string_view text, bool info);

// The counts of posted errors and warnings: the message table's error and
// warning counters (Erroutc), which the binder reads and resets through
// these only.
int32_t Binder_Error_Count();
int32_t Binder_Warning_Count();
void Reset_Binder_Counts();

}  // namespace Binderr
