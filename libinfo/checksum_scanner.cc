#include "libinfo/checksum_scanner.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <wmmintrin.h>
#endif

#include "core/csets.h"
#include "core/debug.h"
#include "core/namet.h"
#include "core/opt.h"
#include "core/snames.h"
#include "core/unicode.h"
#include "core/widechar.h"
#include "source/sinput.h"
#include "source/stringt.h"
#include "source/uintp.h"
#include "source/urealp.h"
#include "tree/errout.h"
#include "tree/tree_messages.h"

namespace ALI::Util {

using namespace Scans;
using Types::Character_Code;
using Types::Source_Ptr;

namespace {

constexpr std::array<uint32_t, 256> Make_Table() {
  std::array<uint32_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB8'8320u ^ (c >> 1) : c >> 1;
    t[i] = c;
  }
  return t;
}
constexpr std::array<uint32_t, 256> Table_Values = Make_Table();
static_assert(Table_Values[1] == 0x7707'3096);

// Slice K gives the effect of a byte followed by K zero bytes: sixteen bytes
// are folded in at once, by sixteen independent look-ups.
constexpr size_t Slice_Count = 16;
constexpr std::array<std::array<uint32_t, 256>, Slice_Count> Make_Slices() {
  std::array<std::array<uint32_t, 256>, Slice_Count> t{};
  t[0] = Table_Values;
  for (size_t k = 1; k < Slice_Count; ++k)
    for (size_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  return t;
}
constexpr std::array<std::array<uint32_t, 256>, Slice_Count> Slices = Make_Slices();

// The slices' look-ups of the four bytes of a word, the first byte at
// slice FIRST, the last at FIRST - 3.
inline uint32_t Slices_Of(uint32_t word, size_t first) {
  return Slices[first][word & 0xFF] ^ Slices[first - 1][(word >> 8) & 0xFF] ^
         Slices[first - 2][(word >> 16) & 0xFF] ^ Slices[first - 3][word >> 24];
}

#if defined(__x86_64__)
// The carry-less multiplication fold of the running CRC over the N bytes at
// P (N a multiple of 16, at least 64): four lanes of sixteen bytes move
// sixty-four bytes on by multiplying by x to the powers that span them
// modulo the polynomial, then fold into one lane, which is reduced to 32
// bits by a Barrett reduction.  The constants are those powers (bit
// reflected, as the table is) and the polynomial with its quotient.
[[gnu::target("pclmul,sse2")]] inline __m128i Load_Lane(const unsigned char* q) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
}
// X moved on by the distance of K's powers, added to NEXT.
[[gnu::target("pclmul,sse2")]] inline __m128i Fold_Lane(__m128i x, __m128i k, __m128i next) {
  return _mm_xor_si128(
      _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

[[gnu::target("pclmul,sse2")]] uint32_t Checksum_By_Multiplying(uint32_t c, const unsigned char* p,
                                                                size_t n) {
  // (x^(4*128+32) mod P, x^(4*128-32) mod P), then the same for one lane.
  const __m128i four_lanes = _mm_set_epi64x(0x1'c6e4'1596, 0x1'5444'2bd4);
  const __m128i one_lane = _mm_set_epi64x(0x0'ccaa'009e, 0x1'7519'97d0);
  __m128i x1 = _mm_xor_si128(Load_Lane(p), _mm_cvtsi32_si128(static_cast<int>(c)));
  __m128i x2 = Load_Lane(p + 16), x3 = Load_Lane(p + 32), x4 = Load_Lane(p + 48);
  p += 64;
  n -= 64;
  for (; n >= 64; n -= 64, p += 64) {
    x1 = Fold_Lane(x1, four_lanes, Load_Lane(p));
    x2 = Fold_Lane(x2, four_lanes, Load_Lane(p + 16));
    x3 = Fold_Lane(x3, four_lanes, Load_Lane(p + 32));
    x4 = Fold_Lane(x4, four_lanes, Load_Lane(p + 48));
  }
  x1 = Fold_Lane(x1, one_lane, x2);
  x1 = Fold_Lane(x1, one_lane, x3);
  x1 = Fold_Lane(x1, one_lane, x4);
  for (; n >= 16; n -= 16, p += 16) x1 = Fold_Lane(x1, one_lane, Load_Lane(p));
  // 128 bits to 64 (32 zero bits appended), then to 32.
  const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(one_lane, x1, 0x01), _mm_srli_si128(x1, 8));
  const __m128i k5 = _mm_set_epi64x(0, 0x1'63cd'6124);
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k5, 0x00),
                     _mm_srli_si128(x1, 4));
  // (the quotient, the polynomial)
  const __m128i barrett = _mm_set_epi64x(0x1'f701'1641, 0x1'db71'0641);
  __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), barrett, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), barrett, 0x00);
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(_mm_xor_si128(t, x1), 4)));
}

bool Multiplying_Available() {
  static const bool available = __builtin_cpu_supports("pclmul");
  return available;
}
#endif

// The running CRC C continued over N bytes: what N steps give.
uint32_t Checksum_Of_Block(uint32_t c, const unsigned char* p, size_t n) {
#if defined(__x86_64__)
  if (n >= 64 && !Debug::Plain_Path() && Multiplying_Available()) {
    const size_t whole = n & ~size_t{15};
    c = Checksum_By_Multiplying(c, p, whole);
    p += whole;
    n -= whole;
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    for (; n >= 16; n -= 16, p += 16) {
      uint32_t words[4];
      std::memcpy(words, p, 16);
      c = Slices_Of(words[0] ^ c, 15) ^ Slices_Of(words[1], 11) ^ Slices_Of(words[2], 7) ^
          Slices_Of(words[3], 3);
    }
  }
  for (; n > 0; --n, ++p) c = Table_Values[(c ^ *p) & 0xFF] ^ (c >> 8);
  return c;
}

}  // namespace

Checksum_Word Checksum_Of_Bytes(Checksum_Word c, const unsigned char* p, size_t n) {
  return Checksum_Of_Block(c, p, n);
}

const uint32_t Checksum_Table[256] = {
#define ROW(i)                                                                    \
  Table_Values[i], Table_Values[i + 1], Table_Values[i + 2], Table_Values[i + 3], \
      Table_Values[i + 4], Table_Values[i + 5], Table_Values[i + 6], Table_Values[i + 7]
    ROW(0),   ROW(8),   ROW(16),  ROW(24),  ROW(32),  ROW(40),  ROW(48),  ROW(56),
    ROW(64),  ROW(72),  ROW(80),  ROW(88),  ROW(96),  ROW(104), ROW(112), ROW(120),
    ROW(128), ROW(136), ROW(144), ROW(152), ROW(160), ROW(168), ROW(176), ROW(184),
    ROW(192), ROW(200), ROW(208), ROW(216), ROW(224), ROW(232), ROW(240), ROW(248),
#undef ROW
};

bool Comments_As_Tokens = false;
char Last_Special_Character = ' ';
bool Line_Width_Checked = true;
bool Further_Points_Ignored = false;

