/*
 * Computes MD5 digests step by step: a context is set to its starting values, fed bytes in pieces
 * of whatever size, then finished to give 16 bytes. Feeding passes whole 64-byte blocks to
 * compression and keeps at most 63 leftover bytes in the context's buffer. The running total grows
 * only when blocks are compressed, so finishing has to add the leftovers to get the message
 * length. The buffer and stream functions run this same sequence on a context of their own.
 */
#include "core/util_md5.h"

#include <cstring>

namespace Util {

namespace {

constexpr size_t Stream_Block = 4096;

// The sines table: floor(abs(sin(i + 1)) x 2^32).
constexpr uint32_t Sines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
constexpr int Shifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// N must lie between 1 and 31, since shifting a 32-bit value by 32 is undefined; the entries of
// Shifts run from 4 to 23.
uint32_t rotate(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

void put_word(unsigned char* out, uint32_t w) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(w >> (8 * i));
}

}  // namespace

void md5_init_state(md5_context& context) {
  context.a = 0x67452301;
  context.b = 0xefcdab89;
  context.c = 0x98badcfe;
  context.d = 0x10325476;
  context.total[0] = context.total[1] = 0;
  context.buffered = 0;
}

void md5_compress_blocks(md5_context& context, const void* bytes, size_t length) {
  const unsigned char* p = static_cast<const unsigned char*>(bytes);
  const uint32_t low = context.total[0];
  context.total[0] += static_cast<uint32_t>(length);
  // The low word wrapped exactly when it is now smaller than before: 0xffffffc0 plus 64 gives 0,
  // so 1 is carried into the high word.
  context.total[1] +=
      static_cast<uint32_t>(static_cast<uint64_t>(length) >> 32) + (context.total[0] < low ? 1 : 0);
  for (; length >= 64; length -= 64, p += 64) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
      x[i] = p[4 * i] | (uint32_t{p[4 * i + 1]} << 8) | (uint32_t{p[4 * i + 2]} << 16) |
             (uint32_t{p[4 * i + 3]} << 24);
    uint32_t a = context.a, b = context.b, c = context.c, d = context.d;
    for (int i = 0; i < 64; ++i) {
      const int round = i / 16;
      uint32_t f;
      int k;
      switch (round) {
        case 0:
          f = (b & c) | (~b & d);
          k = i;
          break;
        case 1:
          f = (d & b) | (~d & c);
          // Each round reads all 16 words once, in its own order; here i = 16, 17, 18 take words
          // 1, 6, 11.
          k = (5 * i + 1) % 16;
          break;
        case 2:
          f = b ^ c ^ d;
          k = (3 * i + 5) % 16;
          break;
        default:
          f = c ^ (b | ~d);
          k = (7 * i) % 16;
          break;
      }
      // Computed before the four variables shift along, because it needs the old a and b.
      const uint32_t next = b + rotate(a + f + x[k] + Sines[i], Shifts[round][i % 4]);
      a = d;
      d = c;
      c = b;
      b = next;
    }
    context.a += a;
    context.b += b;
    context.c += c;
    context.d += d;
  }
}

void md5_feed_bytes(md5_context& context, const void* bytes, size_t length) {
  const unsigned char* p = static_cast<const unsigned char*>(bytes);
  // Waiting bytes come before the new ones, so they are used up first. With 63 waiting and 17 new,
  // all 17 fit, 64 of the 80 are compressed and 16 move to the front.
  if (context.buffered != 0) {
    const size_t room = sizeof context.buffer - context.buffered;
    const size_t taken = length < room ? length : room;
    std::memcpy(context.buffer + context.buffered, p, taken);
    context.buffered += static_cast<uint32_t>(taken);
    p += taken;
    length -= taken;
    if (context.buffered >= 64) {
      const size_t whole = context.buffered & ~size_t{63};
      md5_compress_blocks(context, context.buffer, whole);
      context.buffered -= static_cast<uint32_t>(whole);
      std::memmove(context.buffer, context.buffer + whole, context.buffered);
    }
  }
  // Input left at this point means that the buffer is empty: either it was empty on entry, or it
  // was filled to 128 and compressed whole. Reading blocks straight from the input therefore keeps
  // the byte order.
  if (length >= 64) {
    const size_t whole = length & ~size_t{63};
    md5_compress_blocks(context, p, whole);
    p += whole;
    length -= whole;
  }
  if (length > 0) {
    std::memcpy(context.buffer + context.buffered, p, length);
    context.buffered += static_cast<uint32_t>(length);
  }
}

void md5_read_state(const md5_context& context, unsigned char digest[16]) {
  put_word(digest, context.a);
  put_word(digest + 4, context.b);
  put_word(digest + 8, context.c);
  put_word(digest + 12, context.d);
}

void md5_finish(md5_context& context, unsigned char digest[16]) {
  const uint32_t pending = context.buffered;
  // The bit count of everything fed, the pending bytes included.
  uint64_t bytes = (uint64_t{context.total[1]} << 32) + context.total[0] + pending;
  // The 0x80 byte and the 8-byte length take 9 bytes. With 55 pending they fill one block exactly;
  // with 56 a second block is needed, and 63 zeros go between them.
  const size_t padded = pending < 56 ? 64 : 128;
  context.buffer[pending] = 0x80;
  std::memset(context.buffer + pending + 1, 0, padded - 8 - pending - 1);
  const uint64_t bits = bytes << 3;
  for (int i = 0; i < 8; ++i)
    context.buffer[padded - 8 + i] = static_cast<unsigned char>(bits >> (8 * i));
  md5_compress_blocks(context, context.buffer, padded);
  context.buffered = 0;
  md5_read_state(context, digest);
}

void md5_digest_buffer(const void* bytes, size_t length, unsigned char digest[16]) {
  md5_context context;
  md5_init_state(context);
  md5_feed_bytes(context, bytes, length);
  md5_finish(context, digest);
}

int md5_digest_stream(FILE* stream, unsigned char digest[16]) {
  md5_context context;
  md5_init_state(context);
  unsigned char block[Stream_Block];
  for (;;) {
    const size_t got = std::fread(block, 1, sizeof block, stream);
    if (got > 0) md5_feed_bytes(context, block, got);
    // A short read is either the end or an error, and ferror tells which. After an error DIGEST is
    // left unwritten.
    if (got < sizeof block) {
      if (std::ferror(stream)) return 1;
      break;
    }
  }
  md5_finish(context, digest);
  return 0;
}

}  // namespace Util
