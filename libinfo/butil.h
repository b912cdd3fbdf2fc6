// The binder's name utilities: tests of the unit name in the shared name
// buffer, unit names written with their kind, the plain order of unit names,
// and the scan of the forced elaboration-order file ("-f").
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/types.h"

namespace Butil {

using Types::Unit_Name_Id;

// The file named by the binder's "-f" switch, as given; null when none.
// The binder owns the text it points at.
extern const char* Forced_Order_File_Name;

void Initialize();

// On the unit name (with its suffix) held in Shared_Name_Buffer: a unit of
// the language's predefined library, of the old renamings, or of the tool
// set's own library.  Names_Internal_Unit gives the same answer.
bool Names_Predefined_Unit();
bool Names_Internal_Unit();

// Writes the name without its suffix, then " (spec)" for "%s" and " (body)"
// otherwise.  Afterwards the length of Shared_Name_Buffer is the number of
// characters written.
void Put_Unit_Name(Unit_Name_Id name);

// The stored texts compared as unsigned bytes, suffix included; a proper
// prefix comes first.
bool Unit_Name_Less(Unit_Name_Id left, Unit_Name_Id right);

// The whole text of the forced-order file; nothing when no file was named
// or it cannot be opened, is empty, or cannot be read completely.
std::optional<std::string> Load_Forced_Order_Text();

// A scan over the forced-order text: one unit name a line, "--" comments,
// blank lines skipped, " (spec)" and " (body)" giving the suffix.
struct Forced_Order_Cursor {
  std::string Text;      // empty when there is no text
  int32_t Position = 1;  // of the next character to look at, from 1
  int32_t Line = 1;
  int32_t Unit_Line = 0;
  Unit_Name_Id Unit = Types::No_Name;
};

struct Forced_Order_Unit {
  Unit_Name_Id Unit;
  int32_t Line;
};

// Moves the cursor to the next unit name; Unit is No_Name after the last.
void Next_Forced_Order_Name(Forced_Order_Cursor& cursor);
// A cursor on the text of Load_Forced_Order_Text, on its first unit.
Forced_Order_Cursor Start_Forced_Order_Scan();
// A cursor on a given text, on its first unit.
Forced_Order_Cursor Start_Forced_Order_Scan_Of(std::string text);
bool Has_Forced_Order_Unit(const Forced_Order_Cursor& cursor);
// The current unit and its line, then on to the next; "VORN.ITERATOR_EXHAUSTED"
// on a cursor without a unit.
Forced_Order_Unit Take_Forced_Order_Unit(Forced_Order_Cursor& cursor);

inline constexpr Types::Exception_Id Iterator_Exhausted{Types::Exception_Kind::Iterator_Exhausted,
                                                        "VORN.ITERATOR_EXHAUSTED"};

}  // namespace Butil