namespace {

// ---------------------------------------------------------------------------
// Scanner settings and the text being scanned.

bool Special_Character_Set[256];
bool End_Of_Line_As_Token = false;

// The text being scanned is Sinput::Scanned_Text; these copy its base and
// bounds for the inner loops.
const unsigned char* Text_Base = nullptr;  // the character at Text_First
Source_Ptr Text_First = 0;
Source_Ptr Text_Last = -1;

inline unsigned char At(Source_Ptr p) { return Text_Base[p - Text_First]; }

// The bytes a scan adds to the checksum go into the running checksum one
// at a time, except in the fast path of a whole text's checksum (Scan_To_End
// off the plain path), where no token is handed out before the end: there
// they are kept in a block, and folded in sixteen at a time when the block
// fills and when the scan ends, so that the scan does not wait for every
// step of the checksum.
constexpr size_t Kept_Size = size_t{1} << 16;
unsigned char Kept_Bytes[Kept_Size];
unsigned char* Kept = nullptr;  // the next free byte of the block; null: one at a time

void Fold_Kept() {
  Running_Checksum =
      Checksum_Of_Block(Running_Checksum, Kept_Bytes, static_cast<size_t>(Kept - Kept_Bytes));
  Kept = Kept_Bytes;
}

inline void Keep(unsigned char c) {
  *Kept++ = c;
  if (Kept == Kept_Bytes + Kept_Size) Fold_Kept();
}

inline void Add(unsigned char c) {
  if (Kept != nullptr)
    Keep(c);
  else
    Running_Checksum = Checksum_Step(Running_Checksum, c);
}

// The two ways of adding bytes, for the loops that hold the running
// checksum (or the next free byte of the block) in a local while they go;
// Room bytes can be put by Put_Unchecked.
struct Step_Sink {
  uint32_t Crc;
  void Load() { Crc = Running_Checksum; }
  void Store() { Running_Checksum = Crc; }
  void Put(unsigned char c) { Crc = Checksum_Step(Crc, c); }
  int32_t Room() const { return INT32_MAX; }
  void Put_Unchecked(unsigned char c) { Put(c); }
};
struct Kept_Sink {
  unsigned char* Next;
  void Load() { Next = Kept; }
  void Store() { Kept = Next; }
  void Put(unsigned char c) {
    *Next++ = c;
    if (Next == Kept_Bytes + Kept_Size) {
      Kept = Next;
      Fold_Kept();
      Next = Kept;
    }
  }
  int32_t Room() const { return static_cast<int32_t>(Kept_Bytes + Kept_Size - Next) - 1; }
  void Put_Unchecked(unsigned char c) { *Next++ = c; }
};

// The characters of an identifier's plain run: a letter or digit as it is
// added (letters in lower case), '_' for an underscore, 0 for any other.
constexpr std::array<unsigned char, 256> Make_Run_Characters() {
  std::array<unsigned char, 256> t{};
  for (int c = 'a'; c <= 'z'; ++c) t[c] = static_cast<unsigned char>(c);
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = static_cast<unsigned char>(c + 0x20);
  for (int c = '0'; c <= '9'; ++c) t[c] = static_cast<unsigned char>(c);
  t['_'] = '_';
  return t;
}
constexpr std::array<unsigned char, 256> Run_Characters = Make_Run_Characters();

void Add_Code_Bytes(Character_Code code) {
  if (code > 0xFFFF) {
    Add(static_cast<unsigned char>(code >> 24));
    Add(static_cast<unsigned char>(code >> 16));
  }
  Add(static_cast<unsigned char>(code >> 8));
  Add(static_cast<unsigned char>(code));
}

// ---------------------------------------------------------------------------
// Character tables (Csets) and wide-character sequences (Wide_Chars).

inline bool Identifier_Char(unsigned char c) { return Csets::Identifier_Char_Table[c]; }
inline unsigned char Fold_Lower(unsigned char c) {
  return static_cast<unsigned char>(Csets::Fold_Lower_Table[c]);
}

// Decodes the sequence at P under the method in force.  On success P moves
// after it and the result is true; on a malformed sequence P is left at the
// character that broke it and Code is 0.
inline bool Read_Wide_Char(Source_Ptr& p, Character_Code& code) {
  bool bad;
  Wide_Chars::Read_Wide_Char(Sinput::Scanned_Text, p, code, bad);
  return !bad;
}

// The scanner's own test for a sequence at P (see Wide_Char_At_Scan_Pointer).
bool Wide_Char_At(Source_Ptr p) {
  unsigned char c = At(p);
  if (c == 0x1B) return Opt::Wide_Char_Method == 1;
  if (c >= 0x80) return Opt::Upper_Half_Is_Encoding;
  return c == '[' && At(p + 1) == '"' && Identifier_Char(At(p + 2));
}

inline bool Is_Line_Terminator_Code(Character_Code code) {
  return (code >= 0x0A && code <= 0x0D) || code == 0x85 || code == 0x2028 || code == 0x2029;
}

// ---------------------------------------------------------------------------
// Numeric values: mantissas in 64 bits while they fit, beyond that as limbs
// of base 10**9 (least significant first).

constexpr uint32_t Limb_Base = 1'000'000'000;

struct Big_Natural {
  uint64_t Small = 0;
  std::vector<uint32_t> Limbs;  // used once Small would overflow
  bool Is_Big() const { return !Limbs.empty(); }

  void Clear() {
    Small = 0;
    Limbs.clear();
  }

  void Multiply_Add(uint32_t factor, uint32_t addend) {
    if (!Is_Big()) {
      if (Small <= (UINT64_MAX - addend) / factor) {
        Small = Small * factor + addend;
        return;
      }
      uint64_t v = Small;
      while (v != 0) {
        Limbs.push_back(static_cast<uint32_t>(v % Limb_Base));
        v /= Limb_Base;
      }
    }
    uint64_t carry = addend;
    for (uint32_t& limb : Limbs) {
      uint64_t v = uint64_t{limb} * factor + carry;
      limb = static_cast<uint32_t>(v % Limb_Base);
      carry = v / Limb_Base;
    }
    while (carry != 0) {
      Limbs.push_back(static_cast<uint32_t>(carry % Limb_Base));
      carry /= Limb_Base;
    }
  }

