// The character searches of the library-file reader: the classes of the
// characters that end the items of a line, and the searches for the first
// character of a class.  Every search runs over a text whose last character
// (at Last) is the end-of-file character 16#1A#, which ends every search,
// and never reads past it.  Where the machine has 16-byte vectors, sixteen
// characters are looked at a time while they lie within the text; the rest
// one at a time through the class table.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/word_compare.h"

namespace Char_Search {

inline constexpr char EOF_Char = 0x1A;
inline constexpr char LF = 0x0A;
inline constexpr char CR = 0x0D;

// Character classes, one table look-up a character.
enum : uint8_t {
  Class_Line_End = 1,     // LF, CR and the end-of-file character
  Class_Field_End = 2,    // a blank, a control character
  Class_Punctuation = 4,  // ends a name that is not a file name
  Class_Bracket = 8,      // '[' and ']': end a name unless next to a quotation mark
  Class_Name_Stop = Class_Field_End | Class_Punctuation | Class_Bracket,
  Class_Known_Key = 16,  // a key letter of a line kind, or the end-of-file character
};

constexpr std::array<uint8_t, 256> Make_Classes() {
  std::array<uint8_t, 256> classes{};
  for (int c = 0; c <= ' '; ++c) classes[c] |= Class_Field_End;
  classes[LF] |= Class_Line_End;
  classes[CR] |= Class_Line_End;
  classes[EOF_Char] |= Class_Line_End;
  for (char c : {'(', ')', ',', '<', '=', '>', '{', '}'}) {
    classes[static_cast<unsigned char>(c)] |= Class_Punctuation;
  }
  classes['['] |= Class_Bracket;
  classes[']'] |= Class_Bracket;
  for (char c : {'A', 'C', 'D', 'E', 'G', 'I', 'K', 'L', 'M', 'N',     'P',
                 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z', EOF_Char}) {
    classes[static_cast<unsigned char>(c)] |= Class_Known_Key;
  }
  return classes;
}
inline constexpr std::array<uint8_t, 256> Classes = Make_Classes();

inline uint8_t Class_Of(char c) { return Classes[static_cast<unsigned char>(c)]; }

// The first position from P on of a character of class STOP, one at a time.
inline int32_t Scalar_Stop_From(const char* t, int32_t p, uint8_t stop) {
  while (!(Class_Of(t[p]) & stop)) ++p;
  return p;
}

#if defined(__SSE2__)
// The bytes of V at or below the blank.
inline __m128i At_Or_Below_Blank(__m128i v) {
  // A byte is at or below the blank when the lesser of it and the blank is
  // itself.
  return _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(' ')), v);
}

// The bytes of V of the class Class_Name_Stop.
inline __m128i Name_Stops(__m128i v) {
  // Clearing bit 5 maps '(' ')' ',' '<' '=' '>' to control characters
  // (stops already) and '{' '}' to '[' ']', and no other character above
  // the blank to any of these.
  __m128i m = At_Or_Below_Blank(v);
  __m128i f = _mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xDF)));
  for (char c : {'(', ')', ',', '<', '=', '>'})
    m = _mm_or_si128(m, _mm_cmpeq_epi8(f, _mm_set1_epi8(static_cast<char>(c & 0xDF))));
  m = _mm_or_si128(m, _mm_cmpeq_epi8(f, _mm_set1_epi8('[')));
  return _mm_or_si128(m, _mm_cmpeq_epi8(f, _mm_set1_epi8(']')));
}

// The bytes of V that end a line.
inline __m128i Line_Ends(__m128i v) {
  return _mm_or_si128(
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(LF)), _mm_cmpeq_epi8(v, _mm_set1_epi8(CR))),
      _mm_cmpeq_epi8(v, _mm_set1_epi8(EOF_Char)));
}

// The searches' classes as vector tests.
struct Blanks {
  static __m128i Of(__m128i v) { return At_Or_Below_Blank(v); }
};
struct Stops {
  static __m128i Of(__m128i v) { return Name_Stops(v); }
};
struct Ends {
  static __m128i Of(__m128i v) { return Line_Ends(v); }
};

