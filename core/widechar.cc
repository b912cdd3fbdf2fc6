/*
 * Converts between character codes and the byte sequences that stand for them under the method in
 * Opt::Wide_Char_Method. Reading and skipping both go through Decode, which returns a Decoding;
 * Read_Wide_Char passes a failure to its caller, while Skip steps past it. Storing goes through
 * Encode, which raises on a code the method cannot hold. Reads and skips add to the shared counter
 * Wide_Char_Extra_Bytes, so Initialize must run before a fresh count. The JIS conversions are pure
 * arithmetic and serve both directions.
 */
#include "core/widechar.h"

#include "core/opt.h"

namespace Wide_Chars {

int32_t Wide_Char_Extra_Bytes = 0;

void Initialize() { Wide_Char_Extra_Bytes = 0; }

namespace {

// ESC and Quote are int so that they compare directly with the result of At, where -1 means no
// character.
constexpr int ESC = 0x1B;
constexpr int Quote = '"';
constexpr char Hex_Upper[] = "0123456789ABCDEF";

// The character at P as 0 .. 255, or -1 past the end of the text.
int At(const Text& t, int32_t p) {
  // The cast to unsigned char matters where plain char is signed: byte 16#C3# would otherwise come
  // back negative and fail tests such as c >= 0x80.
  if (p < t.First || p > t.Last) return -1;
  return static_cast<unsigned char>(t.Chars[p - t.First]);
}

// The -1 that At gives past the end falls through to -1 here too, so callers handle a cut-short
// text and a wrong character with one test.
int Hex_Digit(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The outcome of decoding one sequence that starts at a position: on
// success Next is the position after it; otherwise Broken is the position of
// the character that broke it.
struct Decoding {
  bool Bad;
  Character_Code Code;
  int32_t Next;  // success: after the sequence; failure: the breaking character
};

Decoding Broken_At(int32_t p) { return {true, 0, p}; }

// Accepts two, four, six or eight hexadecimal digits between the quotes. The first pair is
// mandatory; later pairs are read until a quote stands where a pair would begin. With an odd
// count, as in ["12345"], the closing quote is met as the second half of a pair and is the
// breaking character, position 7 when P is 0.
Decoding Decode_Brackets(const Text& t, int32_t p) {
  int32_t k = p + 1;
  if (At(t, k) != Quote) return Broken_At(k);
  ++k;
  uint64_t value = 0;
  for (int i = 0; i < 2; ++i, ++k) {
    int d = Hex_Digit(At(t, k));
    if (d < 0) return Broken_At(k);
    value = value * 16 + static_cast<uint64_t>(d);
  }
  for (int pair = 0; pair < 3 && At(t, k) != Quote; ++pair) {
    for (int i = 0; i < 2; ++i, ++k) {
      int d = Hex_Digit(At(t, k));
      if (d < 0) return Broken_At(k);
      value = value * 16 + static_cast<uint64_t>(d);
    }
  }
  // Reached with K after the last pair. A ninth digit fails the quote test; a value such as
  // 80000000 fails the range test, and the closing quote is then reported as the breaking
  // character.
  if (At(t, k) != Quote || value > 0x7FFF'FFFF) return Broken_At(k);
  ++k;
  if (At(t, k) != ']') return Broken_At(k);
  return {false, static_cast<Character_Code>(value), k + 1};
}

Decoding Decode_UTF_8(const Text& t, int32_t p, int c) {
  // The lead byte's ones after the first give the continuation bytes.
  int continuations = 0;
  // For 16#E2# (1110_0010) the mask meets two ones and then a zero, giving two continuation bytes.
  // A stray continuation byte such as 16#80# gives none, and 16#FE# gives six; both are refused at
  // P itself.
  for (int mask = 0x40; (c & mask) != 0; mask >>= 1) ++continuations;
  if (continuations < 1 || continuations > 5) return Broken_At(p);
  // Keeps the payload bits of the lead byte: for C3 A9 the mask is 16#1F#, leaving 3, and the loop
  // then forms 3 * 64 + 16#29# = 16#E9#.
  Character_Code code = static_cast<Character_Code>(c & (0x3F >> continuations));
  int32_t k = p + 1;
  for (int i = 0; i < continuations; ++i, ++k) {
    int b = At(t, k);
    if (b < 0 || (b & 0xC0) != 0x80) return Broken_At(k);
    code = (code << 6) | static_cast<Character_Code>(b & 0x3F);
  }
  return {false, code, k};
}

// The gap 16#A0# .. 16#DF# between the two lead ranges is why the conversions use two row offsets;
// the missing 16#7F# among second bytes is why they use two cell offsets.
bool Shift_JIS_First(int c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xEF); }
bool Shift_JIS_Second(int c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }
bool EUC_Byte(int c) { return c >= 0xA1 && c <= 0xFE; }

// Decodes the sequence at P by Method.  With Check_Pairs False the byte
// after a first byte 16#80# or above of methods 2 to 4 is taken unseen.
Decoding Decode(const Text& t, int32_t p, uint8_t method, bool check_pairs) {
  int c = At(t, p);
  if (c < 0) return Broken_At(p);
  switch (method) {
    case Wide_Char_Hex: {
      // A break from the switch means the character starts no sequence under this method and
      // stands for itself, one position long.
      if (c != ESC) break;
      Character_Code code = 0;
      for (int32_t k = p + 1; k <= p + 4; ++k) {
        int d = Hex_Digit(At(t, k));
        if (d < 0) return Broken_At(k);
        code = code * 16 + static_cast<Character_Code>(d);
      }
      return {false, code, p + 5};
    }
    case Wide_Char_Upper:
    case Wide_Char_Shift_JIS:
    case Wide_Char_EUC: {
      if (c < 0x80) break;
      int b = At(t, p + 1);
      if (b < 0) return Broken_At(p + 1);
      if (method == Wide_Char_Upper || !check_pairs)
        return {false, static_cast<Character_Code>(c * 256 + b), p + 2};
      if (method == Wide_Char_Shift_JIS) {
        // Testing the first byte beforehand lets a -1 from the conversion be blamed on the second
        // byte, at P + 1.
        if (!Shift_JIS_First(c)) return Broken_At(p);
        int32_t code = Shift_JIS_To_JIS(static_cast<uint8_t>(c), static_cast<uint8_t>(b));
        if (code < 0) return Broken_At(p + 1);
        return {false, static_cast<Character_Code>(code), p + 2};
      }
      if (c != 0x8E && !EUC_Byte(c)) return Broken_At(p);
      int32_t code = EUC_To_JIS(static_cast<uint8_t>(c), static_cast<uint8_t>(b));
      if (code < 0) return Broken_At(p + 1);
      return {false, static_cast<Character_Code>(code), p + 2};
    }
    case Wide_Char_UTF_8:
      if (c < 0x80) break;
      return Decode_UTF_8(t, p, c);
    case Wide_Char_Brackets:
      if (c != '[') break;
      return Decode_Brackets(t, p);
    default:
      break;
  }
  return {false, static_cast<Character_Code>(c), p + 1};
}

void Skip(const Text& t, int32_t& p) {
  // Outside the text neither P nor the counter moves, so a loop that skips must test for the end
  // itself.
  if (p < t.First || p > t.Last) return;
  Decoding d = Decode(t, p, Opt::Wide_Char_Method, false);
  // A failure at a character inside the text consumes it; a failure past the end stops at Last +
  // 1. Thus "[x" moves P from 0 to 2, and a lone 16#81# under the upper method moves it to 1.
  int32_t next = d.Bad ? (d.Next > t.Last ? t.Last + 1 : d.Next + 1) : d.Next;
  Wide_Char_Extra_Bytes += next - p - 1;
  p = next;
}

// Being noreturn, it lets the failing branches of Encode end without a return value.
[[noreturn]] void Reject() {
  Types::Raise(Types::Assert_Failure, "widechar.cc: code cannot be written by the method");
}

void Put_Hex(Character_Code code, int digits, char*& out) {
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
    *out++ = Hex_Upper[(code >> shift) & 15];
}

// Writes the sequence of Code at Out, returning the position after it.
char* Encode(Character_Code code, char* out) {
  if (code > 0x7FFF'FFFF) Reject();
  switch (Opt::Wide_Char_Method) {
    case Wide_Char_Hex:
      if (code <= 0xFF) {
        *out++ = static_cast<char>(code);
      } else if (code <= 0xFFFF) {
        *out++ = static_cast<char>(ESC);
        Put_Hex(code, 4, out);
      } else {
        Reject();
      }
      return out;
    case Wide_Char_Upper:
      // Codes 16#80# .. 16#7FFF# have no form here, since Decode takes a pair only when its first
      // byte is 16#80# or above.
      if (code <= 0x7F) {
        *out++ = static_cast<char>(code);
      } else if (code >= 0x8000 && code <= 0xFFFF) {
        *out++ = static_cast<char>(code >> 8);
        *out++ = static_cast<char>(code & 0xFF);
      } else {
        Reject();
      }
      return out;
    case Wide_Char_Shift_JIS: {
      if (code <= 0x7F) {
        *out++ = static_cast<char>(code);
        return out;
      }
      int32_t pair = code <= 0xFFFF ? JIS_To_Shift_JIS(code) : -1;
      if (pair < 0) Reject();
      *out++ = static_cast<char>(pair >> 8);
      *out++ = static_cast<char>(pair & 0xFF);
      return out;
    }
    case Wide_Char_EUC:
      if (code <= 0x7F) {
        *out++ = static_cast<char>(code);
      } else if (code <= 0xFF) {
        *out++ = static_cast<char>(0x8E);
        *out++ = static_cast<char>(code);
      } else if (code <= 0xFFFF && (code & 0x8080) == 0) {
        *out++ = static_cast<char>((code >> 8) + 0x80);
        *out++ = static_cast<char>((code & 0xFF) + 0x80);
      } else {
        Reject();
      }
      return out;
    case Wide_Char_UTF_8: {
      if (code <= 0x7F) {
        *out++ = static_cast<char>(code);
        return out;
      }
      int continuations;
      unsigned lead;
      // Each further continuation byte carries six bits. For 16#20AC# two are needed: the lead is
      // E0 + 2, then come 82 and AC.
      if (code <= 0x7FF) {
        continuations = 1;
        lead = 0xC0;
      } else if (code <= 0xFFFF) {
        continuations = 2;
        lead = 0xE0;
      } else if (code <= 0x10'FFFF) {
        continuations = 3;
        lead = 0xF0;
      } else if (code <= 0x3FF'FFFF) {
        continuations = 4;
        lead = 0xF8;
      } else {
        continuations = 5;
        lead = 0xFC;
      }
      *out++ = static_cast<char>(lead | (code >> (6 * continuations)));
      for (int i = continuations - 1; i >= 0; --i)
        *out++ = static_cast<char>(0x80 | ((code >> (6 * i)) & 0x3F));
      return out;
    }
    case Wide_Char_Brackets: {
      if (code <= 0xFF) {
        *out++ = static_cast<char>(code);
        return out;
      }
      *out++ = '[';
      *out++ = '"';
      // Picks the shortest of 4, 6 or 8 digits; eight digits with the four delimiters make the 12
      // characters of Longest_Wide_Char_Sequence.
      Put_Hex(code, code <= 0xFFFF ? 4 : code <= 0xFF'FFFF ? 6 : 8, out);
      *out++ = '"';
      *out++ = ']';
      return out;
    }
    default:
      Reject();
  }
}

}  // namespace

char Encoding_Letter(uint8_t method) {
  static constexpr char Letters[] = "?huse8b";
  return method >= 1 && method <= 6 ? Letters[method] : '?';
}

uint8_t Encoding_Of_Letter(char letter) {
  switch (letter) {
    case 'h':
      return Wide_Char_Hex;
    case 'u':
      return Wide_Char_Upper;
    case 's':
      return Wide_Char_Shift_JIS;
    case 'e':
      return Wide_Char_EUC;
    case '8':
      return Wide_Char_UTF_8;
    case 'b':
      return Wide_Char_Brackets;
    default:
      return 0;
  }
}

// One first byte covers two JIS rows: second bytes below 16#9F# belong to the odd row, the others
// to the even one. 81 40 gives 16#2121#, and 88 9F gives 16#3021#.
int32_t Shift_JIS_To_JIS(uint8_t first, uint8_t second) {
  if (!Shift_JIS_First(first) || !Shift_JIS_Second(second)) return -1;
  int adjust = second < 0x9F ? 1 : 0;
  int row_offset = first < 0xA0 ? 0x70 : 0xB0;
  int cell_offset = adjust ? (second > 0x7F ? 0x20 : 0x1F) : 0x7E;
  int j1 = ((first - row_offset) << 1) - adjust;
  int j2 = second - cell_offset;
  return j1 * 256 + j2;
}

int32_t JIS_To_Shift_JIS(Character_Code code) {
  if (code > 0xFFFF) return -1;
  int j1 = static_cast<int>(code >> 8), j2 = static_cast<int>(code & 0xFF);
  if (j1 < 0x21 || j1 > 0x7E || j2 < 0x21 || j2 > 0x7E) return -1;
  // Rounding up pairs an odd row with the even row after it: rows 16#21# and 16#22# both give
  // 16#81#. Past row 16#5E# the offset jumps over the unused first bytes.
  int s1 = ((j1 + 1) >> 1) + (j1 <= 0x5E ? 0x70 : 0xB0);
  int s2 = (j1 & 1) ? j2 + (j2 <= 0x5F ? 0x1F : 0x20) : j2 + 0x7E;
  return s1 * 256 + s2;
}

int32_t EUC_To_JIS(uint8_t first, uint8_t second) {
  // After 16#8E# the second byte alone is the code, so the result is one byte wide: 8E B1 gives
  // 16#B1#.
  if (first == 0x8E) return second >= 0xA0 && second <= 0xFE ? second : -1;
  if (!EUC_Byte(first) || !EUC_Byte(second)) return -1;
  return (first - 0x80) * 256 + (second - 0x80);
}

bool Wide_Char_Starts_At(const Text& text, int32_t p) {
  int c = At(text, p);
  if (c < 0) return false;
  switch (Opt::Wide_Char_Method) {
    case Wide_Char_Hex:
      return c == ESC;
    case Wide_Char_Brackets:
      // The bound leaves room for the quote and one digit; a bracket nearer the end is an ordinary
      // character.
      return p < text.Last - 1 && c == '[' && At(text, p + 1) == Quote &&
             Hex_Digit(At(text, p + 2)) >= 0;
    default:
      return c >= 0x80;
  }
}

void Read_Wide_Char(const Text& text, int32_t& p, Character_Code& code, bool& bad) {
  // A '[' selects the brackets form under every method, so a plain bracket not followed by a quote
  // comes back as bad.
  uint8_t method = At(text, p) == '[' ? uint8_t{Wide_Char_Brackets} : Opt::Wide_Char_Method;
  Decoding d = Decode(text, p, method, true);
  bad = d.Bad;
  code = d.Code;
  if (!d.Bad) Wide_Char_Extra_Bytes += d.Next - p - 1;
  p = d.Next;
}

void Skip_Wide_Char_In_String(const Text& text, int32_t& p) { Skip(text, p); }
void Skip_Wide_Char_In_Source(const Text& text, int32_t& p) { Skip(text, p); }

void Store_Wide_Char(Character_Code code, std::string& out) {
  char sequence[Longest_Wide_Char_Sequence()];
  // Encoding into a local buffer first means that a rejected code leaves Out unchanged.
  char* end = Encode(code, sequence);
  out.append(sequence, static_cast<size_t>(end - sequence));
}

void Store_Wide_Char(Character_Code code, char* text, int32_t& p) {
  // No terminator is written and the room is not checked; P moves only once Encode has returned.
  char* end = Encode(code, text + p);
  p = static_cast<int32_t>(end - text);
}

}  // namespace Wide_Chars