  std::string Image() const {
    if (!Is_Big()) return std::to_string(Small);
    size_t top = Limbs.size();
    while (top > 1 && Limbs[top - 1] == 0) --top;
    std::string s = std::to_string(Limbs[top - 1]);
    for (size_t i = top - 1; i-- > 0;) {
      std::string part = std::to_string(Limbs[i]);
      s.append(9 - part.size(), '0');
      s += part;
    }
    return s;
  }
};

// The universal integer of a value.
Types::Uint To_Uint(const Big_Natural& n) {
  if (!n.Is_Big() && n.Small <= INT32_MAX) return Uintp::Uint_Of_Int(static_cast<int32_t>(n.Small));
  std::vector<uint32_t> limbs = n.Limbs;
  if (!n.Is_Big())
    for (uint64_t v = n.Small; v != 0; v /= Limb_Base)
      limbs.push_back(static_cast<uint32_t>(v % Limb_Base));
  Types::Uint value = Uintp::Uint_Of_Int(0);
  for (size_t i = limbs.size(); i-- > 0;)
    value = Uintp::Uint_Plus_Int(Uintp::Uint_Times_Int(value, static_cast<int32_t>(Limb_Base)),
                                 static_cast<int32_t>(limbs[i]));
  return value;
}

// The largest power of the base that an integer literal's value is computed
// for, in bits: beyond it the value is left as No_Uint (no caller of this
// scanner reads it, and a literal such as 1E799999 would take minutes).
constexpr int64_t Power_Bits_Limit = 16'400;

struct Literal_Record {
  Big_Natural Mantissa;
  Big_Natural Value;
  int32_t Base = 10;
  int32_t Scale = 0;
  bool Is_Real = false;
  bool Value_Computed = false;
};
constinit Literal_Record Literal;

int Bits_Of(int32_t base) {
  int bits = 0;
  while ((1 << bits) < base) ++bits;
  return bits;
}

void Set_Integer_Value(int64_t exponent) {
  Literal.Value = Literal.Mantissa;
  Literal.Value_Computed = true;
  if (exponent == 0) return;
  bool computed = exponent < 800'000 && Opt::Front_End_Mode != Opt::Check_Syntax &&
                  Tree_Messages::Serious_Error_Count == 0 &&
                  exponent * Bits_Of(Literal.Base) <= Power_Bits_Limit;
  Literal.Value_Computed = computed;
  if (!computed) return;
  for (int64_t i = 0; i < exponent; ++i)
    Literal.Value.Multiply_Add(static_cast<uint32_t>(Literal.Base), 0);
}

// ---------------------------------------------------------------------------
// The name buffer.

inline Namet::Name_Builder& Buffer() { return Namet::Shared_Name_Buffer; }

inline void Append(char c) {
  if (Buffer().Current_Length < Buffer().Max_Length)
    Buffer().Characters[Buffer().Current_Length++] = c;
  else
    Namet::Append_Char(c);  // reports the overflow
}

// ---------------------------------------------------------------------------
// Lines.

int32_t Skip_To_First_Nonblank() {
  int32_t column = 0;
  for (;;) {
    unsigned char c = At(Scan_Position);
    if (c == ' ')
      ++column;
    else if (c == '\t')
      column = (column / 8 + 1) * 8;
    else
      return column;
    ++Scan_Position;
  }
}

void Check_Line_Length() {
  int64_t length = int64_t{Scan_Position} - Line_Position - Wide_Chars::Wide_Char_Extra_Bytes;
  if (Line_Width_Checked && length > 4'095) {
    int64_t column = 1;
    for (Source_Ptr p = Line_Position; p < Scan_Position; ++p) {
      if (At(p) == '\t')
        column = 8 * ((column - 1) / 8) + 9;
      else
        ++column;
      if (column > 32'766) Types::Raise(Types::Unrecoverable_Error, "line too long");
    }
  }
  Wide_Chars::Wide_Char_Extra_Bytes = 0;
}

// A line end at Scan_Position.  True when a token (TOK_END_OF_LINE) results.
bool Scan_Line_End() {
  Check_Line_Length();
  if (End_Of_Line_As_Token) Token_Position = Scan_Position;
  bool new_line;
  Sinput::Skip_Line_End(Scan_Position, new_line);
  if (!new_line) {
    // VT and FF: a line end of their own when line ends are tokens.
    if (!End_Of_Line_As_Token) return false;
    Current_Token = TOK_END_OF_LINE;
    return true;
  }
  Line_Position = Scan_Position;
  int32_t column = Skip_To_First_Nonblank();
  Token_Column = static_cast<int16_t>(column > 32'767 ? 32'767 : column);
  First_Nonblank_Position = Scan_Position;
  if (End_Of_Line_As_Token) {
    Current_Token = TOK_END_OF_LINE;
    return true;
  }
  return false;
}

// Steps over the rest of a comment or directive line, up to its terminator.
void Skip_Comment_Text() {
  for (;;) {
    {
      // The printable run, with the position held locally.
      const unsigned char* text = Text_Base + (Scan_Position - Text_First);
      const unsigned char* const start = text;
      while ((*text >= 0x20 && *text <= 0x7E) || *text == '\t') ++text;
      Scan_Position += static_cast<Source_Ptr>(text - start);
    }
    unsigned char c = At(Scan_Position);
    if ((c >= 0x20 && c <= 0x7E) || c == '\t') {
      ++Scan_Position;
      continue;
    }
    if ((c >= 0x0A && c <= 0x0D) || c == 0x1A) return;
    if (Wide_Char_At(Scan_Position)) {
      Source_Ptr start = Scan_Position;
      int32_t extra = Wide_Chars::Wide_Char_Extra_Bytes;
      Character_Code code;
      if (!Read_Wide_Char(Scan_Position, code)) {
        ++Scan_Position;
      } else if (Is_Line_Terminator_Code(code)) {
        Scan_Position = start;
        Wide_Chars::Wide_Char_Extra_Bytes = extra;
        return;
      }
      continue;
    }
    ++Scan_Position;
  }
}

bool Accept_Double_Char(unsigned char c) {
  if (At(Scan_Position + 1) == c) {
    Add(c);
    Scan_Position += 2;
    return true;
  }
  if (At(Scan_Position + 1) == ' ' && At(Scan_Position + 2) == c) {
    Scan_Position += 3;
    return true;
  }
  return false;
}

inline bool Is_Digit(unsigned char c) { return c >= '0' && c <= '9'; }

// ---------------------------------------------------------------------------
// Identifiers and reserved words.

// The fast path's memory of the identifiers of up to 32 characters met
// (see Start_Identifier_Memo for how long it lasts): the name and token the name table gave for the
// text, so that a name met again is not looked up again (a look-up of a name already entered
// changes nothing).
constexpr int32_t Memo_Words = 4;
struct Identifier_Memo_Entry {
  uint64_t Words[Memo_Words];  // the text, padded with zeros
  uint32_t Scan;               // the memories' number when the entry was made
  int32_t Length;
  Types::Name_Id Name;
  Token_Kind Token;
};
constexpr size_t Identifier_Memo_Size = 4096;
Identifier_Memo_Entry Identifier_Memo[Identifier_Memo_Size];
uint32_t Memo_Scan = 0;  // the memories' number (entries of others are stale)

// The fast loop's memory of the identifier runs of up to 15 characters
// met, by their text as added to the checksum (letters in
// lower case, every underscore as written, padded with zeros, so that the
// words tell the length too): the name and token the general scan gave.
// Sets of two entries, the newer first, one cache line each.
struct Run_Memo_Entry {
  uint64_t Words[2];
  uint32_t Scan;
  Types::Name_Id Name;
  Token_Kind Token;
};
struct alignas(64) Run_Memo_Set {
  Run_Memo_Entry Entries[2];
};
constexpr int Run_Memo_Bits = 12;
constexpr size_t Run_Memo_Sets = size_t{1} << Run_Memo_Bits;
Run_Memo_Set Run_Memo[Run_Memo_Sets];

// The memories last from scan to scan while what they hold stays true:
// while the names they give stay in the name table (its generation) and
// the reserved words stay the same (the language version and the flag
// that reserves "overriding" in Ada 95), so that the sources of one run
// share the names they have in common.
struct Memo_Conditions {
  uint32_t Name_Generation;
  Opt::Language_Version Version;
  bool Overriding_Reserved;
  bool operator==(const Memo_Conditions&) const = default;
};
Memo_Conditions Memo_Made_Under{};

void Start_Identifier_Memo() {
  const Memo_Conditions now{Namet::Table_Generation(), Opt::Language_Version_In_Force,
                            Debug::Dotted_Flag('D')};
  if (Memo_Scan != 0 && now == Memo_Made_Under) return;
  Memo_Made_Under = now;
  if (++Memo_Scan == 0) {
    for (Identifier_Memo_Entry& e : Identifier_Memo) e.Scan = 0;
    for (Run_Memo_Set& set : Run_Memo)
      for (Run_Memo_Entry& e : set.Entries) e.Scan = 0;
    Memo_Scan = 1;
  }
}

// The first N characters of the eight at P as a word, the others zeros
// (all eight are read).
inline uint64_t Text_Word(const char* p, int32_t n) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  if (n >= 8) return w;
  if (n <= 0) return 0;
  const uint64_t bits = uint64_t{8} * static_cast<uint64_t>(n);
  if constexpr (std::endian::native == std::endian::little)
    return w & ((uint64_t{1} << bits) - 1);
  else
    return w & ~((uint64_t{1} << (64 - bits)) - 1);
}

// The name of the last identifier looked up, reserved words included.
Types::Name_Id Last_Identifier_Name = Types::No_Name;

void Finish_Identifier_By_Name_Table();

void Finish_Identifier() {
  const Namet::Name_Builder& b = Buffer();
  const int32_t n = b.Current_Length;
  if (Kept == nullptr || n > 8 * Memo_Words || b.Max_Length < 8 * Memo_Words) {
    Finish_Identifier_By_Name_Table();
    return;
  }
  uint64_t words[Memo_Words];
  uint64_t mix = static_cast<uint64_t>(n);
  for (int32_t k = 0; k < Memo_Words; ++k) {
    words[k] = Text_Word(b.Characters + 8 * k, n - 8 * k);
    mix = (mix ^ words[k]) * 0x9E37'79B9'7F4A'7C15u;
  }
  Identifier_Memo_Entry& e = Identifier_Memo[(mix >> 40) & (Identifier_Memo_Size - 1)];
  if (e.Scan == Memo_Scan && e.Length == n && std::memcmp(e.Words, words, sizeof words) == 0) {
    Add(TOK_IDENTIFIER);
    Current_Token = e.Token;
    Token_Name_Ref = e.Token == TOK_IDENTIFIER ? e.Name : Types::No_Name;
    return;
  }
  Finish_Identifier_By_Name_Table();
  std::memcpy(e.Words, words, sizeof words);
  e.Scan = Memo_Scan;
  e.Length = n;
  e.Name = Last_Identifier_Name;
  e.Token = Current_Token;
}

// The token of an identifier of name NAME: a reserved word's own, or
// TOK_IDENTIFIER.
Token_Kind Token_Of_Name(Types::Name_Id name) {
  // A name without byte information is no reserved word.
  uint8_t code = Namet::Name_Byte_Info(name);
  if (code != 0 && Snames::Is_Reserved_Word_Name(name)) return static_cast<Token_Kind>(code);
  return TOK_IDENTIFIER;
}

void Finish_Identifier_By_Name_Table() {
  const Types::Name_Id name = Namet::Find_Name(Buffer());
  Last_Identifier_Name = name;
  Add(TOK_IDENTIFIER);
  Current_Token = Token_Of_Name(name);
  Token_Name_Ref = Current_Token == TOK_IDENTIFIER ? name : Types::No_Name;
}

// Continues the identifier in the name buffer from Scan_Position.
template <class Sink>
void Scan_Identifier_Rest_With() {
  bool underscore_flag = false;
  Sink crc;
  crc.Load();
  for (;;) {
    {
      // Letters, digits and underscores, with the position, the buffer
      // length and the checksum held locally while the buffer has room.
      Namet::Name_Builder& b = Buffer();
      char* const out = b.Characters;
      const int32_t room = b.Max_Length;
      const unsigned char* text = Text_Base + (Scan_Position - Text_First);
      const unsigned char* const start = text;
      int32_t length = b.Current_Length;
      // Each character of the run takes at most one place of the buffer
      // and one byte of the checksum.
      for (int32_t left = std::min(room - length, crc.Room()); left > 0; --left, ++text) {
        const unsigned char c = Run_Characters[*text];
        if (c == 0) break;
        crc.Put_Unchecked(c);
        if (c == '_') {
          if (!underscore_flag) out[length++] = '_';
          underscore_flag = !underscore_flag;
          continue;
        }
        underscore_flag = false;
        out[length++] = static_cast<char>(c);
      }
      b.Current_Length = length;
      Scan_Position += static_cast<Source_Ptr>(text - start);
    }
    unsigned char c = At(Scan_Position);
    if ((c >= 'a' && c <= 'z') || Is_Digit(c)) {
      Append(static_cast<char>(c));
      crc.Put(c);
      underscore_flag = false;
      ++Scan_Position;
      continue;
    }
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<unsigned char>(c + 0x20);
      Append(static_cast<char>(c));
      crc.Put(c);
      underscore_flag = false;
      ++Scan_Position;
      continue;
    }
    if (c == '_') {
      crc.Put(c);
      if (!underscore_flag) Append('_');
      underscore_flag = !underscore_flag;
      ++Scan_Position;
      continue;
    }
    bool wide;
    if (c == '[')
      wide = Identifier_Char('[') && At(Scan_Position + 1) == '"';
    else if (c == 0x1B)
      wide = Identifier_Char(0x1B);
    else if (c >= 0x80)
      wide = Opt::Upper_Half_Is_Encoding;
    else
      break;
    if (!wide) {
      if (c < 0x80 || !Identifier_Char(c)) break;
      crc.Put(c);
      Namet::Append_Encoded_Char(Fold_Lower(c));
      underscore_flag = false;
      ++Scan_Position;
      continue;
    }
    // A wide character inside the identifier.
    crc.Store();
    Character_Code code;
    if (!Read_Wide_Char(Scan_Position, code)) {
      ++Scan_Position;
      crc.Load();
      continue;
    }
    bool ends = false;
    if (code < 256 && Identifier_Char(static_cast<unsigned char>(code))) {
      Add(static_cast<unsigned char>(code));
      Namet::Append_Encoded_Char(Fold_Lower(static_cast<unsigned char>(code)));
      underscore_flag = false;
    } else {
      Unicode::General_Category cat = Unicode::Category_Of(code);
      if (cat == Unicode::Cf) {
        ends = !Identifier_Char(At(Scan_Position));
      } else if (cat == Unicode::Zs) {
        ends = true;
      } else if (Unicode::Changed_By_NFKC(code)) {
        // dropped
      } else if (Unicode::Is_Letter(code)) {
        Character_Code upper = Unicode::Upper_Case_Of(code);
        Add_Code_Bytes(upper);
        Namet::Append_Encoded_Char(upper);
        underscore_flag = false;
      } else if (cat == Unicode::Nd || cat == Unicode::Mn || cat == Unicode::Mc) {
        Add_Code_Bytes(code);
        Namet::Append_Encoded_Char(code);
        underscore_flag = false;
      } else if (cat == Unicode::Pc) {
        Add_Code_Bytes(code);
        if (!underscore_flag) Namet::Append_Encoded_Char(code);
        underscore_flag = !underscore_flag;
      }
    }
    crc.Load();
    if (ends) break;
  }
  crc.Store();
  Finish_Identifier();
}

