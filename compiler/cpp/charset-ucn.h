// Universal character names and identifier characters: reading one "\u",
// "\U", "\u{...}" or "\N{...}" escape, which code points identifiers may
// hold under which language, how far an identifier is from being
// normalised, UTF-8 characters inside identifiers, the lookup of Unicode
// character names (exact and loose), and interning an identifier spelled
// with escapes under its UTF-8 form.
#pragma once

#include <cstddef>
#include <cstdint>

#include "compiler/cpp/line-map.h"

struct preproc_reader;

namespace symtab {
struct ident_node;
}

namespace charset {

// How normalised the identifier being lexed is so far.
struct normalization_state {
  uint32_t previous = 0;       // the previous code point of combining class 0
  uint8_t previous_class = 0;  // the combining class of the previous character
  int32_t level = 0;           // one of the normalization levels below
};

// Normalization levels, from best to worst.
enum normalization_level : int32_t {
  normalized_kc = 0,          // in NFKC
  normalized_c = 1,           // in NFC only
  normalized_identifier = 2,  // acceptable only in identifier normal form
  normalized_none = 3,
};

// Where the characters of a literal lie: the location of the next
// character and the step of one column.
struct literal_location_walker {
  line_map::location_t current;
  line_map::location_t step;
};

// The walker's current location; advances it by one column while the
// locations carry columns.
line_map::location_t next_literal_location(literal_location_walker* walker);

// Moves RANGE's finish to WALKER's next location; a walker without a range
// is a failed check.
void extend_char_range(line_map::source_span* range, literal_location_walker* walker);

// Identifier positions handed to _cpp_valid_ucn and
// read_utf8_identifier_char.
enum identifier_position : int {
  in_literal = 0,
  identifier_start = 1,
  identifier_later = 2,
};

// Reads the escape whose letter ('u', 'U' or 'N') precedes *POSITION,
// reporting through READER.  True when an escape was consumed (CODE_POINT
// may be a placeholder after an error); false, in identifiers only, when
// the text is not to be taken as an escape (CODE_POINT is then 0 and
// *POSITION unchanged).  RANGE and WALKER, when given, follow the digits.
bool _cpp_valid_ucn(preproc_reader* reader, const unsigned char** position,
                    const unsigned char* limit, int identifier_position, normalization_state* state,
                    uint32_t* code_point, line_map::source_span* range,
                    literal_location_walker* walker);

// 0 when C may not appear in an identifier, 1 when it may appear anywhere,
// 2 when it may appear but not first; updates STATE.
int identifier_char_validity(preproc_reader* reader, uint32_t c, normalization_state* state);

// 3 when C may start and continue an identifier, 2 when it may only
// continue one, 0 otherwise.
int codepoint_xid_property(uint32_t c);

// Decodes one UTF-8 character at *POSITION; in identifiers also checks
// that it may appear there.  False (CODE_POINT 0) at the end, for an
// invalid sequence, and in C for a character that ends the identifier.
bool read_utf8_identifier_char(preproc_reader* reader, const unsigned char** position,
                               const unsigned char* limit, int identifier_position,
                               normalization_state* state, uint32_t* code_point);

// The longest Unicode character name.
inline constexpr size_t max_unicode_name_length = 88;

// What a loose lookup assembles: the canonical name of its match.
struct loose_match_state {
  char canonical_name[max_unicode_name_length + 1];
  size_t length;
};

// The code point of the Unicode character name NAME (LENGTH bytes), or -1.
// With LOOSE, names are compared after folding (case, blanks, '_' and
// medial hyphens ignored) and the canonical name of the match is assembled
// into LOOSE.
int32_t lookup_unicode_name(const char* name, size_t length, loose_match_state* loose);

// The loose lookup of NAME with the U+1180 / U+116C rule: the code point or
// -1, and the canonical name (NUL-terminated) in CANONICAL.
int32_t _cpp_uname2c_uax44_lm2(const char* name, size_t length,
                               char (&canonical)[max_unicode_name_length + 1]);

// The node of SPELLING (LENGTH bytes) with every escape replaced by the
// UTF-8 form of its character.
symtab::ident_node* intern_ucn_identifier(preproc_reader* reader, const unsigned char* spelling,
                                          uint32_t length);

// The Unicode version of the identifier and name tables.
const char* ucn_tables_version();

}  // namespace charset
