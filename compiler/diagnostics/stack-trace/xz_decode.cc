// xz streams of one block whose one filter is LZMA2, and the CRC-32.
#include <cstring>

#include "compiler/diagnostics/stack-trace/decode_support.h"
#include "compiler/diagnostics/stack-trace/decompress.h"

namespace pellory {
namespace {

using decode_support::load_le32;

// CRC-32 by table, for the reflected polynomial 0xEDB88320 and built at compile time. entry[i] is
// what eight single-bit steps make of the byte i, which lets crc32_update fold in a whole byte at
// once. The byte 128, for instance, shifts down to 1 in seven steps and the eighth turns it into
// 0xEDB88320.
struct crc32_table_data {
  uint32_t entry[256] = {};
  constexpr crc32_table_data() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      entry[i] = c;
    }
  }
};
constexpr crc32_table_data crc32_table{};

// LZMA's probabilities: 11-bit, adapted by a fifth of the distance to the
// bound they moved towards.
using probability = uint16_t;
constexpr unsigned probability_bits = 11;
constexpr unsigned probability_one = 1u << probability_bits;
// A shift by 5 moves a probability 1/32 of the way: from 1024, a 0 bit gives 1056 and a 1 bit
// gives 992.
constexpr unsigned adaptation_shift = 5;
// A range below this takes in another byte, so range >> 11 is at least 2^13 when a bit is decoded.
constexpr uint32_t range_top = 1u << 24;

// The probability table, in the order its parts are laid out.
constexpr unsigned states = 12;
constexpr unsigned position_states_max = 16;
// Each offset is the previous one plus that part's size, so a part cannot grow without moving all
// that follow. The numbers run 0, 192, 204, 216, 228, 240, 432, 688, 802, 818, 1332 and 1846, and
// the total is 14134 entries.
constexpr unsigned is_match_at = 0;
constexpr unsigned is_rep_at = is_match_at + states * position_states_max;
constexpr unsigned is_rep0_at = is_rep_at + states;
constexpr unsigned is_rep1_at = is_rep0_at + states;
constexpr unsigned is_rep2_at = is_rep1_at + states;
constexpr unsigned is_rep0_long_at = is_rep2_at + states;
constexpr unsigned distance_slot_at = is_rep0_long_at + states * position_states_max;
constexpr unsigned distance_special_at = distance_slot_at + 4 * 64;
// The 114 entries serve slots 4 to 13. Slot 4 starts at index 0, and slot 13 reaches 96 - 13 - 1 +
// 31 = 113.
constexpr unsigned align_at = distance_special_at + 114;
constexpr unsigned length_at = align_at + 16;
// Two choice bits, then 3-bit trees for short and for middle lengths, one per position state, then
// one 8-bit tree for long lengths.
constexpr unsigned length_size = 2 + 16 * 8 + 16 * 8 + 256;
constexpr unsigned rep_length_at = length_at + length_size;
constexpr unsigned literal_at = rep_length_at + length_size;
// Three trees of 0x100: one for plain literals, and one for each value of the match bit when a
// literal follows a match.
constexpr unsigned literal_size = 0x300;
constexpr unsigned probability_count = literal_at + literal_size * 16;  // lc + lp <= 4
static_assert(probability_count * sizeof(probability) == xz_probability_bytes);

// Reads bits whose odds adapt. Between calls CODE stays below RANGE, and every bit narrows both.
// Running out of input does not stop it: zero bits are shifted in and OVERRAN is set, so the
// caller can test once after many bits instead of after each.
struct range_decoder {
  const unsigned char* in;
  const unsigned char* end;
  uint32_t range;
  uint32_t code;
  bool overran;