void Scan_Identifier_Rest() {
  if (Kept != nullptr)
    Scan_Identifier_Rest_With<Kept_Sink>();
  else
    Scan_Identifier_Rest_With<Step_Sink>();
}

void Scan_Identifier(bool leading_underscore) {
  Buffer().Current_Length = 0;
  if (leading_underscore) {
    Append('_');
    ++Scan_Position;
  }
  Scan_Identifier_Rest();
}

// ---------------------------------------------------------------------------
// Numeric literals.

// Scans a run of decimal digits (with single or repeated underscores) into
// Value; returns the number of digits.
template <class Sink>
int32_t Scan_Decimal_Digits_With(Big_Natural& value) {
  int32_t count = 0;
  Sink crc;
  crc.Load();
  for (;;) {
    unsigned char c = At(Scan_Position);
    if (Is_Digit(c)) {
      crc.Put(c);
      value.Multiply_Add(10, c - '0');
      ++count;
      ++Scan_Position;
    } else if (c == '_') {
      ++Scan_Position;
    } else {
      break;
    }
    if (!Is_Digit(At(Scan_Position)) && At(Scan_Position) != '_') break;
  }
  crc.Store();
  return count;
}

int32_t Scan_Decimal_Digits(Big_Natural& value) {
  return Kept != nullptr ? Scan_Decimal_Digits_With<Kept_Sink>(value)
                         : Scan_Decimal_Digits_With<Step_Sink>(value);
}