// P moved on by sixteen characters at a time while none of them is flagged
// by Matches::Of; true, with P at the first flagged one, when one is.
template <class Matches>
inline bool Vector_Stop_From(const char* t, int32_t& p, int32_t last) {
  while (p + 15 <= last) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + p));
    unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(Matches::Of(v)));
    if (bits != 0) {
      p += __builtin_ctz(bits);
      return true;
    }
    p += 16;
  }
  return false;
}
#endif

// The position of the first blank or control character from P on.
inline int32_t Field_End(const char* t, int32_t p, int32_t last) {
#if defined(__SSE2__)
  if (Vector_Stop_From<Blanks>(t, p, last)) return p;
#else
  (void)last;
#endif
  return Scalar_Stop_From(t, p, Class_Field_End);
}

// The position of the first character from P on that ends a name that is
// not a file name (a character of Class_Name_Stop).
inline int32_t Name_Stop_From(const char* t, int32_t p, int32_t last) {
#if defined(__SSE2__)
  if (Vector_Stop_From<Stops>(t, p, last)) return p;
#else
  (void)last;
#endif
  return Scalar_Stop_From(t, p, Class_Name_Stop);
}

// The position of the first line end (LF, CR, the end-of-file character)
// from P on.
inline int32_t Line_End_From(const char* t, int32_t p, int32_t last) {
#if defined(__SSE2__)
  if (Vector_Stop_From<Ends>(t, p, last)) return p;
#else
  (void)last;
#endif
  return Scalar_Stop_From(t, p, Class_Line_End);
}

// The first line end from P on, as Line_End_From gives it, and in the same
// pass a hash of the characters from P up to it (sixteen at a time where
// the machine has vectors).  The hash depends on those characters alone,
// not on where they lie or on what follows them.
inline int32_t Line_End_Hashed(const char* t, int32_t p, int32_t last, uint32_t& hash) {
#if defined(__SSE2__)
  const int32_t from = p;
  // Each 64-bit half of the sum takes the text's words of its half of each
  // vector in turn: the sum with the word, then the low 32 bits of that
  // multiplied by an odd number and the high 32 bits added.
  const __m128i factor = _mm_set1_epi32(static_cast<int>(0x9E3779B1u));
  __m128i sum = _mm_set_epi64x(0x243F6A8885A308D3LL, 0x13198A2E03707344LL);
  auto take = [&](__m128i v) {
    __m128i x = _mm_xor_si128(sum, v);
    sum = _mm_add_epi64(_mm_mul_epu32(x, factor), _mm_srli_epi64(x, 32));
  };
  for (;;) {
    __m128i v;
    if (p + 15 <= last) {
      v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + p));
    } else {
      // The last characters, up to the end-of-file character (which ends
      // the search), read into a vector of their own.
      alignas(16) char rest[16] = {};
      std::memcpy(rest, t + p, static_cast<size_t>(last - p + 1));
      v = _mm_load_si128(reinterpret_cast<const __m128i*>(rest));
    }
    unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(Line_Ends(v)));
    if (bits != 0) {
      const int k = __builtin_ctz(bits);
      // The characters before the line end, the rest zero.
      alignas(16) static constexpr unsigned char Ones_Then_Zeros[32] = {
          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0,    0,    0,    0,    0,    0};
      take(_mm_and_si128(
          v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(Ones_Then_Zeros + 16 - k))));
      p += k;
      break;
    }
    take(v);
    p += 16;
  }
  uint64_t low = static_cast<uint64_t>(_mm_cvtsi128_si64(sum));
  uint64_t high = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sum, sum)));
  uint64_t h = (low ^ (high * 0xBF58476D1CE4E5B9ULL) ^ static_cast<uint64_t>(p - from)) *
               0x94D049BB133111EBULL;
  h ^= h >> 29;
  h *= 0xD6E8FEB86659FD93ULL;
  hash = static_cast<uint32_t>(h >> 32);
  return p;
#else
  const int32_t end = Line_End_From(t, p, last);
  hash = Word_Compare::Hash({t + p, static_cast<size_t>(end - p)});
  return end;
#endif
}

}  // namespace Char_Search