  bool start(const unsigned char* from, const unsigned char* to) {
    in = from;
    end = to;
    overran = false;
    // The first byte must be zero and the next four are the initial code, so fewer than five bytes
    // cannot start a decoder.
    if (to - from < 5 || from[0] != 0) return false;
    code = decode_support::load_be32(from + 1);
    range = 0xFFFFFFFFu;
    in += 5;
    // A code equal to the range would lie outside it and break the rule that CODE is below RANGE.
    return code != range;
  }
  inline void normalize() {
    // One byte is enough to refill, because one bit cannot shrink the range by more than about 11
    // bits beyond this threshold's margin.
    if (range < range_top) {
      range <<= 8;
      code <<= 8;
      if (in < end)
        code |= *in++;
      else
        overran = true;
    }
  }
  inline unsigned bit(probability* p) {
    normalize();
    // The lower part of the range stands for 0, in proportion to the probability. With range
    // 0xFFFFFFFF and probability 1024 the bound is 0x1FFFFF * 1024 = 0x7FFFFC00. Adaptation stalls
    // at 31 and at 2017, so neither part is ever empty.
    uint32_t bound = (range >> probability_bits) * *p;
    if (code < bound) {
      range = bound;
      *p += (probability_one - *p) >> adaptation_shift;
      return 0;
    }
    range -= bound;
    code -= bound;
    *p -= *p >> adaptation_shift;
    return 1;
  }
  inline unsigned tree(probability* p, unsigned bits) {
    // The leading 1 makes M the index of a node, so each prefix has its own probability. Bits 1,
    // 0, 1 take M through 3, 6 and 13, and 13 - 8 gives 5.
    unsigned m = 1;
    for (unsigned i = 0; i < bits; ++i) m = (m << 1) | bit(p + m);
    return m - (1u << bits);
  }
  inline unsigned reverse_tree(probability* p, unsigned bits) {
    // The tree is walked as in tree(), but the first bit read is the lowest of the result: 1, 1, 0
    // gives 3 where tree() would give 6.
    unsigned m = 1, symbol = 0;
    for (unsigned i = 0; i < bits; ++i) {
      unsigned b = bit(p + m);
      m = (m << 1) | b;
      symbol |= b << i;
    }
    return symbol;
  }
  inline unsigned direct(unsigned bits) {
    unsigned v = 0;
    for (unsigned i = 0; i < bits; ++i) {
      normalize();
      range >>= 1;
      uint32_t b = code >= range ? 1 : 0;
      // When B is 1 the mask is all ones and the range is subtracted; when it is 0 nothing is.
      // This avoids a branch on an evenly distributed bit.
      code -= range & (0u - b);
      v = (v << 1) | b;
    }
    return v;
  }
};

// The LZMA decoder's state between chunks.
struct lzma_decoder {
  // Memory of the caller, probability_count entries long. It holds nothing usable until
  // reset_state has run.
  probability* probabilities;
  unsigned lc = 0, lp = 0, pb = 0;
  unsigned state = 0;
  uint32_t rep[4] = {};
  bool have_properties = false;

  void reset_state() {
    // Half of probability_one means even odds. The properties are left alone, since a chunk may
    // reset the state and keep them.
    for (unsigned i = 0; i < probability_count; ++i) probabilities[i] = probability_one / 2;
    state = 0;
    rep[0] = rep[1] = rep[2] = rep[3] = 0;
  }
  bool set_properties(unsigned byte) {
    // The byte is (pb * 5 + lp) * 9 + lc, at most (4 * 5 + 4) * 9 + 8 = 224. For example, 93 gives
    // lc 3, lp 0 and pb 2.
    if (byte > 224) return false;
    lc = byte % 9;
    byte /= 9;
    lp = byte % 5;
    pb = byte / 5;
    // This bound keeps the literal tables within the 16 that probability_count reserves.
    if (lc + lp > 4) return false;
    have_properties = true;
    return true;
  }

  unsigned length(range_decoder& rc, unsigned at, unsigned position_state) {
    // Returns the length less 2: 0 to 7 from the short tree, 8 to 15 from the middle one and 16 to
    // 271 from the long one. The caller adds the 2.
    probability* p = probabilities + at;
    if (rc.bit(p) == 0) return rc.tree(p + 2 + position_state * 8, 3);
    if (rc.bit(p + 1) == 0) return 8 + rc.tree(p + 2 + 128 + position_state * 8, 3);
    return 16 + rc.tree(p + 2 + 256, 8);
  }