int Extended_Digit_Value(unsigned char c) {
  if (Is_Digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void Scan_Numeric_Literal() {
  unsigned char next = At(Scan_Position + 1);
  if (Identifier_Char(next) && !Is_Digit(next) && next != '_') {
    unsigned char after = At(Scan_Position + 2);
    bool exponent = (next == 'E' || next == 'e') &&
                    (after == '+' || after == '-' || after == '_' || Is_Digit(after));
    if (!exponent) {
      Buffer().Current_Length = 0;
      Append(static_cast<char>(At(Scan_Position)));
      Add(At(Scan_Position));
      ++Scan_Position;
      Scan_Identifier_Rest();
      return;
    }
  }
  Based_Literal_Uses_Colon = false;
  Literal.Mantissa.Clear();
  Literal.Base = 10;
  Literal.Scale = 0;
  Literal.Is_Real = false;
  Scan_Decimal_Digits(Literal.Mantissa);

  unsigned char c = At(Scan_Position);
  unsigned char delimiter = 0;
  if (c == '.' && At(Scan_Position + 1) != '.') {
    Add('.');
    ++Scan_Position;
    Literal.Is_Real = true;
    if (Is_Digit(At(Scan_Position))) Literal.Scale = -Scan_Decimal_Digits(Literal.Mantissa);
    // A further point before a digit, when asked for, is passed over: the
    // literal goes on with the digits after it (1.2.3 reads as 1.23).
    while (Further_Points_Ignored && At(Scan_Position) == '.' && Is_Digit(At(Scan_Position + 1))) {
      ++Scan_Position;
      Literal.Scale -= Scan_Decimal_Digits(Literal.Mantissa);
    }
  } else if (c == '#') {
    delimiter = '#';
  } else if (c == ':') {
    unsigned char d = At(Scan_Position + 1);
    if (Is_Digit(d) || d == '.' || (d >= 'a' && d <= 'z') || (d >= 'A' && d <= 'Z')) {
      delimiter = ':';
      Based_Literal_Uses_Colon = true;
    }
  }

  if (delimiter != 0) {
    Add(delimiter);
    ++Scan_Position;
    const Big_Natural& written = Literal.Mantissa;
    int32_t base = written.Is_Big() || written.Small < 2 || written.Small > 16
                       ? 16
                       : static_cast<int32_t>(written.Small);
    Literal.Base = base;
    Literal.Mantissa.Clear();
    int32_t scale = 0;
    unsigned char other = delimiter == '#' ? ':' : '#';
    for (;;) {
      unsigned char d = At(Scan_Position);
      int value = Extended_Digit_Value(d);
      if (value >= 0) {
        Add(d >= 'A' && d <= 'F' ? static_cast<unsigned char>(d + 0x20) : d);
        Literal.Mantissa.Multiply_Add(static_cast<uint32_t>(base), static_cast<uint32_t>(value));
        --scale;
        ++Scan_Position;
      } else if (d == '_') {
        while (At(Scan_Position) == '_') {
          Add('_');
          ++Scan_Position;
        }
      } else if (d == '.') {
        Add('.');
        scale = 0;
        Literal.Is_Real = true;
        ++Scan_Position;
      } else if (d == delimiter) {
        Add(d);
        ++Scan_Position;
        break;
      } else if (d == other) {
        ++Scan_Position;
        break;
      } else {
        break;
      }
    }
    Literal.Scale = scale;
  }

  int64_t exponent = 0;
  c = At(Scan_Position);
  if (c == 'E' || c == 'e') {
    Add('e');
    ++Scan_Position;
    bool negative = false;
    if (At(Scan_Position) == '+') {
      Add('+');
      ++Scan_Position;
    } else if (At(Scan_Position) == '-') {
      Add('-');
      ++Scan_Position;
      negative = true;
    }
    if (Is_Digit(At(Scan_Position))) {
      Big_Natural e;
      Scan_Decimal_Digits(e);
      exponent = e.Is_Big() || e.Small > INT32_MAX ? INT32_MAX : static_cast<int64_t>(e.Small);
    }
    if (Literal.Is_Real) {
      // Kept within -(2**31 - 1) .. 2**31 - 1, so that its negation, the
      // denominator below, is a 32-bit value too.
      int64_t scale = Literal.Scale + (negative ? -exponent : exponent);
      Literal.Scale = static_cast<int32_t>(scale < -INT32_MAX  ? -INT32_MAX
                                           : scale > INT32_MAX ? INT32_MAX
                                                               : scale);
    }
  }

  if (Literal.Is_Real) {
    Current_Token = TOK_REAL_LITERAL;
    Literal.Value_Computed = false;
    Real_Literal_Value = Urealp::Make_Ureal(
        To_Uint(Literal.Mantissa), Uintp::Uint_Of_Int(-Literal.Scale), Literal.Base, false);
    Add(1);
  } else {
    Current_Token = TOK_INTEGER_LITERAL;
    Set_Integer_Value(exponent);
    Int_Literal_Value = Literal.Value_Computed ? To_Uint(Literal.Value) : Types::No_Uint;
    Add(0);
  }

  // Format characters right after the literal are stepped over.
  while (Wide_Char_At(Scan_Position)) {
    Source_Ptr p = Scan_Position;
    int32_t extra = Wide_Chars::Wide_Char_Extra_Bytes;
    Character_Code code;
    if (!Read_Wide_Char(p, code) || Unicode::Category_Of(code) != Unicode::Cf) {
      Wide_Chars::Wide_Char_Extra_Bytes = extra;
      break;
    }
    Scan_Position = p;
  }
}

// ---------------------------------------------------------------------------
// String literals and operator symbols.

void Store_Code(Character_Code code) {
  Stringt::Add_String_Char(code);
  if (code > 0xFFFF)
    Wide_Wide_Character_Found = true;
  else if (code > 0xFF)
    Wide_Character_Found = true;
}

void Drop_Char() {
  if (Stringt::String_Length_Of(Stringt::Last_String_Id()) > 0) Stringt::Drop_Last_String_Char();
}

// An unclosed literal at the line terminator at P: the characters before it
// that belong to the next tokens are given back.
void Cut_Back(Source_Ptr p, unsigned char q, Source_Ptr opening) {
  while (p - 1 > opening && (At(p - 1) == ' ' || At(p - 1) == '&')) {
    --p;
    Drop_Char();
  }
  unsigned char e = At(p - 1);
  if (q != '\'' && e == '\'' && p - 1 > opening) {
    Drop_Char();
  } else {
    if (e == ';' && p - 1 > opening) {
      --p;
      Drop_Char();
      if (At(p - 1) == ')' && p - 1 > opening) {
        --p;
        Drop_Char();
      }
    }
    Source_Ptr comma = -1;
    for (Source_Ptr k = opening; k < p; ++k)
      if (At(k) == ',') {
        comma = k;
        break;
      }
    if (comma >= 0) {
      while (p > comma) {
        --p;
        Drop_Char();
      }
    }
  }
  Scan_Position = p;
}

struct Operator_Symbol {
  const char* Text;
  const char* Name;
};
constexpr Operator_Symbol Operator_Symbols[] = {
    {"&", "Oconcat"}, {"*", "Omultiply"}, {"+", "Oadd"},   {"-", "Osubtract"}, {"/", "Odivide"},
    {"<", "Olt"},     {"=", "Oeq"},       {">", "Ogt"},    {"**", "Oexpon"},   {"/=", "One"},
    {"<=", "Ole"},    {">=", "Oge"},      {"or", "Oor"},   {"and", "Oand"},    {"abs", "Oabs"},
    {"mod", "Omod"},  {"not", "Onot"},    {"rem", "Orem"}, {"xor", "Oxor"},
};

void Scan_String_Token() {
  unsigned char q = At(Scan_Position);
  Source_Ptr opening = Scan_Position;
  Add(q);
  Stringt::Begin_String();
  Wide_Character_Found = false;
  Wide_Wide_Character_Found = false;
  ++Scan_Position;
  for (;;) {
    unsigned char c = At(Scan_Position);
    if (c == q) {
      Add(c);
      ++Scan_Position;
      if (At(Scan_Position) != q) break;
      Add(q);
      ++Scan_Position;
      Store_Code(q);
    } else if (c == '"' && q == '%') {
      Store_Code(c);
      ++Scan_Position;
    } else if (Wide_Char_At(Scan_Position)) {
      Character_Code code;
      if (!Read_Wide_Char(Scan_Position, code)) {
        code = ' ';
        ++Scan_Position;
      }
      Add_Code_Bytes(code);
      Store_Code(code);
    } else if (c >= 0x0A && c <= 0x0D) {
      Add(c);
      Cut_Back(Scan_Position, q, opening);
      break;
    } else if (c == 0x1A && Scan_Position >= Text_Last) {
      // The last line has no terminator: the literal ends as at one.
      Cut_Back(Scan_Position, q, opening);
      break;
    } else {
      Add(c);
      Store_Code(c);
      ++Scan_Position;
    }
  }
  String_Literal_Value = Stringt::Finish_String();
  Current_Token = TOK_STRING_LITERAL;
  int32_t n = Scan_Position - Token_Position - 2;
  if (n < 1 || n > 3) return;
  char text[4];
  for (int32_t i = 0; i < n; ++i) {
    unsigned char c = At(Token_Position + 1 + i);
    text[i] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 0x20 : c);
  }
  std::string_view written(text, static_cast<size_t>(n));
  for (const Operator_Symbol& op : Operator_Symbols)
    if (written == op.Text) {
      Current_Token = TOK_OPERATOR_SYMBOL;
      Token_Name_Ref = Namet::Find_Name_For_Text(op.Name);
      return;
    }
}

// ---------------------------------------------------------------------------
// Apostrophes and character literals.

void Finish_Char_Literal(Character_Code code) {
  Add('\'');
  Current_Token = TOK_CHAR_LITERAL;
  Char_Literal_Code = code;
  Namet::Load_Char_Literal_Name(code);
  Token_Name_Ref = Namet::Find_Name(Buffer());
}

void Scan_Apostrophe() {
  Source_Ptr apostrophe = Scan_Position;
  Add('\'');
  ++Scan_Position;
  Source_Ptr p = Scan_Position;
  switch (Previous_Token) {
    case TOK_INTEGER_LITERAL:
    case TOK_REAL_LITERAL:
    case TOK_STRING_LITERAL:
    case TOK_CHAR_LITERAL:
    case TOK_OPERATOR_SYMBOL:
    case TOK_IDENTIFIER:
    case TOK_AT_SIGN:
    case TOK_DELTA:
    case TOK_DIGITS:
    case TOK_RIGHT_PAREN:
    case TOK_RIGHT_BRACKET:
    case TOK_ALL:
    case TOK_PROJECT:
      Current_Token = TOK_APOSTROPHE;
      return;
    default:
      break;
  }
  if (Wide_Char_At(p)) {
    Character_Code code;
    if (!Read_Wide_Char(Scan_Position, code)) {
      code = ' ';
      ++Scan_Position;
    }
    Add_Code_Bytes(code);
    if (At(Scan_Position) == '\'') ++Scan_Position;
    Finish_Char_Literal(code);
    return;
  }
  if (At(p + 1) == '\'') {
    unsigned char c = At(p);
    Add(c);
    bool control =
        c < 0x20 || c == 0x7F || (c >= 0x80 && Opt::Language_Version_In_Force == Opt::Ada_83);
    Character_Code code = c;
    if (control) {
      code = At(p + 1);
      Scan_Position = p + 3;
    } else {
      Scan_Position = p + 2;
    }
    Finish_Char_Literal(code);
    return;
  }
  if (Previous_Token == TOK_RANGE) {
    Current_Token = TOK_APOSTROPHE;
    return;
  }
  Scan_Position = apostrophe;
  Scan_String_Token();
}

// A wide-character sequence at the start of a token.  True when a token
// results.
bool Scan_Wide_Character_Start() {
  Source_Ptr start = Scan_Position;
  int32_t extra = Wide_Chars::Wide_Char_Extra_Bytes;
  Character_Code code;
  if (!Read_Wide_Char(Scan_Position, code)) {
    ++Scan_Position;
    return false;
  }
  Unicode::General_Category cat = Unicode::Category_Of(code);
  auto identifier = [&] {
    Scan_Position = start;
    Wide_Chars::Wide_Char_Extra_Bytes = extra;
    Scan_Identifier(false);
    return true;
  };
  if (Unicode::Is_Letter(code)) return identifier();
  if (cat == Unicode::Zs || cat == Unicode::Cf) return false;
  if (Is_Line_Terminator_Code(code)) {
    Scan_Position = start;
    Wide_Chars::Wide_Char_Extra_Bytes = extra;
    return Scan_Line_End();
  }
  if (cat == Unicode::Pc || cat == Unicode::Mn || cat == Unicode::Mc || cat == Unicode::Nd)
    return identifier();
  ++Scan_Position;
  return false;
}

bool Directive_Word_Follows(Source_Ptr p) {
  auto word = [&](const char* w) {
    for (Source_Ptr k = 0; w[k] != 0; ++k)
      if (At(p + k) != static_cast<unsigned char>(w[k])) return false;
    return true;
  };
  return word("if") || word("elsif") || word("else") || word("end");
}

}  // namespace

