/*
 * Writes the progress lines of the ordering phases, and right-aligned numbers, to the current
 * output. The phase's value is the index into Texts, so a new enumerator needs its row at the same
 * place in the table. The flag is looked up at each call, so it can be switched between phases.
 */
#include "bind/order/bindo_phases.h"

#include <string>
#include <string_view>

#include "core/debug.h"
#include "core/output.h"

namespace Bindo {

namespace {

struct Phase_Texts {
  std::string_view Start;
  std::string_view End;
};

// In the order of Elaboration_Phase_Kind.
constexpr Phase_Texts Texts[] = {
    {"discovering components...", "components discovered."},
    {"diagnosing cycle...", "cycle diagnosed."},
    {"discovering cycles...", "cycles discovered."},
    {"validating cycles...", "cycles validated."},
    {"validating elaboration order...", "elaboration order validated."},
    {"constructing invocation graph...", "invocation graph constructed."},
    {"validating invocation graph...", "invocation graph validated."},
    {"augmenting library graph...", "library graph augmented."},
    {"constructing library graph...", "library graph constructed."},
    {"elaborating library graph...", "library graph elaborated."},
    {"validating library graph...", "library graph validated."},
    {"collecting units...", "units collected."},
    {"elaborating units...", "units elaborated."},
};

// The length of the longest text, "constructing invocation graph...". A longer one would be
// written whole and make its line longer.
constexpr size_t Phase_Text_Length = 32;

void Write_Padded(std::string_view text) {
  std::string line(text);
  if (line.size() < Phase_Text_Length) line.resize(Phase_Text_Length, ' ');
  Output::Put_String(line);
  Output::Put_Line_End_Keep_Blanks();
}

}  // namespace

void Phase_Start_Text(Elaboration_Phase_Kind phase) {
  if (Debug::Underscore_Flag('S')) Write_Padded(Texts[phase].Start);
}

void Phase_End_Text(Elaboration_Phase_Kind phase) {
  if (Debug::Underscore_Flag('S')) Write_Padded(Texts[phase].End);
}

// A minus sign takes up a place: -7 in a field of 4 gives two blanks and "-7".
void Put_Int_In_Field(int32_t value, int32_t width) {
  std::string digits = std::to_string(value);
  for (int32_t n = static_cast<int32_t>(digits.size()); n < width; ++n) Output::Put_Char(' ');
  Output::Put_String(digits);
}

}  // namespace Bindo
