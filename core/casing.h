// Letter casing of identifiers: telling the casing of a text and rewriting a
// name in a given casing.  Reads the tables of Csets, which must be built.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/namet.h"

namespace Letter_Case {

enum Letter_Casing : uint8_t {
  All_Upper_Case = 0,
  All_Lower_Case = 1,
  Mixed_Case = 2,
  Unknown = 3,
};

void Initialize();  // no state of its own

// All_Lower_Case for an empty text; Unknown when no letter decides (every
// letter stands at the start of a word) or the letters disagree.
Letter_Casing Detect_Casing(std::string_view text);

// Rewrites the letters of the builder's text in Casing (Default when Casing
// is Unknown); wide-character sequences are stepped over unchanged.
void Set_Buffer_Casing(Namet::Name_Builder& buffer, Letter_Casing casing,
                       Letter_Casing default_casing = Mixed_Case);
void Set_Name_Casing(Letter_Casing casing, Letter_Casing default_casing = Mixed_Case);

}  // namespace Letter_Case
