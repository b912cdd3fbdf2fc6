// Preprocessing numbers: what a number token is (integer or floating
// constant, radix, suffix, extensions used) as a 32-bit classification
// word, and the value of an integer constant in the two-word arithmetic of
// #if at the target's precision.  Also the operations on user-defined
// literal token kinds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "compiler/cpp/line-map.h"

struct preproc_reader;
struct preproc_token;

namespace numbers {

// Bits of a classification word; 0 is an invalid number (reported).
inline constexpr uint32_t NUM_CATEGORY = 0x000F;
inline constexpr uint32_t NUM_INVALID = 0x0000;
inline constexpr uint32_t NUM_INTEGER = 0x0001;
inline constexpr uint32_t NUM_FLOATING = 0x0002;

inline constexpr uint32_t NUM_WIDTH = 0x00F0;
inline constexpr uint32_t NUM_SMALL = 0x0010;
inline constexpr uint32_t NUM_MEDIUM = 0x0020;
inline constexpr uint32_t NUM_LARGE = 0x0040;

inline constexpr uint32_t NUM_MACHINE_WIDTH = 0xF0000;
inline constexpr uint32_t NUM_MD_W = 0x10000;
inline constexpr uint32_t NUM_MD_Q = 0x20000;

inline constexpr uint32_t NUM_RADIX = 0x0F00;
inline constexpr uint32_t NUM_DECIMAL = 0x0100;
inline constexpr uint32_t NUM_HEX = 0x0200;
inline constexpr uint32_t NUM_OCTAL = 0x0400;
inline constexpr uint32_t NUM_BINARY = 0x0800;

inline constexpr uint32_t NUM_UNSIGNED = 0x1000;
inline constexpr uint32_t NUM_IMAGINARY = 0x2000;
inline constexpr uint32_t NUM_DFLOAT = 0x4000;
inline constexpr uint32_t NUM_DEFAULTED = 0x8000;
inline constexpr uint32_t NUM_FRACT = 0x100000;
inline constexpr uint32_t NUM_ACCUM = 0x200000;
inline constexpr uint32_t NUM_FLOATN = 0x400000;
inline constexpr uint32_t NUM_FLOATNX = 0x800000;
inline constexpr uint32_t NUM_USERDEF = 0x1000000;
inline constexpr uint32_t NUM_SIZE = 0x2000000;
inline constexpr uint32_t NUM_BFLOAT16 = 0x4000000;
inline constexpr uint32_t NUM_BITINT = 0x8000000;

// N of an fN or fNx suffix.
inline constexpr unsigned float_n_shift = 24;

}  // namespace numbers

// An integer of #if: HIGH:LOW truncated to the precision in use.
struct preproc_number {
  uint64_t high;
  uint64_t low;
  bool unsigned_flag;
  bool overflow;
};

namespace numbers {

// Classifies the number TOKEN, reporting at LOCATION (column 0).  With a
// user-defined suffix (when such suffixes are on) *USER_SUFFIX, when
// given, points at it.
uint32_t classify_number(preproc_reader* reader, const preproc_token* token,
                         const unsigned char** user_suffix, line_map::location_t location);
// The suffix bits of TEXT as a floating or an integer suffix; 0 when it is
// no valid suffix of that kind.
uint32_t parse_float_suffix(preproc_reader* reader, const unsigned char* text, size_t length);
uint32_t parse_int_suffix(preproc_reader* reader, const unsigned char* text, size_t length);
// The value of the integer constant TOKEN classified as TYPE.
preproc_number interpret_integer(preproc_reader* reader, const preproc_token* token, uint32_t type);
// A signed NUMBER with bit PRECISION - 1 copied into every higher bit.
preproc_number sign_extend_number(preproc_number number, size_t precision);

// User-defined literal token kinds and their plain kinds.
int userdef_string_to_plain(int kind);
int userdef_char_to_plain(int kind);
int plain_string_to_userdef(int kind);
int plain_char_to_userdef(int kind);
bool is_userdef_string(int kind);
bool is_userdef_char(int kind);
// Just past the literal's last delimiter (the first '"' or '\'' of the
// spelling), or the end of the spelling when it has neither.
const unsigned char* userdef_suffix_of(const preproc_token* token);

}  // namespace numbers
