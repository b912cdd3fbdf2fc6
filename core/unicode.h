// Unicode character properties that the scanners need for wide characters
// in identifiers: the general category, the simple upper-case mapping and
// the set of characters that normalisation form KC would replace.  The data
// are generated (core/unicode_data.inc, by scripts/gen_unicode_tables.py).
#pragma once

#include <cstdint>

namespace Unicode {

enum General_Category : uint8_t {
  Cc,
  Cf,
  Cn,
  Co,
  Cs,
  Ll,
  Lm,
  Lo,
  Lt,
  Lu,
  Mc,
  Me,
  Mn,
  Nd,
  Nl,
  No,
  Pc,
  Pd,
  Pe,
  Pf,
  Pi,
  Po,
  Ps,
  Sc,
  Sk,
  Sm,
  So,
  Zl,
  Zp,
  Zs,
};

// Codes beyond 16#10FFFF# are unassigned (Cn).
General_Category Category_Of(uint32_t code);

// Lu, Ll, Lt, Lm, Lo or Nl.
bool Is_Letter(uint32_t code);

// The simple upper-case mapping; the code itself when it has none.
uint32_t Upper_Case_Of(uint32_t code);

// The NFKC quick-check property is No: normalisation form KC replaces it.
bool Changed_By_NFKC(uint32_t code);

// The two-letter name of a category ("Lu").
const char* Category_Name(General_Category c);

}  // namespace Unicode
