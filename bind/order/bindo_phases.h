// The phases of the graph-based elaboration order and the texts written at
// their start and end under the debug flag "-d_S".
#pragma once

#include <cstdint>

namespace Bindo {

enum Elaboration_Phase_Kind : uint8_t {
  Component_Discovery,
  Cycle_Diagnostics,
  Cycle_Discovery,
  Cycle_Validation,
  Elaboration_Order_Validation,
  Invocation_Graph_Construction,
  Invocation_Graph_Validation,
  Library_Graph_Augmentation_Phase,
  Library_Graph_Construction,
  Library_Graph_Elaboration,
  Library_Graph_Validation,
  Unit_Collection,
  Unit_Elaboration,
};

// Each writes one line of exactly 32 characters (the text padded with
// blanks, which are kept) on the current output, only under "-d_S".
void Phase_Start_Text(Elaboration_Phase_Kind phase);
void Phase_End_Text(Elaboration_Phase_Kind phase);

// Writes VALUE right-aligned in a field of WIDTH (a longer number whole).
void Put_Int_In_Field(int32_t value, int32_t width);

}  // namespace Bindo