  // Decodes one chunk into [OP, CHUNK_END) from the packed bytes [IN, IN_END);
  // DICTIONARY is where the data that matches may reach back to begins.
  bool chunk(const unsigned char* in, const unsigned char* in_end, unsigned char* dictionary,
             unsigned char* op, unsigned char* chunk_end) {
    range_decoder rc;
    if (!rc.start(in, in_end)) return false;
    probability* p = probabilities;
    const unsigned position_mask = (1u << pb) - 1;
    const unsigned literal_position_mask = (1u << lp) - 1;
    unsigned s = state;
    // Distances are kept less one, so 0 means the byte just before OP.
    uint32_t rep0 = rep[0], rep1 = rep[1], rep2 = rep[2], rep3 = rep[3];
    while (op < chunk_end) {
      // This is also how many bytes a match may reach back over, so a stored distance is valid
      // exactly when it is below POSITION.
      size_t position = size_t(op - dictionary);
      unsigned position_state = unsigned(position) & position_mask;
      if (rc.bit(p + is_match_at + s * position_states_max + position_state) == 0) {
        unsigned previous = op > dictionary ? op[-1] : 0;
        // The table is picked by the low lp bits of the position above the top lc bits of the
        // previous byte. With lc 3, lp 0 and previous byte 0x61 it is table 0x61 >> 5 = 3.
        probability* lp_probs =
            p + literal_at +
            literal_size *
                (((unsigned(position) & literal_position_mask) << lc) + (previous >> (8 - lc)));
        unsigned symbol = 1;
        // States below 7 mean that the last item was a literal; 7 and up mean that it was a match
        // of some kind.
        if (s < 7) {
          do symbol = (symbol << 1) | rc.bit(lp_probs + symbol);
          while (symbol < 0x100);
        } else {
          // The distance may come from before a dictionary reset, as an uncompressed chunk can
          // move the dictionary without resetting the state. It has to be checked again here.
          if (rep0 >= position) return false;
          unsigned match_byte = op[-ptrdiff_t(rep0) - 1];
          // While the literal agrees with the byte at the last distance, that byte's bits choose
          // the tree. At the first difference the loop ends and the plain tree supplies the
          // remaining bits.
          do {
            unsigned match_bit = (match_byte >> 7) & 1;
            match_byte <<= 1;
            unsigned b = rc.bit(lp_probs + 0x100 + (match_bit << 8) + symbol);
            symbol = (symbol << 1) | b;
            if (match_bit != b) break;
          } while (symbol < 0x100);
          while (symbol < 0x100) symbol = (symbol << 1) | rc.bit(lp_probs + symbol);
        }
        *op++ = (unsigned char)symbol;
        // Literals lead back to state 0 in steps: 7 goes to 4, 1 and 0, and 11 goes to 5, 2 and 0.
        s = s < 4 ? 0 : s < 10 ? s - 3 : s - 6;
        continue;
      }
      unsigned len;
      if (rc.bit(p + is_rep_at + s) == 0) {
        rep3 = rep2;
        rep2 = rep1;
        rep1 = rep0;
        len = length(rc, length_at, position_state);
        s = s < 7 ? 7 : 10;
        // LEN is still less 2 here, so match lengths 2, 3 and 4 have slot trees of their own and
        // longer ones share the fourth.
        unsigned length_state = len < 3 ? len : 3;
        unsigned slot = rc.tree(p + distance_slot_at + length_state * 64, 6);
        if (slot < 4) {
          rep0 = slot;
        } else {
          // The slot gives the top two bits of the distance and how many follow. Slot 10 has 4
          // more bits and starts at 2 << 4 = 32, so it covers 32 to 47.
          unsigned direct_bits = (slot >> 1) - 1;
          uint32_t distance = (2 | (slot & 1)) << direct_bits;
          if (slot < 14) {
            distance += rc.reverse_tree(p + distance_special_at + distance - slot - 1, direct_bits);
          } else {
            // Far distances take their upper bits at even odds; the lowest four still go through
            // an adaptive tree.
            distance += rc.direct(direct_bits - 4) << 4;
            distance += rc.reverse_tree(p + align_at, 4);
          }
          rep0 = distance;
        }
        // The end marker (distance 0xFFFFFFFF) has no place in a chunk.
        if (rep0 >= position) return false;
      } else {
        if (position == 0) return false;
        if (rc.bit(p + is_rep0_at + s) == 0) {
          if (rc.bit(p + is_rep0_long_at + s * position_states_max + position_state) == 0) {
            if (rep0 >= position) return false;
            // A match of one byte at the latest distance. The loop condition has already made sure
            // of room for that byte.
            s = s < 7 ? 9 : 11;
            *op = op[-ptrdiff_t(rep0) - 1];
            ++op;
            continue;
          }
        } else {
          // The chosen distance moves to the front and those before it move down. Taking rep2 from
          // 10, 20, 30, 40 leaves 30, 10, 20, 40.
          uint32_t distance;
          if (rc.bit(p + is_rep1_at + s) == 0) {
            distance = rep1;
          } else {
            if (rc.bit(p + is_rep2_at + s) == 0) {
              distance = rep2;
            } else {
              distance = rep3;
              rep3 = rep2;
            }
            rep2 = rep1;
          }
          rep1 = rep0;
          rep0 = distance;
        }
        len = length(rc, rep_length_at, position_state);
        s = s < 7 ? 8 : 11;
        if (rep0 >= position) return false;
      }
      size_t match_length = len + 2;
      // A match may not run over the chunk's end, since the chunk's size was fixed by its header.
      if (match_length > size_t(chunk_end - op)) return false;
      op = decode_support::copy_match(op, size_t(rep0) + 1, match_length, chunk_end);
    }
    // The locals are written back because the next chunk may continue without a reset.
    state = s;
    rep[0] = rep0;
    rep[1] = rep1;
    rep[2] = rep2;
    rep[3] = rep3;
    return !rc.overran;
  }
};