void Initialize() {
  Reset_Special_Characters();
  End_Of_Line_As_Token = false;
  Comments_As_Tokens = false;
  Last_Special_Character = ' ';
  Line_Width_Checked = true;
  Further_Points_Ignored = false;
}

void Reset_Special_Characters() {
  for (bool& b : Special_Character_Set) b = false;
}
void Set_Special_Character(char c) { Special_Character_Set[static_cast<unsigned char>(c)] = true; }
void Set_End_Of_Line_As_Token(bool value) { End_Of_Line_As_Token = value; }

void Add_To_Checksum(char c) { Add(static_cast<unsigned char>(c)); }

bool Wide_Char_At_Scan_Pointer() { return Wide_Char_At(Scan_Position); }

namespace {

// Starts a scan of Sinput::Scanned_Text from its first character.
void Start_Scanning_Scanned_Text() {
  Enter_Keywords();
  // The identifier characters depend on the language version ('[').
  Csets::Build_Character_Tables();
  const Sinput::Source_Buffer& text = Sinput::Scanned_Text;
  Text_Base = reinterpret_cast<const unsigned char*>(text.Chars);
  Text_First = text.First;
  Text_Last = text.Last;
  Scan_Position = Token_Position = Line_Position = Text_First;
  Current_Token = NO_TOKEN;
  Token_Node_Ref = 0;
  Token_Name_Ref = Types::No_Name;
  int32_t column = Skip_To_First_Nonblank();
  Token_Column = static_cast<int16_t>(column > 32'767 ? 32'767 : column);
  First_Nonblank_Position = Scan_Position;
  Wide_Chars::Wide_Char_Extra_Bytes = 0;
  Running_Checksum = 0xFFFF'FFFF;
}

// ---------------------------------------------------------------------------
// The fast loop of a whole text's checksum.

// The longest identifier run the fast loop takes itself is one less than
// this (longer ones go the general way).
constexpr int32_t Run_Limit = 16;

// The first N bytes of a word (in memory order) for N in 0 .. 8.
constexpr std::array<uint64_t, 9> Make_Word_Masks() {
  std::array<uint64_t, 9> t{};
  for (int n = 0; n <= 8; ++n)
    for (int b = 0; b < n; ++b)
      t[n] |= uint64_t{0xFF} << (std::endian::native == std::endian::little ? 8 * b : 56 - 8 * b);
  return t;
}
constexpr std::array<uint64_t, 9> Word_Masks = Make_Word_Masks();

// Writes the identifier run at P (letters, digits and underscores) to OUT
// as it is added, letters in lower case, and returns its length; Run_Limit
// when it is at least that long.  Reads up to Run_Limit bytes at P (never
// beyond the end-of-file character, which ends every run); writes up to
// Run_Limit bytes.  WORDS are the run padded with zeros (when shorter).
inline int32_t Identifier_Run(const unsigned char* p, unsigned char* out, uint64_t words[2]) {
  int32_t n = 0;
  for (; n < Run_Limit; ++n) {
    const unsigned char c = Run_Characters[p[n]];
    if (c == 0) break;
    out[n] = c;
  }
  for (int32_t w = 0; w < 2; ++w) {
    uint64_t word;
    std::memcpy(&word, out + 8 * w, 8);
    words[w] = word & Word_Masks[std::clamp(n - 8 * w, 0, 8)];
  }
  return n;
}

#if defined(__SSE2__)
// The same sixteen bytes at once: reads and writes Run_Limit bytes.
inline int32_t Identifier_Run_16(const unsigned char* p, unsigned char* out, uint64_t words[2]) {
  // Bytes of the upper half are negative here, and in none of the ranges.
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i upper = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('A' - 1)),
                                      _mm_cmplt_epi8(v, _mm_set1_epi8('Z' + 1)));
  const __m128i lowered = _mm_add_epi8(v, _mm_and_si128(upper, _mm_set1_epi8(0x20)));
  const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(lowered, _mm_set1_epi8('a' - 1)),
                                       _mm_cmplt_epi8(lowered, _mm_set1_epi8('z' + 1)));
  const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)),
                                      _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1)));
  const __m128i run =
      _mm_or_si128(letter, _mm_or_si128(digit, _mm_cmpeq_epi8(v, _mm_set1_epi8('_'))));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), lowered);
  const unsigned others = ~static_cast<unsigned>(_mm_movemask_epi8(run)) & 0xFFFFu;
  const int32_t n = others != 0 ? std::countr_zero(others) : Run_Limit;
  const __m128i lanes = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m128i kept =
      _mm_and_si128(lowered, _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(n)), lanes));
  words[0] = static_cast<uint64_t>(_mm_cvtsi128_si64(kept));
  words[1] = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(kept, kept)));
  return n;
}
#endif

