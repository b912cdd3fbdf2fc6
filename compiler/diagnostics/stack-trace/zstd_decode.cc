// Zstandard frames: one frame of one segment whose content size is known.
#include <cstring>

#include "compiler/diagnostics/stack-trace/decode_support.h"
#include "compiler/diagnostics/stack-trace/decompress.h"

namespace pellory {
namespace {

using decode_support::copy_match;
using decode_support::load_le16;
using decode_support::load_le32;
using decode_support::load_le64;

constexpr uint32_t frame_magic = 0xFD2FB528u;

// The position of the highest set bit, so 20 gives 4. V must not be zero, for which __builtin_clz
// has no defined result.
inline unsigned high_bit(uint32_t v) { return 31 - unsigned(__builtin_clz(v)); }

// The bits of a backward bit stream: written from the end of its bytes
// towards the start, its last byte closed by a mark bit.  CONTAINER holds
// the eight bytes at PTR; CONSUMED counts its bits already used, from the
// top.  Past the start of the stream the reader gives zero bits, and
// CONSUMED goes beyond 64.
struct backward_bits {
  const unsigned char* start;
  const unsigned char* ptr;
  uint64_t container;
  unsigned consumed;

  bool init(const unsigned char* src, size_t size) {
    // Without a set bit in the last byte there is no mark, and so no way to tell where the bits
    // begin.
    if (size == 0 || src[size - 1] == 0) return false;
    start = src;
    // Counts the mark and the zeros above it, all of which are skipped: a last byte of 0x10 gives
    // 8 - 4 = 4.
    unsigned mark = 8 - high_bit(src[size - 1]);
    if (size >= 8) {
      ptr = src + size - 8;
      container = load_le64(ptr);
      consumed = mark;
    } else {
      ptr = src;
      container = 0;
      for (size_t i = 0; i < size; ++i) container |= uint64_t(src[i]) << (8 * i);
      // A short stream sits in the low bytes, and the missing high bytes count as used. Three
      // bytes start at 40 plus the mark. PTR equals START from the beginning, so reload never
      // loads eight bytes from such a stream.
      consumed = mark + unsigned(8 - size) * 8;
    }
    return true;
  }
  // N bits (at most 56 after a reload that gave `more`), no check.
  uint64_t peek_fast(unsigned n) const { return ((container << consumed) >> 1) >> (63 - n); }
  // Guards the shift, which is undefined from 64 on, and supplies the zero bits past the start.
  uint64_t peek(unsigned n) const { return consumed >= 64 ? 0 : peek_fast(n); }
  uint64_t read(unsigned n) {
    uint64_t v = peek(n);
    consumed += n;
    return v;
  }
  // `more` promises at most 7 used bits, so at least 57 are ready. `last_bytes` means that PTR is
  // at the start and fewer may be left, `done` that every bit is used, and `overflow` that more
  // were taken than existed.
  enum status { more, last_bytes, done, overflow };
  status reload() {
    if (consumed > 64) return overflow;
    // At most 64 bits are used here, so PTR moves back by 8 bytes at most and cannot pass START.
    if (ptr - start >= 8) {
      ptr -= consumed >> 3;
      consumed &= 7;
      container = load_le64(ptr);
      return more;
    }
    if (ptr == start) return consumed == 64 ? done : last_bytes;
    size_t back = consumed >> 3;
    // Near the start PTR moves only as far as it can, and the rest stays counted. With 3 bytes
    // left and 45 bits used, it moves 3 bytes and CONSUMED becomes 21.
    if (back > size_t(ptr - start)) back = size_t(ptr - start);
    ptr -= back;
    consumed -= unsigned(back) * 8;
    container = load_le64(ptr);
    return ptr == start ? last_bytes : more;
  }
  // True when every bit was used and none beyond. It needs a reload beforehand, since PTR may
  // still be short of the start.
  bool finished() const { return ptr == start && consumed == 64; }
};

// A decoding table entry of a finite-state code: the next state's base,
// the bits that complete it, and for the sequence codes the value's base
// and its extra bits.
struct fse_entry {
  uint16_t next_state;
  uint8_t state_bits;
  uint8_t extra_bits;
  uint32_t base;
};

// One cell of the literals' table, indexed by the next huffman_bits bits of the stream; BITS is
// how many of them the symbol really uses.
struct huffman_entry {
  uint8_t symbol;
  uint8_t bits;
};

// Eleven bits mean up to 2048 cells, the room decode_zstd_frame sets aside.
constexpr unsigned huffman_max_bits = 11;

// The value bases and extra bits of the sequence codes.
constexpr uint32_t literal_length_base[36] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,   9,   10,  11,   12,   13,   14,   15,    16,    18,
    20, 22, 24, 28, 32, 40, 48, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768, 65536};
// A code covers its base and the 2^extra - 1 values after it: code 24 starts at 48 with 4 extra
// bits and ends at 63, just before code 25.
constexpr uint8_t literal_length_extra[36] = {0, 0, 0, 0, 0, 0,  0,  0,  0,  0,  0,  0,
                                              0, 0, 0, 0, 1, 1,  1,  1,  2,  2,  3,  3,
                                              4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
constexpr uint32_t match_length_base[53] = {
    3,  4,  5,  6,  7,  8,  9,  10,  11,  12,  13,   14,   15,   16,   17,    18,    19,   20,
    21, 22, 23, 24, 25, 26, 27, 28,  29,  30,  31,   32,   33,   34,   35,    37,    39,   41,
    43, 47, 51, 59, 67, 83, 99, 131, 259, 515, 1027, 2051, 4099, 8195, 16387, 32771, 65539};
constexpr uint8_t match_length_extra[53] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  0,  0,  0,  0,  0,  0, 0,
    0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 3, 3, 4, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
// Code i stands for 2^i plus i extra bits, so code 5 covers 32 to 63. These are not yet distances:
// execute_sequences subtracts 3 from larger values and takes 1 to 3 as references to recent
// offsets.
struct offset_codes {
  uint32_t base[32] = {};
  uint8_t extra[32] = {};
  constexpr offset_codes() {
    for (unsigned i = 0; i < 32; ++i) {
      base[i] = uint32_t(1) << i;
      extra[i] = uint8_t(i);
    }
  }
};
constexpr offset_codes offset_code{};

// The predefined distributions.
constexpr int16_t literal_length_default[36] = {4, 3, 2, 2, 2, 2, 2, 2, 2,  2,  2,  2,
                                                2, 1, 1, 1, 2, 2, 2, 2, 2,  2,  2,  2,
                                                2, 3, 2, 1, 1, 1, 1, 1, -1, -1, -1, -1};
constexpr int16_t match_length_default[53] = {
    1, 4, 3, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  1,  1,  1,  1,  1,  1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, -1, -1, -1, -1, -1, -1, -1};
// A count of -1 is a symbol rarer than one cell that still gets a cell. Counting those as one, the
// 29 entries add up to 32, the size of a table of accuracy 5.
constexpr int16_t offset_default[29] = {1, 1, 1, 1, 1, 1, 2, 2, 2, 1,  1,  1,  1,  1, 1,
                                        1, 1, 1, 1, 1, 1, 1, 1, 1, -1, -1, -1, -1, -1};

// What one kind of sequence code needs.
struct code_kind {
  const uint32_t* base;
  const uint8_t* extra;
  unsigned max_symbol;
  // Limits the table to the room reserved for it: 9 means 512 entries, 8 means 256.
  unsigned max_accuracy;
  const int16_t* defaults;
  unsigned default_count;
  unsigned default_accuracy;
};
constexpr code_kind literal_lengths{
    literal_length_base, literal_length_extra, 35, 9, literal_length_default, 36, 6};
constexpr code_kind offsets{offset_code.base, offset_code.extra, 31, 8, offset_default, 29, 5};
constexpr code_kind match_lengths{
    match_length_base, match_length_extra, 52, 9, match_length_default, 53, 6};

// Builds the decoding table of the normalized counts NORM (COUNT symbols)
// at ACCURACY into TABLE; with no KIND the symbol goes into the base.
bool build_fse_table(const int16_t* norm, unsigned count, unsigned accuracy, fse_entry* table,
                     const code_kind* kind) {
  // ACCURACY may be at most 9 and COUNT at most 64, the sizes of the local arrays.
  unsigned size = 1u << accuracy;
  unsigned high = size - 1;
  uint16_t next[64];
  unsigned char symbols[512];
  for (unsigned s = 0; s < count; ++s) {
    // Rare symbols take single cells from the top down. HIGH ends as the last cell left for the
    // others.
    if (norm[s] == -1) {
      if (high == 0) return false;
      symbols[high--] = (unsigned char)s;
      next[s] = 1;
    } else {
      next[s] = uint16_t(norm[s]);
    }
  }
  // The step spreads a symbol's cells over the table. It is odd for the sizes used, 43 for 64
  // cells, so it shares no factor with the size and visits every cell before it repeats.
  unsigned step = (size >> 1) + (size >> 3) + 3, mask = size - 1, position = 0;
  for (unsigned s = 0; s < count; ++s) {
    for (int i = 0; i < norm[s]; ++i) {
      symbols[position] = (unsigned char)s;
      // Cells above HIGH already belong to rare symbols and are passed over.
      do position = (position + step) & mask;
      while (position > high);
    }
  }
  // The walk is back at 0 once all free cells are filled; counts that do not fit the table end
  // elsewhere.
  if (position != 0) return false;
  for (unsigned u = 0; u < size; ++u) {
    unsigned s = symbols[u];
    // A symbol with count c numbers its cells c to 2c - 1, and from these come ranges that
    // together cover all states. At accuracy 6 with count 3, the numbers 3, 4 and 5 read 5, 4 and
    // 4 bits from bases 32, 0 and 16, covering 32-63, 0-15 and 16-31.
    unsigned n = next[s]++;
    unsigned bits = accuracy - high_bit(n);
    fse_entry& e = table[u];
    e.next_state = uint16_t((n << bits) - size);
    e.state_bits = uint8_t(bits);
    e.extra_bits = kind ? kind->extra[s] : 0;
    e.base = kind ? kind->base[s] : s;
  }
  return true;
}

// Reads the normalized counts of a table description at [AT, END): the
// bytes it took, or 0 when it is malformed.
size_t read_fse_counts(const unsigned char* at, const unsigned char* end, unsigned max_symbol,
                       unsigned max_accuracy, int16_t* norm, unsigned& count, unsigned& accuracy) {
  size_t available = size_t(end - at) * 8, position = 0;
  // Looks at the next N bits without advancing; the callers move POSITION themselves. Bytes past
  // END read as zero, so overruns are found by comparing POSITION with AVAILABLE.
  auto bits = [&](unsigned n) -> uint32_t {
    uint32_t v = 0;
    size_t byte = position >> 3;
    for (unsigned i = 0; i < 4 && at + byte + i < end; ++i) v |= uint32_t(at[byte + i]) << (8 * i);
    return (v >> (position & 7)) & ((1u << n) - 1);
  };
  if (available < 4) return 0;
  accuracy = bits(4) + 5;
  position = 4;
  if (accuracy > max_accuracy) return 0;
  // REMAINING is kept one above the cells still to give out, so 1 means that the table is full.
  // THRESHOLD is the largest power of two not above it.
  int remaining = (1 << accuracy) + 1, threshold = 1 << accuracy;
  unsigned width = accuracy + 1, symbol = 0;
  bool previous_zero = false;
  while (remaining > 1) {
    if (previous_zero) {
      for (;;) {
        // After a zero count, two bits tell how many more zeros follow, and 3 means that another
        // pair comes after. Pairs 3, 3, 1 add seven zeros.
        unsigned repeat = bits(2);
        position += 2;
        for (unsigned i = 0; i < repeat; ++i) {
          if (symbol > max_symbol) return 0;
          norm[symbol++] = 0;
        }
        if (repeat != 3 || position > available) break;
      }
    }
    if (symbol > max_symbol || position > available) return 0;
    // Not all values of WIDTH bits are possible, so the lowest MAX of them are a bit shorter. At
    // the start with accuracy 5, REMAINING is 33 and MAX is 30: values 0 to 29 take 5 bits and the
    // others, up to 33, take 6.
    int max = (2 * threshold - 1) - remaining;
    int value = int(bits(width));
    if ((value & (threshold - 1)) < max) {
      value &= threshold - 1;
      position += width - 1;
    } else {
      value &= 2 * threshold - 1;
      if (value >= threshold) value -= max;
      position += width;
    }
    // Counts are stored plus one, so 0 means the rare -1, which uses up one cell like a count of
    // 1.
    int c = value - 1;
    remaining -= c < 0 ? -c : c;
    norm[symbol++] = int16_t(c);
    previous_zero = c == 0;
    if (remaining < 1) return 0;
    // As fewer cells remain, smaller values suffice and the width shrinks with them.
    while (remaining < threshold) {
      --width;
      threshold >>= 1;
    }
  }
  if (remaining != 1 || position > available) return 0;
  count = symbol;
  // The description ends on a whole byte; unused bits of the last one are skipped.
  return (position + 7) / 8;
}

// The per-frame decoder.
struct frame_decoder {
  // What outlives a block: the place in the output, the tables with their accuracies, and the
  // three recent offsets. Later blocks may refer to any of these, so one decoder serves the whole
  // frame and the blocks must be decoded in order.
  unsigned char* out_start;
  unsigned char* out;
  unsigned char* out_end;
  huffman_entry* huffman;
  fse_entry* tables[3];  // literal lengths, offsets, match lengths
  unsigned huffman_bits = 0;
  // Set once a table has been built. Until then, a block that asks for the previous table is
  // refused.
  bool huffman_valid = false;
  bool table_valid[3] = {};
  uint32_t rep[3] = {1, 4, 8};

  bool read_huffman_table(const unsigned char*& at, const unsigned char* end) {
    if (at >= end) return false;
    unsigned header = *at++;
    unsigned char weights[256];
    unsigned count = 0;
    // From 128 on, the weights follow directly, four bits each with the high half first: 128 means
    // one weight and 255 means 128. Below that, the header is the byte length of a finite-state
    // coded list.
    if (header >= 128) {
      count = header - 127;
      size_t bytes = (count + 1) / 2;
      if (bytes > size_t(end - at)) return false;
      for (unsigned i = 0; i < count; ++i) weights[i] = (i & 1) ? at[i / 2] & 0x0F : at[i / 2] >> 4;
      at += bytes;
    } else {
      if (header > size_t(end - at)) return false;
      const unsigned char* stream_end = at + header;
      int16_t norm[16];
      unsigned symbols, accuracy;
      size_t used = read_fse_counts(at, stream_end, 15, 6, norm, symbols, accuracy);
      if (used == 0) return false;
      fse_entry table[64];
      if (!build_fse_table(norm, symbols, accuracy, table, nullptr)) return false;
      backward_bits bb;
      if (!bb.init(at + used, size_t(stream_end - (at + used)))) return false;
      unsigned state1 = unsigned(bb.read(accuracy));
      unsigned state2 = unsigned(bb.read(accuracy));
      // Two states take turns on one bit stream. When a read goes past its start, the other state
      // still holds one symbol, which is the last weight. Stopping at 255 leaves room for the
      // implied weight added below.
      for (;;) {
        if (bb.reload() == backward_bits::overflow || count >= 255) return false;
        const fse_entry& e1 = table[state1];
        weights[count++] = (unsigned char)e1.base;
        state1 = e1.next_state + unsigned(bb.read(e1.state_bits));
        if (bb.reload() == backward_bits::overflow) {
          if (count >= 255) return false;
          weights[count++] = (unsigned char)table[state2].base;
          break;
        }
        if (count >= 255) return false;
        const fse_entry& e2 = table[state2];
        weights[count++] = (unsigned char)e2.base;
        state2 = e2.next_state + unsigned(bb.read(e2.state_bits));
        if (bb.reload() == backward_bits::overflow) {
          if (count >= 255) return false;
          weights[count++] = (unsigned char)table[state1].base;
          break;
        }
      }
      at = stream_end;
    }
    // Weight w stands for 2^(w - 1) cells. The last symbol's weight is not stored: it is whatever
    // fills the table to the next power of two. Weights 2 and 1 total 3, so the table has 4 cells
    // and the missing weight is 1.
    uint32_t total = 0;
    for (unsigned i = 0; i < count; ++i) {
      if (weights[i] > huffman_max_bits) return false;
      if (weights[i] != 0) total += 1u << (weights[i] - 1);
    }
    if (total == 0) return false;
    unsigned bits = high_bit(total) + 1;
    if (bits > huffman_max_bits) return false;
    uint32_t rest = (1u << bits) - total;
    // The remainder must itself be a power of two, or no single weight could fill it. It is never
    // zero, since BITS makes the table larger than TOTAL.
    if ((rest & (rest - 1)) != 0) return false;
    weights[count++] = (unsigned char)(high_bit(rest) + 1);
    // Longest codes first, each weight's symbols in their order.
    unsigned rank_start[huffman_max_bits + 2] = {};
    // Each weight's cells are added one place up, so that the running sum turns rank_start[w] into
    // the first cell of weight w. Weights 2, 1, 1 put weight 1 at cell 0 and weight 2 at cell 2.
    for (unsigned i = 0; i < count; ++i)
      if (weights[i] != 0) rank_start[weights[i] + 1] += 1u << (weights[i] - 1);
    for (unsigned w = 2; w <= huffman_max_bits + 1; ++w) rank_start[w] += rank_start[w - 1];
    for (unsigned i = 0; i < count; ++i) {
      unsigned w = weights[i];
      if (w == 0) continue;
      unsigned n = 1u << (w - 1);
      // A code shorter than BITS is followed by bits of the next symbols, so its entry is repeated
      // for every value they can have. With BITS at 2, weight 2 is a 1-bit code filling two cells.
      huffman_entry e{(unsigned char)i, (unsigned char)(bits + 1 - w)};
      huffman_entry* cell = huffman + rank_start[w];
      for (unsigned k = 0; k < n; ++k) cell[k] = e;
      rank_start[w] += n;
    }
    huffman_bits = bits;
    huffman_valid = true;
    return true;
  }

  // N literals of one Huffman stream [SRC, SRC + SIZE) into DEST.
  bool huffman_stream(const unsigned char* src, size_t size, unsigned char* dest, size_t n) {
    backward_bits bb;
    if (!bb.init(src, size)) return false;
    const huffman_entry* table = huffman;
    const unsigned bits = huffman_bits;
    unsigned char* end = dest + n;
    // Four symbols of at most 11 bits use 44 of the 57 bits that `more` promises, so one reload
    // and unchecked peeks suffice for each round.
    while (!decode_support::plain_decoding && end - dest >= 4 &&
           bb.reload() == backward_bits::more) {
      for (int k = 0; k < 4; ++k) {
        const huffman_entry e = table[bb.peek_fast(bits)];
        bb.consumed += e.bits;
        *dest++ = e.symbol;
      }
    }
    // The rest goes one symbol at a time with a reload before each, as few bits may be left.
    while (dest < end) {
      if (bb.reload() == backward_bits::overflow) return false;
      const huffman_entry e = table[bb.peek(bits)];
      bb.consumed += e.bits;
      *dest++ = e.symbol;
    }
    // Moves PTR down to the start so that finished() can tell whether the stream was used up
    // exactly.
    bb.reload();
    return bb.finished();
  }

  // Four streams decoded side by side.
  bool huffman_four_streams(const unsigned char* src, size_t size, unsigned char* dest, size_t n) {
    // Three 2-byte sizes and at least one byte for each stream. The fourth size is not stored but
    // is what remains.
    if (size < 10) return false;
    size_t sizes[4];
    sizes[0] = load_le16(src);
    sizes[1] = load_le16(src + 2);
    sizes[2] = load_le16(src + 4);
    size_t rest = size - 6;
    if (sizes[0] + sizes[1] + sizes[2] > rest) return false;
    sizes[3] = rest - sizes[0] - sizes[1] - sizes[2];
    // The first three streams give equal parts and the last gives the rest: 10 literals split into
    // 3, 3, 3 and 1. For 5 the part is 2, and three of those are already too many, so it is
    // refused.
    size_t segment = (n + 3) / 4;
    if (segment * 3 > n) return false;
    const unsigned char* at = src + 6;
    backward_bits bb[4];
    unsigned char* op[4];
    unsigned char* op_end[4];
    for (int i = 0; i < 4; ++i) {
      if (!bb[i].init(at, sizes[i])) return false;
      at += sizes[i];
      op[i] = dest + segment * i;
      op_end[i] = i < 3 ? op[i] + segment : dest + n;
    }
    const huffman_entry* table = huffman;
    const unsigned bits = huffman_bits;
    while (!decode_support::plain_decoding) {
      // Testing the first and last streams covers the middle two, which are as long as the first
      // and advance with it.
      if (op_end[3] - op[3] < 4 || op_end[0] - op[0] < 4) break;
      // If this stops halfway, some streams have been reloaded and others not; a further reload
      // below loses no bits.
      if (bb[0].reload() != backward_bits::more || bb[1].reload() != backward_bits::more ||
          bb[2].reload() != backward_bits::more || bb[3].reload() != backward_bits::more)
        break;
      for (int k = 0; k < 4; ++k) {
        for (int i = 0; i < 4; ++i) {
          const huffman_entry e = table[bb[i].peek_fast(bits)];
          bb[i].consumed += e.bits;
          *op[i]++ = e.symbol;
        }
      }
    }
    // Each stream is finished alone and must end exactly at its start, which also catches wrong
    // sizes.
    for (int i = 0; i < 4; ++i) {
      while (op[i] < op_end[i]) {
        if (bb[i].reload() == backward_bits::overflow) return false;
        const huffman_entry e = table[bb[i].peek(bits)];
        bb[i].consumed += e.bits;
        *op[i]++ = e.symbol;
      }
      bb[i].reload();
      if (!bb[i].finished()) return false;
    }
    return true;
  }

  // The table of one sequence code in MODE, its description read at AT.
  bool sequence_table(unsigned which, unsigned mode, const code_kind& kind,
                      const unsigned char*& at, const unsigned char* end, unsigned& accuracy,
                      unsigned* accuracies) {
    fse_entry* table = tables[which];
    // Modes: 0 takes the predefined distribution, 1 a single symbol, 2 a described table, and 3
    // the table left by an earlier block.
    switch (mode) {
      case 0:
        // The predefined counts fill 64, 32 and 64 cells exactly, so this cannot fail.
        build_fse_table(kind.defaults, kind.default_count, kind.default_accuracy, table, &kind);
        accuracies[which] = kind.default_accuracy;
        break;
      case 1: {
        if (at >= end || *at > kind.max_symbol) return false;
        unsigned s = *at++;
        // A table of one cell that leads back to itself. With accuracy 0, neither the first state
        // nor any later one takes bits.
        table[0] = fse_entry{0, 0, kind.extra[s], kind.base[s]};
        accuracies[which] = 0;
        break;
      }
      case 2: {
        int16_t norm[64];
        unsigned count;
        size_t used =
            read_fse_counts(at, end, kind.max_symbol, kind.max_accuracy, norm, count, accuracy);
        if (used == 0 || !build_fse_table(norm, count, accuracy, table, &kind)) return false;
        at += used;
        accuracies[which] = accuracy;
        break;
      }
      default:
        if (!table_valid[which]) return false;
        break;
    }
    table_valid[which] = true;
    return true;
  }

  // The table sizes in bits, kept between blocks because a reused table needs its accuracy for
  // reading the first state.
  unsigned accuracies[3] = {};

  bool compressed_block(const unsigned char* p, const unsigned char* end) {
    // Literals.
    if (p >= end) return false;
    // Literals are stored as they are (0), as one repeated byte (1), Huffman coded with a new
    // table (2) or with the previous one (3).
    unsigned type = p[0] & 3, format = (p[0] >> 2) & 3;
    const unsigned char* literals;
    const unsigned char* literals_end;
    bool in_output;
    size_t regenerated;
    if (type < 2) {
      // Formats 0 and 2 both mean one byte, because the size then starts at bit 3 and takes in the
      // upper format bit: 0x51 is a repeated byte, 10 times.
      size_t header = format == 1 ? 2 : format == 3 ? 3 : 1;
      if (size_t(end - p) < header) return false;
      regenerated = header == 1   ? p[0] >> 3
                    : header == 2 ? (p[0] >> 4) + (size_t(p[1]) << 4)
                                  : (p[0] >> 4) + (size_t(p[1]) << 4) + (size_t(p[2]) << 12);
      p += header;
      if (type == 0) {
        if (regenerated > size_t(end - p)) return false;
        // Raw literals are used where they lie in the input, without a copy.
        literals = p;
        in_output = false;
        p += regenerated;
      } else {
        if (p >= end || regenerated > size_t(out_end - out)) return false;
        // Generated literals go to the very end of the output space, so no buffer is needed.
        // Sequences write from the front and must not catch up with literals still unread.
        unsigned char* tail = out_end - regenerated;
        if (regenerated > 0) std::memset(tail, *p, regenerated);
        ++p;
        literals = tail;
        in_output = true;
      }
    } else {
      // The two sizes have 10 bits each in three bytes, 14 in four or 18 in five.
      size_t header = format < 2 ? 3 : format == 2 ? 4 : 5;
      if (size_t(end - p) < header) return false;
      size_t compressed;
      if (header == 3) {
        uint32_t v = p[0] | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
        regenerated = (v >> 4) & 0x3FF;
        compressed = (v >> 14) & 0x3FF;
      } else if (header == 4) {
        uint32_t v = load_le32(p);
        regenerated = (v >> 4) & 0x3FFF;
        compressed = (v >> 18) & 0x3FFF;
      } else {
        uint64_t v = load_le32(p) | uint64_t(p[4]) << 32;
        regenerated = (v >> 4) & 0x3FFFF;
        compressed = (v >> 22) & 0x3FFFF;
      }
      p += header;
      if (compressed > size_t(end - p) || regenerated > size_t(out_end - out)) return false;
      const unsigned char* q = p;
      const unsigned char* q_end = p + compressed;
      if (type == 2) {
        // Moves Q past the table description, leaving it at the streams.
        if (!read_huffman_table(q, q_end)) return false;
      } else if (!huffman_valid) {
        return false;
      }
      unsigned char* tail = out_end - regenerated;
      // Format 0 is a single stream; the other formats have four.
      bool ok = format == 0 ? huffman_stream(q, size_t(q_end - q), tail, regenerated)
                            : huffman_four_streams(q, size_t(q_end - q), tail, regenerated);
      if (!ok) return false;
      literals = tail;
      in_output = true;
      p = q_end;
    }
    literals_end = literals + regenerated;
    // Sequences.
    if (p >= end) return false;
    size_t sequences = *p++;
    // Counts below 128 take one byte and those up to 0x7EFF two: 0x81 0x05 is (1 << 8) + 5 = 261.
    // A first byte of 255 adds two more bytes to 0x7F00.
    if (sequences >= 128) {
      if (sequences < 255) {
        if (p >= end) return false;
        sequences = ((sequences - 128) << 8) + *p++;
      } else {
        if (end - p < 2) return false;
        sequences = load_le16(p) + 0x7F00;
        p += 2;
      }
    }
    const unsigned char* lit = literals;
    if (sequences > 0) {
      if (p >= end) return false;
      unsigned modes = *p++;
      // The low two bits are reserved. The three descriptions follow in the order of the calls
      // below, each call moving P to the next.
      if ((modes & 3) != 0) return false;
      unsigned accuracy;
      if (!sequence_table(0, modes >> 6, literal_lengths, p, end, accuracy, accuracies) ||
          !sequence_table(1, (modes >> 4) & 3, offsets, p, end, accuracy, accuracies) ||
          !sequence_table(2, (modes >> 2) & 3, match_lengths, p, end, accuracy, accuracies))
        return false;
      // Moves LIT past the literals that the sequences used; what is left is copied below.
      if (!execute_sequences(p, end, sequences, lit, literals_end, in_output)) return false;
    } else if (p != end) {
      return false;
    }
    // The literals after the last sequence.
    size_t left = size_t(literals_end - lit);
    if (left > size_t(out_end - out)) return false;
    // Literals at the end of the output may overlap their destination, hence memmove.
    if (left > 0) std::memmove(out, lit, left);
    out += left;
    return true;
  }

  bool execute_sequences(const unsigned char* p, const unsigned char* end, size_t sequences,
                         const unsigned char*& lit_ref, const unsigned char* literals_end,
                         bool in_output) {
    backward_bits bb;
    if (!bb.init(p, size_t(end - p))) return false;
    const fse_entry* ll_table = tables[0];
    const fse_entry* of_table = tables[1];
    const fse_entry* ml_table = tables[2];
    // The format fixes this order of first states: literal length, offset, match length.
    unsigned ll_state = unsigned(bb.read(accuracies[0]));
    unsigned of_state = unsigned(bb.read(accuracies[1]));
    unsigned ml_state = unsigned(bb.read(accuracies[2]));
    if (bb.reload() == backward_bits::overflow) return false;
    // Locals stand in for the members during the loop and are stored back on success alone.
    const unsigned char* lit = lit_ref;
    unsigned char* op = out;
    unsigned char* const start = out_start;
    unsigned char* const limit_end = out_end;
    uint32_t r0 = rep[0], r1 = rep[1], r2 = rep[2];
    while (sequences > 0) {
      const fse_entry& ll_e = ll_table[ll_state];
      const fse_entry& of_e = of_table[of_state];
      const fse_entry& ml_e = ml_table[ml_state];
      // The extra bits come in a fixed order: offset, match length, literal length. The first two
      // take at most 31 + 16 = 47 bits, which fit after a reload; the literal length and the state
      // bits wait for the next one.
      uint32_t offset_value = of_e.base + uint32_t(bb.read(of_e.extra_bits));
      size_t ml = ml_e.base + size_t(bb.read(ml_e.extra_bits));
      if (bb.reload() == backward_bits::overflow) return false;
      size_t ll = ll_e.base + size_t(bb.read(ll_e.extra_bits));
      uint32_t offset;
      if (offset_value > 3) {
        offset = offset_value - 3;
        r2 = r1;
        r1 = r0;
        r0 = offset;
      } else {
        // With no literals before the match the choice moves on by one. From offsets 1, 4, 8,
        // value 1 then picks 4 and leaves 4, 1, 8. Index 3 means the latest offset less one, which
        // may come to 0 and is refused below.
        unsigned index = offset_value - 1 + (ll == 0 ? 1 : 0);
        if (index == 0) {
          offset = r0;
        } else if (index == 1) {
          offset = r1;
          r1 = r0;
          r0 = offset;
        } else {
          offset = index == 2 ? r2 : r0 - 1;
          r2 = r1;
          r1 = r0;
          r0 = offset;
        }
      }
      // No state follows the last sequence, so reading bits for one would run past the stream.
      if (--sequences > 0) {
        ll_state = ll_e.next_state + unsigned(bb.read(ll_e.state_bits));
        ml_state = ml_e.next_state + unsigned(bb.read(ml_e.state_bits));
        of_state = of_e.next_state + unsigned(bb.read(of_e.state_bits));
      }
      if (bb.reload() == backward_bits::overflow) return false;
      // The literals, then the match.
      if (ll > size_t(literals_end - lit)) return false;
      // The first byte that must not be overwritten: the literals after this run when they lie in
      // the output, or else the output's end.
      unsigned char* keep = in_output ? const_cast<unsigned char*>(lit) + ll : limit_end;
      if (ll > size_t(keep - op)) return false;
      // Copying in blocks of 16 may go beyond the run, as 20 literals copy 32 bytes and none copy
      // 16. So both sides need 16 spare bytes, and literals in the output must be at least 16
      // ahead, so that no block overlaps its source or overwrites literals still to be read.
      if (!decode_support::plain_decoding && size_t(keep - op) >= ll + 16 &&
          size_t(literals_end - lit) >= ll + 16 && (!in_output || lit - op >= 16)) {
        unsigned char* d = op;
        const unsigned char* s = lit;
        unsigned char* e = op + ll;
        do {
          std::memcpy(d, s, 16);
          d += 16;
          s += 16;
        } while (d < e);
      } else if (ll > 0) {
        std::memmove(op, lit, ll);
      }
      op += ll;
      lit += ll;
      // The match has to start within the output written so far and end before KEEP.
      if (offset == 0 || offset > size_t(op - start) || ml > size_t(keep - op)) return false;
      op = copy_match(op, offset, ml, keep);
    }
    // Leftover bits mean that the stream and the sequence count disagree.
    if (!bb.finished()) return false;
    rep[0] = r0;
    rep[1] = r1;
    rep[2] = r2;
    out = op;
    lit_ref = lit;
    return true;
  }
};

struct frame_header {
  // Bytes up to the first block, the magic number included.
  size_t size;
  uint64_t content_size;
  bool checksum;
};

bool read_frame_header(const unsigned char* in, size_t length, frame_header& header) {
  // Six bytes are the least: the magic number, the descriptor and a one-byte size.
  if (length < 6 || load_le32(in) != frame_magic) return false;
  unsigned descriptor = in[4];
  unsigned size_flag = descriptor >> 6;
  bool single_segment = (descriptor >> 5) & 1;
  // Single-segment frames always state their content size and have no window byte. The other bits
  // tested are a reserved one and the dictionary ID's size, so no ID follows.
  if (!single_segment || (descriptor & 0x08) != 0 || (descriptor & 0x03) != 0) return false;
  static constexpr unsigned size_bytes[4] = {1, 2, 4, 8};
  size_t n = size_bytes[size_flag];
  if (length < 5 + n) return false;
  const unsigned char* s = in + 5;
  // The two-byte form starts at 256, since smaller sizes fit in one byte: a stored 300 means 556.
  header.content_size = n == 1   ? s[0]
                        : n == 2 ? load_le16(s) + 256
                        : n == 4 ? load_le32(s)
                                 : load_le64(s);
  header.size = 5 + n;
  header.checksum = (descriptor >> 2) & 1;
  return true;
}

}  // namespace

namespace {

constexpr uint64_t Xxh_Prime_1 = 0x9E3779B185EBCA87u;
constexpr uint64_t Xxh_Prime_2 = 0xC2B2AE3D27D4EB4Fu;
constexpr uint64_t Xxh_Prime_3 = 0x165667B19E3779F9u;
constexpr uint64_t Xxh_Prime_4 = 0x85EBCA77C2B2AE63u;
constexpr uint64_t Xxh_Prime_5 = 0x27D4EB2F165667C5u;

// BITS must be from 1 to 63, as a shift by 64 is undefined.
uint64_t rotate_left(uint64_t value, int bits) { return (value << bits) | (value >> (64 - bits)); }

// All arithmetic here is unsigned and meant to wrap modulo 2^64.
uint64_t xxh64_round(uint64_t accumulator, uint64_t lane) {
  accumulator += lane * Xxh_Prime_2;
  return rotate_left(accumulator, 31) * Xxh_Prime_1;
}

uint64_t xxh64_merge(uint64_t hash, uint64_t accumulator) {
  hash ^= xxh64_round(0, accumulator);
  return hash * Xxh_Prime_1 + Xxh_Prime_4;
}

}  // namespace

uint64_t xxh64(const unsigned char* data, size_t length, uint64_t seed) {
  const unsigned char* p = data;
  const unsigned char* const end = data + length;
  uint64_t hash;
  // Inputs under 32 bytes skip the lanes and start from the seed and one prime.
  if (length >= 32) {
    // Four lanes over each stripe of 32 bytes.
    uint64_t lanes[4] = {seed + Xxh_Prime_1 + Xxh_Prime_2, seed + Xxh_Prime_2, seed,
                         seed - Xxh_Prime_1};
    for (; end - p >= 32; p += 32)
      for (int i = 0; i < 4; ++i) lanes[i] = xxh64_round(lanes[i], load_le64(p + 8 * i));
    hash = rotate_left(lanes[0], 1) + rotate_left(lanes[1], 7) + rotate_left(lanes[2], 12) +
           rotate_left(lanes[3], 18);
    for (uint64_t lane : lanes) hash = xxh64_merge(hash, lane);
  } else {
    hash = seed + Xxh_Prime_5;
  }
  // The whole length goes in before the tail. After the stripes come words of 8 bytes, then at
  // most one of 4, then single bytes: 47 bytes are one stripe, one 8, one 4 and three singles.
  hash += length;
  for (; end - p >= 8; p += 8) {
    hash ^= xxh64_round(0, load_le64(p));
    hash = rotate_left(hash, 27) * Xxh_Prime_1 + Xxh_Prime_4;
  }
  if (end - p >= 4) {
    hash ^= uint64_t{load_le32(p)} * Xxh_Prime_1;
    hash = rotate_left(hash, 23) * Xxh_Prime_2 + Xxh_Prime_3;
    p += 4;
  }
  for (; p < end; ++p) {
    hash ^= *p * Xxh_Prime_5;
    hash = rotate_left(hash, 11) * Xxh_Prime_1;
  }
  // The final shifts and multiplications spread every bit over the hash, including the low half
  // that the frame checksum keeps.
  hash ^= hash >> 33;
  hash *= Xxh_Prime_2;
  hash ^= hash >> 29;
  hash *= Xxh_Prime_3;
  hash ^= hash >> 32;
  return hash;
}

int zstd_frame_content_size(const unsigned char* input, size_t input_length, uint64_t* size) {
  frame_header header;
  // Looks at the header alone, so success says nothing about the blocks. *SIZE is not written on
  // failure.
  if (!read_frame_header(input, input_length, header)) return 0;
  *size = header.content_size;
  return 1;
}

int decode_zstd_frame(const unsigned char* input, size_t input_length, uint16_t* work_table,
                      unsigned char* output, size_t output_length) {
  frame_header header;
  if (!read_frame_header(input, input_length, header) || header.content_size != output_length)
    return 0;
  // The work table: the literals' code, then the three sequence codes.
  auto base = reinterpret_cast<uintptr_t>(work_table);
  // Rounds up to a multiple of 8, which can lose 7 bytes; the 8 in the assertion below accounts
  // for them.
  auto* aligned = reinterpret_cast<unsigned char*>((base + 7) & ~uintptr_t(7));
  static_assert(2048 * sizeof(huffman_entry) + (512 + 256 + 512) * sizeof(fse_entry) + 8 <=
                zstd_table_bytes);
  auto* huffman = reinterpret_cast<huffman_entry*>(aligned);
  auto* sequence_tables = reinterpret_cast<fse_entry*>(aligned + 2048 * sizeof(huffman_entry));
  // The sequence tables take 512, 256 and 512 entries, hence the starts at 0, 512 and 768. Their
  // contents mean nothing until the decoder marks them valid.
  frame_decoder d{output,
                  output,
                  output + output_length,
                  huffman,
                  {sequence_tables, sequence_tables + 512, sequence_tables + 768}};
  const unsigned char* p = input + header.size;
  const unsigned char* end = input + input_length;
  for (;;) {
    if (end - p < 3) return 0;
    // Bit 0 marks the last block, two bits give the type and 21 the size: 0x25 0x00 0x00 is a
    // last, compressed block of 4 bytes.
    uint32_t block = p[0] | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    p += 3;
    bool last = block & 1;
    unsigned type = (block >> 1) & 3;
    size_t size = block >> 3;
    size_t room = size_t(d.out_end - d.out);
    switch (type) {
      case 0:
        if (size > size_t(end - p) || size > room) return 0;
        if (size > 0) std::memcpy(d.out, p, size);
        d.out += size;
        p += size;
        break;
      // Here the size counts output bytes; the input holds just the one byte to repeat.
      case 1:
        if (p >= end || size > room) return 0;
        if (size > 0) std::memset(d.out, *p, size);
        ++p;
        d.out += size;
        break;
      case 2:
        // This size counts input bytes. How much output they give is not known yet, so
        // compressed_block checks the room itself.
        if (size > size_t(end - p) || !d.compressed_block(p, p + size)) return 0;
        p += size;
        break;
      default:
        return 0;
    }
    if (last) break;
  }
  // Nothing may follow but the checksum, and the output must be exactly full.
  if (end - p != (header.checksum ? 4 : 0) || d.out != d.out_end) return 0;
  // The content checksum: the low 32 bits of the content's XXH64.
  if (header.checksum && load_le32(p) != static_cast<uint32_t>(xxh64(output, output_length, 0)))
    return 0;
  return 1;
}

}  // namespace pellory
