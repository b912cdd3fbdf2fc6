// zlib streams and the DEFLATE blocks inside them, and the Adler-32 check.
#include <cstring>

#include "compiler/diagnostics/stack-trace/decode_support.h"
#include "compiler/diagnostics/stack-trace/decompress.h"

namespace pellory {
namespace {

using decode_support::copy_match;
using decode_support::load_le64;

// A code table of 16-bit entries.  The first level is indexed by the next 8
// input bits.  An entry either gives a symbol (bits 0-8) and its code length
// (bits 9-12), or, with bit 15 set, points to a second level: its index in
// the table (bits 0-11) and the number of further bits that index it (bits
// 12-14).  A zero entry belongs to no code.
constexpr unsigned first_level_bits = 8;
constexpr uint16_t second_level_flag = 0x8000;

constexpr unsigned reverse_bits(unsigned code, unsigned length) {
  unsigned r = 0;
  for (unsigned i = 0; i < length; ++i) r |= ((code >> i) & 1) << (length - 1 - i);
  return r;
}

// Fills TABLE (CAPACITY entries) with the canonical code of LENGTHS (COUNT
// symbols, 0 for an unused one): the number of entries used, or 0 when the
// code is over-subscribed, has a length over 15 or does not fit.
constexpr size_t build_inflate_table(const unsigned char* lengths, unsigned count, uint16_t* table,
                                     size_t capacity) {
  unsigned length_count[16] = {};
  for (unsigned s = 0; s < count; ++s) {
    if (lengths[s] > 15) return 0;
    length_count[lengths[s]]++;
  }
  length_count[0] = 0;
  int left = 1;
  for (unsigned l = 1; l <= 15; ++l) {
    left = left * 2 - int(length_count[l]);
    if (left < 0) return 0;
  }
  unsigned next_code[16] = {};
  for (unsigned l = 1, code = 0; l <= 15; ++l) {
    code = (code + length_count[l - 1]) << 1;
    next_code[l] = code;
  }
  // The longest code under each first-level index decides the size of its
  // second level.
  unsigned char longest[1 << first_level_bits] = {};
  {
    unsigned codes[16] = {};
    for (unsigned l = 0; l < 16; ++l) codes[l] = next_code[l];
    for (unsigned s = 0; s < count; ++s) {
      unsigned l = lengths[s];
      if (l <= first_level_bits) continue;
      unsigned root = reverse_bits(codes[l]++, l) & ((1u << first_level_bits) - 1);
      if (longest[root] < l) longest[root] = (unsigned char)l;
    }
  }
  size_t used = 1u << first_level_bits;
  if (used > capacity) return 0;
  for (size_t i = 0; i < used; ++i) table[i] = 0;
  for (unsigned root = 0; root < (1u << first_level_bits); ++root) {
    if (longest[root] == 0) continue;
    unsigned bits = longest[root] - first_level_bits;
    size_t size = size_t(1) << bits;
    if (used + size > capacity || used > 0xFFF) return 0;
    table[root] = uint16_t(second_level_flag | bits << 12 | used);
    for (size_t i = 0; i < size; ++i) table[used + i] = 0;
    used += size;
  }
  for (unsigned s = 0; s < count; ++s) {
    unsigned l = lengths[s];
    if (l == 0) continue;
    unsigned code = reverse_bits(next_code[l]++, l);
    uint16_t entry = uint16_t(s | l << 9);
    if (l <= first_level_bits) {
      for (unsigned i = code; i < (1u << first_level_bits); i += 1u << l) table[i] = entry;
    } else {
      uint16_t link = table[code & ((1u << first_level_bits) - 1)];
      unsigned bits = (link >> 12) & 7;
      uint16_t* second = table + (link & 0xFFF);
      for (unsigned i = code >> first_level_bits; i < (1u << bits);
           i += 1u << (l - first_level_bits))
        second[i] = entry;
    }
  }
  return used;
}

// The fixed codes, built when compiling.
struct fixed_tables {
  uint16_t literal[1024] = {};
  uint16_t distance[256] = {};
  constexpr fixed_tables() {
    unsigned char lengths[288] = {};
    for (unsigned s = 0; s < 288; ++s) lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    build_inflate_table(lengths, 288, literal, 1024);
    unsigned char distances[30] = {};
    for (unsigned s = 0; s < 30; ++s) distances[s] = 5;
    build_inflate_table(distances, 30, distance, 256);
  }
};
constexpr fixed_tables fixed{};

constexpr uint16_t length_base[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                      15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                      67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t length_extra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t distance_base[30] = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t distance_extra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr uint8_t code_length_order[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                           11, 4,  12, 3, 13, 2, 14, 1, 15};

// Bits of the input, least significant first.  Past the end of the input
// the reader supplies zero bytes and counts them; a decode that used any of
// them fails.
struct bit_reader {
  const unsigned char* in;
  const unsigned char* end;
  uint64_t buffer = 0;
  unsigned count = 0;  // bits in BUFFER
  size_t padding = 0;  // zero bytes supplied past the end

  void refill() {
    if (end - in >= 8) {
      buffer |= load_le64(in) << count;
      in += (63 - count) >> 3;
      count |= 56;
      return;
    }
    while (count <= 56) {
      uint64_t byte = 0;
      if (in < end)
        byte = *in++;
      else
        ++padding;
      buffer |= byte << count;
      count += 8;
    }
  }
  // Up to 32 bits, after a refill.
  uint32_t take(unsigned n) {
    uint32_t v = uint32_t(buffer & ((uint64_t(1) << n) - 1));
    buffer >>= n;
    count -= n;
    return v;
  }
  bool overran() const { return padding * 8 > count; }
  // Drops the bits up to the next byte boundary.
  void align() { take(count & 7); }
  // The next unread input byte once aligned; null when the reader overran.
  const unsigned char* position() const {
    size_t buffered = count / 8;
    if (padding > buffered) return nullptr;
    return in - (buffered - padding);
  }
  void restart(const unsigned char* at) {
    in = at;
    buffer = 0;
    count = 0;
    padding = 0;
  }
};

// One symbol of TABLE from the buffered bits (at least 15 of them); -1 when
// the bits belong to no code.
inline int decode_symbol(bit_reader& br, const uint16_t* table) {
  uint16_t entry = table[br.buffer & 0xFF];
  if (entry & second_level_flag) {
    unsigned bits = (entry >> 12) & 7;
    entry = table[(entry & 0xFFF) + ((br.buffer >> first_level_bits) & ((1u << bits) - 1))];
  }
  unsigned length = (entry >> 9) & 0xF;
  if (length == 0) return -1;
  br.buffer >>= length;
  br.count -= length;
  return entry & 0x1FF;
}

struct inflater {
  bit_reader br;
  unsigned char* out_start;
  unsigned char* out;
  unsigned char* out_end;

  // The symbols of one block with its codes, up to its end code.
  bool decode_codes(const uint16_t* literal_table, const uint16_t* distance_table) {
    unsigned char* op = out;
    for (;;) {
      br.refill();
      // Past the prefetch of one refill the zeros are being decoded: the
      // stream has ended, however much output is still wanted.
      if (br.padding > 8) return false;
      int symbol = decode_symbol(br, literal_table);
      if (symbol < 256) {
        if (symbol < 0 || op == out_end) return false;
        *op++ = (unsigned char)symbol;
        // A second literal often follows, with bits enough left for it.
        if (br.count >= 15 && !decode_support::plain_decoding) {
          symbol = decode_symbol(br, literal_table);
          if (symbol < 256) {
            if (symbol < 0 || op == out_end) return false;
            *op++ = (unsigned char)symbol;
            continue;
          }
          if (symbol != 256) br.refill();
        } else {
          continue;
        }
      }
      if (symbol == 256) break;
      symbol -= 257;
      if (symbol >= 29) return false;
      size_t length = length_base[symbol] + br.take(length_extra[symbol]);
      int d = decode_symbol(br, distance_table);
      if (d < 0 || d >= 30) return false;
      size_t distance = distance_base[d] + br.take(distance_extra[d]);
      if (distance > size_t(op - out_start) || length > size_t(out_end - op)) return false;
      op = copy_match(op, distance, length, out_end);
    }
    out = op;
    return !br.overran();
  }

  bool stored_block() {
    br.align();
    br.refill();
    uint32_t length = br.take(16);
    uint32_t complement = br.take(16);
    if ((length ^ 0xFFFF) != complement) return false;
    const unsigned char* at = br.position();
    if (at == nullptr || length > size_t(br.end - at) || length > size_t(out_end - out))
      return false;
    if (length > 0) std::memcpy(out, at, length);
    out += length;
    br.restart(at + length);
    return true;
  }

  bool dynamic_block(uint16_t* table, size_t capacity) {
    br.refill();
    unsigned literal_count = br.take(5) + 257;
    unsigned distance_count = br.take(5) + 1;
    unsigned code_length_count = br.take(4) + 4;
    if (literal_count > 286 || distance_count > 30) return false;
    unsigned char lengths[286 + 30] = {};
    unsigned char code_lengths[19] = {};
    for (unsigned i = 0; i < code_length_count; ++i) {
      if (br.count < 3) br.refill();
      code_lengths[code_length_order[i]] = (unsigned char)br.take(3);
    }
    if (build_inflate_table(code_lengths, 19, table, capacity) == 0) return false;
    unsigned total = literal_count + distance_count;
    for (unsigned i = 0; i < total;) {
      br.refill();
      int symbol = decode_symbol(br, table);
      if (symbol < 0) return false;
      if (symbol < 16) {
        lengths[i++] = (unsigned char)symbol;
        continue;
      }
      unsigned repeat;
      unsigned char value = 0;
      if (symbol == 16) {
        if (i == 0) return false;
        value = lengths[i - 1];
        repeat = 3 + br.take(2);
      } else if (symbol == 17) {
        repeat = 3 + br.take(3);
      } else {
        repeat = 11 + br.take(7);
      }
      if (repeat > total - i) return false;
      while (repeat-- > 0) lengths[i++] = value;
    }
    if (br.overran() || lengths[256] == 0) return false;
    size_t used = build_inflate_table(lengths, literal_count, table, capacity);
    if (used == 0) return false;
    if (build_inflate_table(lengths + literal_count, distance_count, table + used,
                            capacity - used) == 0)
      return false;
    return decode_codes(table, table + used);
  }

  // One zlib stream from the reader's position up to its final block.
  bool stream(uint16_t* table, size_t capacity) {
    br.refill();
    unsigned header = br.take(16);
    unsigned cmf = header & 0xFF, flg = header >> 8;
    if ((cmf & 0x0F) != 8 || (cmf >> 4) > 7 || (flg & 0x20) != 0 || (cmf * 256 + flg) % 31 != 0)
      return false;
    for (;;) {
      br.refill();
      unsigned last = br.take(1);
      unsigned type = br.take(2);
      bool ok = type == 0   ? stored_block()
                : type == 1 ? decode_codes(fixed.literal, fixed.distance)
                : type == 2 ? dynamic_block(table, capacity)
                            : false;
      if (!ok || br.overran()) return false;
      if (last) return true;
    }
  }
};

}  // namespace

int inflate_zlib(const unsigned char* input, size_t input_length, uint16_t* work_table,
                 size_t work_table_bytes, unsigned char* output, size_t output_length) {
  inflater z{{input, input + input_length}, output, output, output + output_length};
  size_t capacity = work_table_bytes / sizeof(uint16_t);
  const unsigned char* at = input;
  while (input + input_length - at > 4) {
    z.br.restart(at);
    if (!z.stream(work_table, capacity)) return 0;
    z.br.align();
    at = z.br.position();
    if (at == nullptr) return 0;
  }
  return z.out == z.out_end ? 1 : 0;
}

int adler32_matches(const unsigned char* check, const unsigned char* data, size_t length) {
  uint32_t a = 1, b = 0;
  while (length > 0) {
    size_t run = length < 5552 ? length : 5552;
    length -= run;
    for (size_t i = 0; i < run; ++i) {
      a += data[i];
      b += a;
    }
    data += run;
    a %= 65521;
    b %= 65521;
  }
  uint32_t stored = decode_support::load_be32(check);
  return stored == (b << 16 | a) ? 1 : 0;
}

}  // namespace pellory
