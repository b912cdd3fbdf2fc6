// Comparing and hashing runs of characters a machine word at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Word_Compare {

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr bool Little_Endian = true;
#else
constexpr bool Little_Endian = false;
#endif

// Whether characters FROM to N - 1 of A and B are the same, where N is at
// least 8: whole words from FROM on, the last one ending at N (it may
// overlap the words compared before).
inline bool Same_Words(const char* a, const char* b, size_t n, size_t from = 0) {
  for (size_t i = from; i + 8 < n; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) return false;
  }
  uint64_t x, y;
  std::memcpy(&x, a + n - 8, 8);
  std::memcpy(&y, b + n - 8, 8);
  return x == y;
}

// The bytes of a text of 1 .. 8 characters as one word, zero above the text
// (on a little-endian machine, what Hash takes of a text's last bytes).
inline uint64_t Short_Word(const char* p, size_t n) {
  auto byte = [](const char* q) { return static_cast<uint64_t>(static_cast<unsigned char>(*q)); };
  if (n >= 4) {
    uint32_t lo, hi;
    std::memcpy(&lo, p, 4);
    std::memcpy(&hi, p + n - 4, 4);
    return uint64_t{lo} | (uint64_t{hi} << (8 * (n - 4)));
  }
  return byte(p) | (byte(p + n / 2) << (8 * (n / 2))) | (byte(p + n - 1) << (8 * (n - 1)));
}

// The last N (1 .. 7) bytes before End as one word, zero above them, read
// as the word that ends at End (which starts at or after the text's start).
inline uint64_t Tail_Word(const char* end, size_t n) {
  uint64_t w;
  std::memcpy(&w, end - 8, 8);
  return w >> (8 * (8 - n));
}

#if defined(__SSE2__)
// Whether the N (at least 16) characters of A and B are the same, 16 at a
// time: up to 64 with one test, the last 16 or 32 ending at N (they may
// overlap those before).
[[gnu::always_inline]] inline bool Same_Vectors(const char* a, const char* b, size_t n) {
  auto same = [a, b](size_t i) {
    return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i)));
  };
  auto all = [](__m128i m) { return _mm_movemask_epi8(m) == 0xFFFF; };
  if (n <= 32) return all(_mm_and_si128(same(0), same(n - 16)));
  size_t i = 0;
  if (n > 64) {
    do {
      if (!all(_mm_and_si128(same(i), same(i + 16)))) return false;
      i += 32;
    } while (n - i > 64);
  }
  // From 33 to 64 characters left.
  __m128i last = _mm_and_si128(same(n - 32), same(n - 16));
  return all(_mm_and_si128(_mm_and_si128(same(i), same(i + 16)), last));
}
#endif

// Whether two texts are the same.
inline bool Same_Text(const char* a, const char* b, size_t n) {
  if (n == 0) return true;
  if constexpr (Little_Endian) {
    if (n < 8) return Short_Word(a, n) == Short_Word(b, n);
#if defined(__SSE2__)
    if (n >= 16) return Same_Vectors(a, b, n);
#endif
    return Same_Words(a, b, n);
  }
  return std::memcmp(a, b, n) == 0;
}

// The N (0 .. 8) bytes at P as a little-endian word, zero above them: what
// the loads below give on a little-endian machine, in a form that constant
// evaluation takes.
constexpr uint64_t Little_Endian_Word(const char* p, size_t n) {
  uint64_t w = 0;
  for (size_t i = 0; i < n; ++i) w |= uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
  return w;
}

// A well-mixed hash of a text, a word at a time.  On a little-endian
// machine the last bytes are taken as a word without a call.  Constant
// evaluation gives the little-endian machine's value.
constexpr uint32_t Hash(std::string_view text) {
  const char* p = text.data();
  size_t n = text.size();
  const bool long_text = n >= 8;
  uint64_t h = 0x9E37'79B9'7F4A'7C15ULL ^ n;
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t w;
    if (std::is_constant_evaluated())
      w = Little_Endian_Word(p, 8);
    else
      std::memcpy(&w, p, 8);
    h = (h ^ w) * 0xBF58'476D'1CE4'E5B9ULL;
    h ^= h >> 29;
  }
  uint64_t w = 0;
  if (n != 0) {  // an empty view may have no storage
    if (std::is_constant_evaluated()) {
      w = Little_Endian_Word(p, n);
    } else if constexpr (Little_Endian) {
      w = long_text ? Tail_Word(p + n, n) : Short_Word(p, n);
    } else {
      std::memcpy(&w, p, n);
    }
  }
  h = (h ^ w) * 0x94D0'49BB'1331'11EBULL;
  h ^= h >> 32;
  h *= 0xD6E8'FEB8'6659'FD93ULL;
  return static_cast<uint32_t>(h >> 32);
}

}  // namespace Word_Compare