// An xz variable-length integer at *AT, below END: false when malformed.
bool read_number(const unsigned char*& at, const unsigned char* end, uint64_t& value) {
  value = 0;
  // Seven bits a byte, lowest first, the top bit meaning that more follow: 0xAC 0x02 is 44 + (2 <<
  // 7) = 300. Nine bytes give at most 63 bits.
  for (unsigned i = 0; i < 9; ++i) {
    if (at >= end) return false;
    unsigned char byte = *at++;
    value |= uint64_t(byte & 0x7F) << (7 * i);
    // A last byte of zero after others would be a longer spelling of the same number, so it is
    // refused; a lone zero is the number 0.
    if ((byte & 0x80) == 0) return byte != 0 || i == 0;
  }
  return false;
}

bool crc32_at(const unsigned char* data, size_t length, const unsigned char* stored) {
  return crc32_update(0, data, length) == load_le32(stored);
}

constexpr unsigned char stream_magic[6] = {0xFD, '7', 'z', 'X', 'Z', 0x00};
constexpr unsigned lzma2_filter = 0x21;

// The check's size for each check type the decoder takes.
int check_size(unsigned type) {
  switch (type) {
    case 0:
      return 0;
    case 1:
      return 4;
    case 4:
      return 8;
    default:
      // Unlisted types make read_layout refuse a stream that has a block.
      return -1;
  }
}

