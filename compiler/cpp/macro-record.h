// The record a #define leaves on an identifier, and its flag bits: what
// units that only read a definition (is it function-like, where was it
// made) need, without the calls that make, compare and free one (macro.h).
#pragma once

#include <cstdint>

#include "compiler/cpp/line-map.h"
#include "compiler/cpp/symtab.h"
#include "compiler/cpp/token.h"

namespace symtab {

// Bits of macro_definition::flags.
enum : uint8_t {
  MACRO_KIND_MASK = 0x03,  // 0 ISO macro, 1 assertion, 2 traditional macro
  MACRO_FUNCTION_LIKE = 0x04,
  MACRO_VARIADIC = 0x08,
  MACRO_IN_SYSTEM_HEADER = 0x10,
  MACRO_USED = 0x20,
  MACRO_EXTRA_PASTE = 0x40,
  MACRO_IMPORTED = 0x80,
};

struct macro_definition {
  ident_node** parameters;  // parameter_count spelling nodes
  line_map::location_t definition_location;
  uint32_t token_count;  // with a text replacement, its length
  uint16_t parameter_count;
  uint8_t lazy_index;  // 0 complete, else the client's index plus 1
  uint8_t flags;
  const unsigned char* replacement_text;  // NUL-terminated, no leading blank
  // The replacement tokens (token_count of them) of a lexed definition;
  // null for a text replacement.
  preproc_token* tokens;
  // Without parameters: the token locations of the macro map of its first
  // expansion that tracks locations (line_map::no_token_locations before
  // it), shared by the macro maps of the expansions after it.
  uint32_t expansion_locations;
  // A padding for each replacement token, standing for its white space
  // before each expansion that the token starts (made at the first).
  preproc_token* paddings;
};

}  // namespace symtab
