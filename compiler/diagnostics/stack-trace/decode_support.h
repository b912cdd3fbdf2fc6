// What the three decoders share: little-endian loads and the copy of a match
// from the data already written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pellory::decode_support {

// The plain path: the decoders' shortcuts (copies in whole chunks, two
// literals for one refill, Huffman streams decoded side by side) off, each
// step done the general way, with the same result.
inline bool plain_decoding = false;

inline uint64_t load_le64(const unsigned char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;  // the host is little-endian
}
inline uint32_t load_le32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint32_t load_le16(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
inline uint32_t load_be32(const unsigned char* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Copies LENGTH bytes from DISTANCE bytes behind OP (the caller has checked
// that they were written) to OP; nothing at or after LIMIT is written, and
// the caller has checked that OP + LENGTH <= LIMIT.  Returns OP + LENGTH.
inline unsigned char* copy_match(unsigned char* op, size_t distance, size_t length,
                                 unsigned char* limit) {
  unsigned char* end = op + length;
  const unsigned char* src = op - distance;
  if (plain_decoding || size_t(limit - end) < 16) {
    while (op < end) *op++ = *src++;
    return end;
  }
  // Room for a short overrun behind the match: copy in whole chunks.
  if (distance >= 16) {
    do {
      std::memcpy(op, src, 16);
      op += 16;
      src += 16;
    } while (op < end);
    return end;
  }
  if (distance < 8) {
    // Lay down the first eight bytes one at a time; then the pattern repeats
    // at a multiple of its period that is at least eight bytes back.
    for (int i = 0; i < 8; ++i) op[i] = src[i];
    op += 8;
    size_t period = distance;
    while (period < 8) period += distance;
    src = op - period;
  }
  while (op < end) {
    std::memcpy(op, src, 8);
    op += 8;
    src += 8;
  }
  return end;
}

}  // namespace pellory::decode_support