// The LZMA2 chunks of [IN, IN_END) into OUTPUT; END receives the first byte
// after the end chunk.
bool decode_lzma2(lzma_decoder& lzma, const unsigned char* in, const unsigned char* in_end,
                  unsigned char* output, size_t output_size, const unsigned char*& end) {
  unsigned char* op = output;
  unsigned char* out_end = output + output_size;
  unsigned char* dictionary = output;
  bool first = true;
  for (;;) {
    if (in >= in_end) return false;
    // 0 ends the data, 1 is an uncompressed chunk that resets the dictionary, 2 one that does not,
    // and 0x80 and up are LZMA chunks. The rest are refused.
    unsigned control = *in++;
    if (control == 0) break;
    if (control < 3) {
      if (in_end - in < 2) return false;
      // Sizes are stored less one, so a chunk is never empty and this one holds 1 to 65536 bytes.
      size_t size = (size_t(in[0]) << 8 | in[1]) + 1;
      in += 2;
      if (control == 1)
        dictionary = op;
      else if (first)
        return false;
      if (size > size_t(in_end - in) || size > size_t(out_end - op)) return false;
      std::memcpy(op, in, size);
      op += size;
      in += size;
      first = false;
      continue;
    }
    if (control < 0x80) return false;
    if (in_end - in < 4) return false;
    // The control byte's low five bits extend the size to 21 bits, so one chunk unpacks to at most
    // 2 MiB.
    size_t unpacked = ((size_t(control & 0x1F) << 16) | size_t(in[0]) << 8 | in[1]) + 1;
    size_t packed = (size_t(in[2]) << 8 | in[3]) + 1;
    in += 4;
    // 0 resets nothing, 1 the state, 2 the state and the properties, and 3 the dictionary as well.
    unsigned reset = (control >> 5) & 3;
    if (first && reset != 3) return false;
    if (reset == 3) dictionary = op;
    if (reset >= 2) {
      if (in >= in_end || !lzma.set_properties(*in++)) return false;
    } else if (!lzma.have_properties) {
      return false;
    }
    if (reset >= 1) lzma.reset_state();
    // chunk() trusts both limits it is given, so they are checked against the buffers first.
    if (packed > size_t(in_end - in) || unpacked > size_t(out_end - op)) return false;
    if (!lzma.chunk(in, in + packed, dictionary, op, op + unpacked)) return false;
    op += unpacked;
    in += packed;
    first = false;
  }
  end = in;
  // An end chunk that comes before the output is full is a failure too.
  return op == out_end;
}

// Where the parts of an xz stream of at most one block are.
struct xz_layout {
  // When this is false, CHECK_BYTES, BLOCK and HEADER_SIZE are left unset.
  bool has_block;
  unsigned check_type;
  size_t check_bytes;
  const unsigned char* block;
  size_t header_size;
  const unsigned char* index;
  // The block's header, compressed data and check together, without the padding between the last
  // two.
  uint64_t unpadded;
  uint64_t size;
};