// Scans the whole text the way repeated Scan_Token calls do, with the same
// checksum and the same token state at the end, under the settings of a
// checksum scan (no line ends or comments as tokens) and while the bytes
// are kept.  Identifiers of plain letters, digits and underscores met again,
// blanks, line feeds, comments and the commonest one-character delimiters
// are taken here, with the position, the kept bytes and the token state in
// locals; every other token is one Scan_Token call.
void Fast_Scan_To_End() {
  const unsigned char* const base = Text_Base;
  // Sixteen-byte loads of the run are taken while they stay inside the text.
  [[maybe_unused]] const ptrdiff_t wide_limit =
      static_cast<ptrdiff_t>(Text_Last - Text_First) - Run_Limit;
  const unsigned char* p = base + (Scan_Position - Text_First);
  unsigned char* k = Kept;
  Token_Kind current = Current_Token, previous = Previous_Token;
  Source_Ptr position = Token_Position, previous_position = Previous_Token_Position;
  Types::Name_Id name = Token_Name_Ref;
  auto at = [&](const unsigned char* q) { return Text_First + static_cast<Source_Ptr>(q - base); };
  auto store = [&] {
    Kept = k;
    Scan_Position = at(p);
    Current_Token = current;
    Previous_Token = previous;
    Token_Position = position;
    Previous_Token_Position = previous_position;
    Token_Name_Ref = name;
  };
  auto load = [&] {
    k = Kept;
    p = base + (Scan_Position - Text_First);
    current = Current_Token;
    previous = Previous_Token;
    position = Token_Position;
    previous_position = Previous_Token_Position;
    name = Token_Name_Ref;
  };
  auto token = [&](Token_Kind kind, Types::Name_Id token_name) {
    previous = current;
    previous_position = position;
    position = at(p);
    current = kind;
    name = token_name;
  };
  for (;;) {
    // Room for the longest run and its token byte.
    if (Kept_Bytes + Kept_Size - k < 2 * Run_Limit) {
      Kept = k;
      Fold_Kept();
      k = Kept;
    }
    while (*p == ' ') ++p;
    const unsigned char c = *p;
    if (static_cast<unsigned char>((c | 0x20) - 'a') < 26) {
      uint64_t words[2];
#if defined(__SSE2__)
      const int32_t n =
          p - base <= wide_limit ? Identifier_Run_16(p, k, words) : Identifier_Run(p, k, words);
#else
      const int32_t n = Identifier_Run(p, k, words);
#endif
      const unsigned char after = p[n];
      // Runs that go on the general way: too long, followed by what may
      // continue them (a wide or upper-half character), or f".
      if (n < Run_Limit && after < 0x80 && after != '[' && after != 0x1B &&
          !(n == 1 && after == '"')) {
        const uint64_t mix =
            (words[0] * 0xC2B2'AE3D'27D4'EB4Fu) ^ (words[1] * 0x1656'67B1'9E37'79F9u);
        Run_Memo_Entry* const set = Run_Memo[mix >> (64 - Run_Memo_Bits)].Entries;
        for (int way = 0; way < 2; ++way) {
          const Run_Memo_Entry& e = set[way];
          if (e.Words[0] == words[0] && e.Words[1] == words[1] && e.Scan == Memo_Scan) {
            k[n] = TOK_IDENTIFIER;
            k += n + 1;
            token(e.Token, e.Name);
            p += n;
            goto next;
          }
        }
        // A run not met before: its name (underscores after the first of
        // a pair dropped, as the general scan does) from the name table.
        Namet::Name_Builder& b = Buffer();
        if (b.Max_Length >= Run_Limit) {
          int32_t length = 0;
          bool underscore = false;
          for (int32_t i = 0; i < n; ++i) {
            if (k[i] == '_') {
              if (!underscore) b.Characters[length++] = '_';
              underscore = !underscore;
            } else {
              b.Characters[length++] = static_cast<char>(k[i]);
              underscore = false;
            }
          }
          b.Current_Length = length;
          const Types::Name_Id found = Namet::Find_Name(b);
          Last_Identifier_Name = found;
          const Token_Kind kind = Token_Of_Name(found);
          k[n] = TOK_IDENTIFIER;
          k += n + 1;
          token(kind, kind == TOK_IDENTIFIER ? found : Types::No_Name);
          p += n;
          set[1] = set[0];
          set[0] = {{words[0], words[1]}, Memo_Scan, name, current};
          continue;
        }
      }
    } else {
      Token_Kind kind = NO_TOKEN;
      switch (c) {
        case '(':
          kind = TOK_LEFT_PAREN;
          break;
        case ')':
          kind = TOK_RIGHT_PAREN;
          break;
        case ',':
          kind = TOK_COMMA;
          break;
        case ';':
          kind = TOK_SEMICOLON;
          break;
        case '.':
          // Not "..", ". ." nor a literal's point.
          if (p[1] != '.' && !(p[1] == ' ' && p[2] == '.') && !Is_Digit(p[1])) kind = TOK_DOT;
          break;
        case ':':
          *k++ = ':';
          token(TOK_COLON_EQUAL, Types::Error_Name);
          if (p[1] == '=') {
            *k++ = '=';
            p += 2;
          } else if (p[1] == ' ' && p[2] == '=') {
            p += 3;
          } else if (p[1] == '-' && p[2] != '-') {
            p += 2;
          } else {
            current = TOK_COLON;
            ++p;
          }
          continue;
        case '\'':
          // An attribute's apostrophe.
          if (current == TOK_IDENTIFIER || current == TOK_RIGHT_PAREN) kind = TOK_APOSTROPHE;
          break;
        case '\n': {
          // A line feed ending a line of up to 4,095 characters, and the
          // blanks that start the next line; longer lines the general way.
          const Source_Ptr end = at(p);
          if (end - Line_Position - Wide_Chars::Wide_Char_Extra_Bytes > 4'095) {
            Scan_Position = end;
            Scan_Line_End();
            p = base + (Scan_Position - Text_First);
            continue;
          }
          Wide_Chars::Wide_Char_Extra_Bytes = 0;
          Source_Ptr next = end + 1;
          if (Sinput::Scanned_Source != Sinput::No_Source) {
            // The line is recorded in the source's line table.
            bool new_line;
            next = end;
            Sinput::Skip_Line_End(next, new_line);
          }
          Line_Position = next;
          const unsigned char* const line = base + (next - Text_First);
          p = line;
          while (*p == ' ') ++p;
          int32_t column = static_cast<int32_t>(p - line);
          if (*p == '\t') {
            Scan_Position = next;
            column = Skip_To_First_Nonblank();
            p = base + (Scan_Position - Text_First);
          }
          Token_Column = static_cast<int16_t>(column > 32'767 ? 32'767 : column);
          First_Nonblank_Position = at(p);
          continue;
        }
        case '-':
          if (p[1] != '-') break;
          Scan_Position = at(p) + 2;
          Skip_Comment_Text();
          p = base + (Scan_Position - Text_First);
          continue;
        default:
          break;
      }
      if (kind != NO_TOKEN) {
        *k++ = c;
        token(kind, Types::Error_Name);
        ++p;
        continue;
      }
    }
    store();
    Scan_Token();
    load();
    if (current == TOK_EOF) break;
  next:;
  }
  store();
}

Checksum_Word Scan_To_End() {
  if (Debug::Plain_Path()) {
    do Scan_Token();
    while (Current_Token != TOK_EOF);
    return Running_Checksum;
  }
  // The bytes kept are folded in however the scan ends.
  struct Keeping {
    Keeping() {
      Kept = Kept_Bytes;
      Start_Identifier_Memo();
    }
    ~Keeping() {
      Fold_Kept();
      Kept = nullptr;
    }
  } keeping;
  if (End_Of_Line_As_Token || Comments_As_Tokens) {
    do Scan_Token();
    while (Current_Token != TOK_EOF);
  } else {
    Fast_Scan_To_End();
  }
  Fold_Kept();
  return Running_Checksum;
}

}  // namespace

void Start_Scanning_Source(Types::Source_Index source) {
  Sinput::Scanned_Source = source;
  Sinput::Scanned_Text = Sinput::Text_Of(source);
  Start_Scanning_Scanned_Text();
}

void Start_Scanning_Text(const char* text, Source_Ptr first, Source_Ptr last) {
  Sinput::Scanned_Source = Sinput::No_Source;
  Sinput::Scanned_Text = {text, first, last};
  Start_Scanning_Scanned_Text();
}