// Checks the stream header and footer, the index and the block header.
bool read_layout(const unsigned char* input, size_t input_length, xz_layout& layout) {
  // The stream header and the footer take 12 bytes each.
  if (input_length < 24) return false;
  const unsigned char* end = input + input_length;
  // Stream header and footer.
  if (std::memcmp(input, stream_magic, 6) != 0 || input[6] != 0 || input[7] > 7 ||
      !crc32_at(input + 6, 2, input + 8))
    return false;
  layout.check_type = input[7];
  // The footer is a CRC of the six bytes after it, the index size, a copy of the header's flags,
  // and "YZ".
  const unsigned char* footer = end - 12;
  if (footer[10] != 'Y' || footer[11] != 'Z' || footer[8] != input[6] || footer[9] != input[7] ||
      !crc32_at(footer + 4, 6, footer))
    return false;
  // Stored in units of four bytes, less one: a stored 1 means 8 bytes. The 64-bit sum cannot wrap.
  uint64_t index_size = (uint64_t(load_le32(footer + 4)) + 1) * 4;
  if (index_size > uint64_t(footer - (input + 12))) return false;
  const unsigned char* index = footer - index_size;
  layout.index = index;
  // Index: no record or one.
  const unsigned char* at = index;
  if (*at++ != 0) return false;
  uint64_t records, unpadded = 0, uncompressed = 0;
  if (!read_number(at, footer, records) || records > 1) return false;
  if (records == 1 &&
      (!read_number(at, footer, unpadded) || !read_number(at, footer, uncompressed)))
    return false;
  // Zero bytes fill the index up to a multiple of four, counted from its own start.
  while ((at - index) % 4 != 0) {
    if (at >= footer || *at++ != 0) return false;
  }
  // Exactly the CRC must remain, so the records and the footer's index size have to agree.
  if (footer - at != 4 || !crc32_at(index, size_t(at - index), at)) return false;
  layout.has_block = records == 1;
  layout.size = uncompressed;
  layout.unpadded = unpadded;
  // With no block, nothing may stand between the stream header and the index.
  if (records == 0) return index == input + 12;
  int check_bytes = check_size(layout.check_type);
  if (check_bytes < 0) return false;
  layout.check_bytes = size_t(check_bytes);
  // Block header.
  const unsigned char* block = input + 12;
  // Also in units of four less one, so 2 means 12 bytes. A zero here would mark an index, not a
  // block.
  size_t header_size = (size_t(block[0]) + 1) * 4;
  if (block[0] == 0 || header_size > size_t(index - block)) return false;
  const unsigned char* header_end = block + header_size - 4;
  if (!crc32_at(block, header_size - 4, header_end)) return false;
  unsigned flags = block[1];
  // The low two bits are the number of filters less one, so zero means one filter; the other bits
  // tested are reserved.
  if ((flags & 0x3C) != 0 || (flags & 0x03) != 0) return false;
  at = block + 2;
  uint64_t ignored;
  // The optional sizes are stepped over; the layout takes its sizes from the index.
  if ((flags & 0x40) && !read_number(at, header_end, ignored)) return false;
  if ((flags & 0x80) && !read_number(at, header_end, ignored)) return false;
  // LZMA2 has one property byte, the dictionary size, at most 40. Its value is not needed further,
  // because matches reach back into the output itself.
  uint64_t filter, property_size;
  if (!read_number(at, header_end, filter) || filter != lzma2_filter ||
      !read_number(at, header_end, property_size) || property_size != 1 || at >= header_end ||
      *at++ > 40)
    return false;
  while (at < header_end) {
    if (*at++ != 0) return false;
  }
  layout.block = block;
  layout.header_size = header_size;
  // The first bound keeps the size within what pointer differences can hold; the second leaves no
  // negative length for the compressed data.
  return uncompressed <= SIZE_MAX / 2 && unpadded >= header_size + layout.check_bytes;
}

}  // namespace

uint32_t crc32_update(uint32_t crc, const unsigned char* data, size_t length) {
  // Inverting on entry and on return lets calls be chained: start from 0 and pass each result on
  // to the next piece. Empty data returns CRC unchanged.
  crc = ~crc;
  for (size_t i = 0; i < length; ++i) crc = crc32_table.entry[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

int xz_stream_size(const unsigned char* input, size_t input_length, uint64_t* size) {
  xz_layout layout;
  // Reads the layout without decoding the block, and leaves *SIZE untouched on failure.
  if (!read_layout(input, input_length, layout)) return 0;
  *size = layout.size;
  return 1;
}

int decode_xz_into(const unsigned char* input, size_t input_length, uint16_t* probabilities,
                   unsigned char* output, size_t output_length) {
  xz_layout layout;
  // The output must be exactly as long as the index says. On a later failure it may already be
  // partly written.
  if (!read_layout(input, input_length, layout) || layout.size != output_length) return 0;
  if (!layout.has_block) return 1;
  lzma_decoder lzma{probabilities};
  const unsigned char* data_start = layout.block + layout.header_size;
  const unsigned char* data_end = nullptr;
  // The index bounds the input, so a chunk cannot read into it.
  if (!decode_lzma2(lzma, data_start, layout.index, output, output_length, data_end)) return 0;
  // Padding to four bytes, the check, then the index.
  size_t compressed = size_t(data_end - data_start);
  // The length really used must match the index's record.
  if (layout.unpadded != layout.header_size + compressed + layout.check_bytes) return 0;
  const unsigned char* p = data_end;
  // Padding is counted from the block's start: a 12-byte header and 101 bytes of data need three
  // zeros to reach 116.
  while ((p - layout.block) % 4 != 0) {
    if (p >= layout.index || *p++ != 0) return 0;
  }
  if (size_t(layout.index - p) != layout.check_bytes) return 0;
  if (layout.check_type == 1 && !crc32_at(output, output_length, p)) return 0;
  return 1;
}

}  // namespace pellory