void Scan_Token() {
  Token_Name_Ref = Types::Error_Name;
  Previous_Token = Current_Token;
  Previous_Token_Position = Token_Position;
  for (;;) {
    while (At(Scan_Position) == ' ') ++Scan_Position;
    Token_Position = Scan_Position;
    unsigned char c = At(Scan_Position);
    auto one = [&](Token_Kind kind) {
      Add(c);
      ++Scan_Position;
      Current_Token = kind;
    };
    switch (c) {
      case 'a':
      case 'b':
      case 'c':
      case 'd':
      case 'e':
      case 'f':
      case 'g':
      case 'h':
      case 'i':
      case 'j':
      case 'k':
      case 'l':
      case 'm':
      case 'n':
      case 'o':
      case 'p':
      case 'q':
      case 'r':
      case 's':
      case 't':
      case 'u':
      case 'v':
      case 'w':
      case 'x':
      case 'y':
      case 'z':
      case 'A':
      case 'B':
      case 'C':
      case 'D':
      case 'E':
      case 'F':
      case 'G':
      case 'H':
      case 'I':
      case 'J':
      case 'K':
      case 'L':
      case 'M':
      case 'N':
      case 'O':
      case 'P':
      case 'Q':
      case 'R':
      case 'S':
      case 'T':
      case 'U':
      case 'V':
      case 'W':
      case 'X':
      case 'Y':
      case 'Z':
        if ((c == 'f' || c == 'F') && At(Scan_Position + 1) == '"' &&
            Opt::Language_Version_In_Force > Opt::Ada_2022) {
          if (c == 'f') Add('"');
          ++Scan_Position;
          Current_Token = TOK_LEFT_INTERPOLATED_STRING;
          return;
        }
        Scan_Identifier(false);
        return;
      case '0':
      case '1':
      case '2':
      case '3':
      case '4':
      case '5':
      case '6':
      case '7':
      case '8':
      case '9':
        Scan_Numeric_Literal();
        return;
      case '_':
        Scan_Identifier(true);
        return;
      case '"':
      case '%':
        Scan_String_Token();
        return;
      case '\'':
        Scan_Apostrophe();
        return;
      case '(':
        one(TOK_LEFT_PAREN);
        return;
      case ')':
        one(TOK_RIGHT_PAREN);
        return;
      case ',':
        one(TOK_COMMA);
        return;
      case ';':
        one(TOK_SEMICOLON);
        return;
      case '+':
        one(TOK_PLUS);
        return;
      case '&':
        if (At(Scan_Position + 1) == '&') {
          Add(c);
          Scan_Position += 2;
          Current_Token = TOK_AND;
        } else {
          one(TOK_AMPERSAND);
        }
        return;
      case '|':
        if (At(Scan_Position + 1) == '|') {
          Add(c);
          Scan_Position += 2;
          Current_Token = TOK_OR;
        } else {
          one(TOK_VERTICAL_BAR);
        }
        return;
      case '!':
        if (At(Scan_Position + 1) == '=') {
          Add(c);
          Scan_Position += 2;
          Current_Token = TOK_NOT_EQUAL;
        } else {
          one(TOK_VERTICAL_BAR);
        }
        return;
      case '*':
        Add(c);
        if (At(Scan_Position + 1) == '*') {
          Add('*');
          Scan_Position += 2;
          Current_Token = TOK_DOUBLE_ASTERISK;
        } else {
          ++Scan_Position;
          Current_Token = TOK_ASTERISK;
        }
        return;
      case '/':
        Add(c);
        if (Accept_Double_Char('=')) {
          Current_Token = TOK_NOT_EQUAL;
        } else {
          ++Scan_Position;
          Current_Token = TOK_SLASH;
        }
        return;
      case '<':
        Add(c);
        if (Accept_Double_Char('=')) {
          Current_Token = TOK_LESS_EQUAL;
        } else if (Accept_Double_Char('>')) {
          Current_Token = TOK_BOX;
        } else if (Accept_Double_Char('<')) {
          Current_Token = TOK_LESS_LESS;
        } else {
          ++Scan_Position;
          Current_Token = TOK_LESS;
        }
        return;
      case '>':
        Add(c);
        if (Accept_Double_Char('=')) {
          Current_Token = TOK_GREATER_EQUAL;
        } else if (Accept_Double_Char('>')) {
          Current_Token = TOK_GREATER_GREATER;
        } else {
          ++Scan_Position;
          Current_Token = TOK_GREATER;
        }
        return;
      case '=':
        Add(c);
        if (Accept_Double_Char('>')) {
          Current_Token = TOK_ARROW;
        } else {
          Scan_Position += At(Scan_Position + 1) == '=' ? 2 : 1;
          Current_Token = TOK_EQUAL;
        }
        return;
      case ':':
        Add(c);
        if (Accept_Double_Char('=')) {
          Current_Token = TOK_COLON_EQUAL;
        } else if (At(Scan_Position + 1) == '-' && At(Scan_Position + 2) != '-') {
          Scan_Position += 2;
          Current_Token = TOK_COLON_EQUAL;
        } else {
          ++Scan_Position;
          Current_Token = TOK_COLON;
        }
        return;
      case '.':
        Add(c);
        if (Accept_Double_Char('.')) {
          Current_Token = TOK_DOT_DOT;
        } else if (Is_Digit(At(Scan_Position + 1))) {
          ++Scan_Position;
          Token_Position = Scan_Position;
          Scan_Numeric_Literal();
        } else {
          ++Scan_Position;
          Current_Token = TOK_DOT;
        }
        return;
      case '-':
        if (At(Scan_Position + 1) == '>') {
          Scan_Position += 2;
          Current_Token = TOK_ARROW;
          return;
        }
        if (At(Scan_Position + 1) == '-') {
          Scan_Position += 2;
          if (Comments_As_Tokens) {
            Current_Token = TOK_COMMENT;
            return;
          }
          Skip_Comment_Text();
          continue;
        }
        one(TOK_MINUS);
        return;
      case '@':
        Errout::Post_Scanner_Ada_2022_Feature_Error("target name", Scan_Position);
        one(TOK_AT_SIGN);
        return;
      case '[':
        if (Opt::Language_Version_In_Force > Opt::Ada_2012) {
          ++Scan_Position;
          Current_Token = TOK_LEFT_BRACKET;
          return;
        }
        if (At(Scan_Position + 1) == '"') {
          if (Scan_Wide_Character_Start()) return;
          continue;
        }
        ++Scan_Position;
        Current_Token = TOK_LEFT_PAREN;
        return;
      case ']':
        ++Scan_Position;
        Current_Token =
            Opt::Language_Version_In_Force > Opt::Ada_2012 ? TOK_RIGHT_BRACKET : TOK_RIGHT_PAREN;
        return;
      case '{':
        ++Scan_Position;
        Current_Token = Opt::Language_Version_In_Force > Opt::Ada_2022 ? TOK_LEFT_CURLY_BRACKET
                                                                       : TOK_LEFT_PAREN;
        return;
      case '}':
        ++Scan_Position;
        Current_Token = Opt::Language_Version_In_Force > Opt::Ada_2022 ? TOK_RIGHT_CURLY_BRACKET
                                                                       : TOK_RIGHT_PAREN;
        return;
      case '\n':
      case 0x0B:
      case 0x0C:
      case '\r':
        if (Scan_Line_End()) return;
        continue;
      case 0x1A:
        if (Scan_Position >= Text_Last) {
          Check_Line_Length();
          Current_Token = TOK_EOF;
          return;
        }
        ++Scan_Position;
        continue;
      case 0x1B:
        if (Identifier_Char(0x1B)) {
          if (Scan_Wide_Character_Start()) return;
          continue;
        }
        ++Scan_Position;
        continue;
      case '#':
      case '$':
        if (Special_Character_Set[c]) {
          Last_Special_Character = static_cast<char>(c);
          ++Scan_Position;
          Current_Token = TOK_SPECIAL;
          return;
        }
        if (c == '#' && Directive_Word_Follows(Scan_Position + 1)) {
          Skip_Comment_Text();
          continue;
        }
        ++Scan_Position;
        continue;
      default:
        if (c >= 0x80) {
          if (Opt::Upper_Half_Is_Encoding) {
            if (Scan_Wide_Character_Start()) return;
            continue;
          }
          if (Identifier_Char(c)) {
            Scan_Identifier(false);
            return;
          }
        }
        ++Scan_Position;  // a character that adds nothing
        continue;
    }
  }
}

Checksum_Word Compute_Text_Checksum(const char* text, Source_Ptr first, Source_Ptr last) {
  Start_Scanning_Text(text, first, last);
  return Scan_To_End();
}

Checksum_Word Compute_Source_Checksum(Types::Source_Index source) {
  Start_Scanning_Source(source);
  return Scan_To_End();
}

Checksum_Word Compute_Source_Checksum(std::string_view path) {
  Types::Source_Index source = Sinput::C::Load_File(path);
  if (source == Sinput::No_Source) return No_Checksum;
  return Compute_Source_Checksum(source);
}

Numeric_Literal_Parts Last_Numeric_Literal() {
  return {Literal.Mantissa.Image(),
          Literal.Base,
          Literal.Scale,
          Literal.Is_Real,
          Literal.Value_Computed,
          Literal.Value_Computed ? Literal.Value.Image() : std::string()};
}

}  // namespace ALI::Util
