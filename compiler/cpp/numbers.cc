/*
 * Classifies the spelling of a preprocessing number into NUM_ bits and turns integer spellings
 * into two-word values. classify_number scans the digits, settles the radix and whether the number
 * is floating, and passes the rest to parse_float_suffix or parse_int_suffix, where 0 means an
 * unknown suffix. Its own result of 0 means that an error has been reported. interpret_integer
 * depends on that classification: it skips the prefix named by the radix bits and does not check
 * the digits again. The last functions map literal kinds with a user-defined suffix to plain ones
 * and back, and find that suffix in a spelling.
 */
#include "compiler/cpp/numbers.h"

#include <cstring>

#include "compiler/cpp/errors.h"
#include "compiler/cpp/lexer-state.h"
#include "compiler/cpp/reader.h"
#include "core/util_ctype.h"

namespace numbers {

namespace {

using errors::level_error;
using errors::level_pedwarn;

bool is_digit(unsigned char c) { return Util::has_class(c, Util::class_digit); }
bool is_hex_digit(unsigned char c) { return Util::has_class(c, Util::class_hex_digit); }
bool is_imaginary_letter(unsigned char c) { return c == 'i' || c == 'I' || c == 'j' || c == 'J'; }
// Callers test the character's class first, so the table is read just for digits.
unsigned digit_value(unsigned char c) { return Util::hex_digit_value_table[c]; }

// Reads a number's spelling with 0 past its end, so that the scan never
// leaves it.
struct spelling_cursor {
  const unsigned char* p;
  const unsigned char* limit;
  // The 0 is no digit, sign, point or separator, so lookahead tests simply fail at the end.
  unsigned char at(size_t ahead = 0) const { return p + ahead < limit ? p[ahead] : 0; }
};

}  // namespace

// Returns 0 for a suffix it does not accept. An empty suffix is accepted: it passes through the
// scan with every counter at 0 and gives NUM_DEFAULTED.
uint32_t parse_float_suffix(preproc_reader* reader, const unsigned char* s, size_t length) {
  const reader::reader_options& o = reader->options;
  // Decimal floating suffixes, both letters in one case.
  if (length == 2 && (s[0] == 'd' || s[0] == 'D')) {
    static const char lower[] = "fdl";
    static const uint32_t widths[] = {NUM_SMALL, NUM_MEDIUM, NUM_LARGE};
    for (int i = 0; i < 3; ++i) {
      const char l = lower[i];
      const char u = static_cast<char>(l - 'a' + 'A');
      if (s[1] == l || s[1] == u) {
        // Refuses mixed case: for "dF" the first letter is lower case and the second is not, so
        // the two tests differ.
        if ((s[0] == 'd') != (s[1] == l)) return 0;
        return NUM_DFLOAT | widths[i];
      }
    }
  }
  // Fixed point.
  if (o.extended_numeric_suffixes && length > 0) {
    // The last letter decides whether this is fixed point; before it may come one u and then h, l
    // or ll, in that order. "ulk" gives unsigned, medium and accum.
    const unsigned char last = s[length - 1];
    if (last == 'k' || last == 'K' || last == 'r' || last == 'R') {
      size_t i = 0;
      uint32_t result = 0;
      if (s[i] == 'u' || s[i] == 'U') {
        result |= NUM_UNSIGNED;
        ++i;
      }
      if (s[i] == 'h' || s[i] == 'H') {
        result |= NUM_SMALL;
        ++i;
      } else if (s[i] == 'l' || s[i] == 'L') {
        // A long long needs the same letter twice. In "lLk" just the first l is taken, i stops at
        // 1 instead of 2, and the suffix is refused below.
        if (i + 1 < length && s[i + 1] == s[i]) {
          result |= NUM_LARGE;
          i += 2;
        } else {
          result |= NUM_MEDIUM;
          ++i;
        }
      }
      if (i != length - 1) return 0;
      return result | ((last == 'k' || last == 'K') ? NUM_ACCUM : NUM_FRACT);
    }
  }
  // The standard and binary floating suffixes.
  unsigned f = 0, d = 0, l = 0, w = 0, q = 0, imaginary = 0, fn = 0, fnx = 0, bf16 = 0;
  unsigned n = 0;
  const unsigned char* p = s;
  const unsigned char* end = s + length;
  // Letters are counted in whatever order they come and judged after the loop, so "fi" and "if"
  // count the same. A character that belongs to no suffix ends the scan with 0.
  while (p < end) {
    const unsigned char c = *p++;
    if (is_imaginary_letter(c)) {
      ++imaginary;
      continue;
    }
    switch (c) {
      case 'f':
      case 'F':
        // An f followed by a digit from 1 to 9 starts a width: "f32" counts as fn and "f32x" as
        // fnx, both with n at 32. The loop stops once n exceeds 239, so n peaks at 2399 and cannot
        // wrap, and digits left over fail in the switch.
        if (p < end && *p >= '1' && *p <= '9') {
          n = 0;
          while (p < end && is_digit(*p) && n <= 239) n = n * 10 + (*p++ - '0');
          if (p < end && *p == 'x') {
            ++fnx;
            ++p;
          } else {
            ++fn;
          }
        } else {
          ++f;
        }
        break;
      case 'd':
      case 'D':
        ++d;
        break;
      case 'l':
      case 'L':
        ++l;
        break;
      case 'w':
      case 'W':
        ++w;
        break;
      case 'q':
      case 'Q':
        ++q;
        break;
      case 'b':
      case 'B':
        // The f must be in the same case as the b, and the length test keeps the lookahead inside
        // the suffix.
        if (end - p >= 3 && p[0] == (c == 'b' ? 'f' : 'F') && p[1] == '1' && p[2] == '6') {
          ++bf16;
          p += 3;
          break;
        }
        return 0;
      default:
        return 0;
    }
  }
  // At most one width and one imaginary letter may appear, in total.
  if (f + d + l + w + q + fn + fnx + bf16 > 1 || imaginary > 1) return 0;
  if ((fn || fnx) && n > 240) return 0;
  if (fnx && n != 32 && n != 64 && n != 128) return 0;
  // This leaves 16, 32, 64, 128 and then further multiples of 32 up to 224; 96 is excluded.
  if (fn && n != 16 && (n % 32 != 0 || n == 96)) return 0;
  if (imaginary) {
    if (!o.extended_numeric_suffixes) return 0;
    // In C++ modes after cxx11_iso, "i", "if" and "il" belong to the standard library's complex
    // literals. Returning 0 lets classify_number treat them as user-defined suffixes. With the
    // imaginary letter last, as in "fi", the built-in meaning stays.
    if (o.cxx_mode && o.language > reader::cxx11_iso &&
        ((length == 1) || (length == 2 && (s[1] == 'f' || s[1] == 'l')))) {
      if (s[0] == 'i') return 0;
    }
  }
  // With an imaginary letter the option has already been tested above.
  if ((w || q) && !imaginary && !o.extended_numeric_suffixes) return 0;
  const uint32_t imaginary_bit = imaginary ? NUM_IMAGINARY : 0;
  if (f) return imaginary_bit | NUM_SMALL;
  if (d) return imaginary_bit | NUM_MEDIUM;
  if (l) return imaginary_bit | NUM_LARGE;
  if (w) return imaginary_bit | NUM_MD_W;
  if (q) return imaginary_bit | NUM_MD_Q;
  if (fn) return imaginary_bit | NUM_FLOATN | (n << float_n_shift);
  if (fnx) return imaginary_bit | NUM_FLOATNX | (n << float_n_shift);
  if (bf16) return imaginary_bit | NUM_BFLOAT16;
  return imaginary_bit | NUM_DEFAULTED;
}

// Returns 0 for a suffix it does not accept, so an empty one has to yield NUM_SMALL. The scan runs
// from the last character to the first.
uint32_t parse_int_suffix(preproc_reader* reader, const unsigned char* s, size_t length) {
  const reader::reader_options& o = reader->options;
  if (length == 0) return NUM_SMALL;
  unsigned u = 0, l = 0, imaginary = 0, z = 0, wb = 0;
  size_t i = length;
  while (i-- > 0) {
    if (is_imaginary_letter(s[i])) {
      ++imaginary;
      continue;
    }
    switch (s[i]) {
      case 'u':
      case 'U':
        ++u;
        break;
      case 'l':
      case 'L':
        // At the second l, s[i + 1] exists because the first one counted lies further right. The
        // comparison also rejects a split pair: in "lul" it sets l against u.
        ++l;
        // The two letters of a long long are one character twice.
        if (l == 2 && s[i] != s[i + 1]) return 0;
        break;
      case 'z':
      case 'Z':
        ++z;
        break;
      case 'b':
      case 'B':
        // Going backwards, the b is met before its w, so both are consumed here and must share a
        // case. A w without a b after it reaches the default and fails.
        if (i == 0 || s[i - 1] != (s[i] == 'b' ? 'w' : 'W')) return 0;
        ++wb;
        --i;
        break;
      default:
        return 0;
    }
  }
  if (u > 1 || wb > 1 || z > 1 || imaginary > 1 || l > 2) return 0;
  const uint32_t unsigned_bit = u ? NUM_UNSIGNED : 0;
  // The size suffix exists in C++ mode only and combines with u alone, in either order.
  if (z) {
    if (l || imaginary || !o.cxx_mode || wb) return 0;
    return NUM_SMALL | NUM_SIZE | unsigned_bit;
  }
  // The bit-precise suffix is the reverse case: it is refused in C++ mode, and again goes with u
  // alone.
  if (wb) {
    if (o.cxx_mode || l || imaginary) return 0;
    return NUM_SMALL | NUM_BITINT | unsigned_bit;
  }
  if (imaginary) {
    if (!o.extended_numeric_suffixes) return 0;
    // "i" and "il" are left to the library literals here too, while "li" remains an imaginary
    // long.
    if (o.cxx_mode && o.language > reader::cxx11_iso &&
        ((length == 1 && s[0] == 'i') || (length == 2 && s[0] == 'i' && s[1] == 'l')))
      return 0;
  }
  const uint32_t width = l == 0 ? NUM_SMALL : l == 1 ? NUM_MEDIUM : NUM_LARGE;
  return width | unsigned_bit | (imaginary ? NUM_IMAGINARY : 0);
}

// Returns the NUM_ bits, or 0 once an error has been issued. USER_SUFFIX may be null; otherwise it
// is cleared first and set only for a user-defined suffix. It then points into the token's
// spelling, so its length must be worked out from the end of that spelling.
uint32_t classify_number(preproc_reader* reader, const preproc_token* token,
                         const unsigned char** user_suffix, line_map::location_t location) {
  const reader::reader_options& o = reader->options;
  const unsigned char* const start = token->val.str.text;
  const size_t length = token->val.str.length;
  spelling_cursor str{start, start + length};
  if (user_suffix != nullptr) *user_suffix = nullptr;
  // A spelling of one character is a single digit, so "0" counts as decimal and not octal.
  // interpret_integer has the matching shortcut.
  if (length == 1) return NUM_INTEGER | NUM_SMALL | NUM_DECIMAL;

  // Every invalid form ends here with its one error.
  auto fail = [&](const char* message, auto... arguments) -> uint32_t {
    errors::preproc_error_with_line(reader, level_error, location, 0, message, arguments...);
    return 0;
  };
  auto pedwarn = [&](int reason, const char* message, auto... arguments) {
    errors::preproc_pedantic_warning_with_line(reader, reason, location, 0, message, arguments...);
  };
  auto warn = [&](int reason, const char* message, auto... arguments) {
    errors::preproc_warning_with_line(reader, reason, location, 0, message, arguments...);
  };
  auto separator = [&](unsigned char c) { return o.digit_separator_quotes && c == '\''; };

  enum { not_float, after_point, after_exponent } float_flag = not_float;
  unsigned radix = 10;
  unsigned max_digit = 0;
  bool seen_digit = false;
  bool seen_separator = false;

  // A leading 0 means octal for now; a point, an exponent or a fixed-point suffix turns it back
  // into decimal later. A prefix is taken only when a fitting character follows, so in "0x" alone
  // the x is left to be handled as a suffix.
  if (str.at() == '0') {
    radix = 8;
    str.p++;
    const unsigned char c = str.at();
    if ((c == 'x' || c == 'X') && (str.at(1) == '.' || is_hex_digit(str.at(1)))) {
      radix = 16;
      str.p++;
    } else if ((c == 'b' || c == 'B') && (str.at(1) == '0' || str.at(1) == '1')) {
      radix = 2;
      str.p++;
    } else if ((c == 'x' || c == 'X' || c == 'b' || c == 'B') && separator(str.at(1))) {
      return fail("digit separator after base indicator");
    }
  }

  for (;;) {
    const unsigned char c = str.at();
    if (str.p >= str.limit) break;
    str.p++;
    // Decimal digits are accepted in every radix and the largest is remembered. At this stage "09"
    // may still turn out to be "09.5", so the radix check has to wait until the scan is over.
    if (is_digit(c) || (radix == 16 && is_hex_digit(c))) {
      seen_separator = false;
      seen_digit = true;
      const unsigned value = digit_value(c);
      if (value > max_digit) max_digit = value;
    } else if (separator(c)) {
      // Stays true only until the next digit, so after the loop it tells that the digits ended in
      // a separator.
      seen_separator = true;
    } else if (c == '.') {
      if (seen_separator || separator(str.at()))
        return fail("digit separator adjacent to decimal point");
      seen_separator = false;
      if (float_flag != not_float) return fail("too many decimal points in number");
      // In hexadecimal an e is a digit, as in "0x1e3", so there only p starts an exponent.
      float_flag = after_point;
    } else if ((radix <= 10 && (c == 'e' || c == 'E')) || (radix == 16 && (c == 'p' || c == 'P'))) {
      if (seen_separator || separator(str.at()))
        return fail("digit separator adjacent to exponent");
      float_flag = after_exponent;
      break;
    } else {
      // Steps back so that the suffix begins with this character.
      str.p--;
      break;
    }
  }
  if (seen_separator && float_flag != after_exponent)
    return fail("digit separator outside digit sequence");

  uint32_t result = 0;
  const unsigned char* suffix = nullptr;
  auto suffix_length = [&]() { return static_cast<int>(str.limit - suffix); };

  // An integer candidate may yet be a fixed-point constant.
  if (float_flag == not_float) {
    // Only a fixed-point answer counts here. For "1l" the call reports a floating width, which is
    // dropped, and the suffix is read again below by the integer rules.
    const uint32_t fixed = parse_float_suffix(reader, str.p, str.limit - str.p);
    if (fixed & (NUM_FRACT | NUM_ACCUM)) {
      result = fixed | NUM_FLOATING;
      if (radix == 8) radix = 10;
      if (o.pedantic_warnings) pedwarn(0, "fixed-point constants are a ZQL extension");
      goto tail;
    }
  }

  // Must come before the digit check, or "09.5" would be refused as octal.
  if (float_flag != not_float && radix == 8) radix = 10;
  // The message names the largest digit, not the first bad one: "0897" is reported for its 9.
  if (max_digit >= radix) {
    if (radix == 2) return fail("invalid digit \"%c\" in binary constant", '0' + max_digit);
    return fail("invalid digit \"%c\" in octal constant", '0' + max_digit);
  }

  if (float_flag != not_float) {
    if (radix == 2) return fail("invalid prefix \"0b\" for floating constant");
    if (radix == 16 && !seen_digit) return fail("no digits in hexadecimal floating constant");
    if (radix == 16 && o.pedantic_warnings && !o.extended_pp_numbers)
      pedwarn(0, o.cxx_mode ? "use of C++17 hexadecimal floating constant"
                            : "use of C99 hexadecimal floating constant");
    // The scan stopped just after the e or p, so an optional sign comes next. Exponent digits are
    // decimal even in a hexadecimal constant.
    if (float_flag == after_exponent) {
      if (str.at() == '+' || str.at() == '-') str.p++;
      if (!is_digit(str.at())) {
        if (separator(str.at())) return fail("digit separator adjacent to exponent");
        return fail("exponent has no digits");
      }
      // The first character is known to be a digit. Afterwards seen_separator tells whether the
      // last one consumed was a separator.
      do {
        seen_separator = separator(str.at());
        str.p++;
      } while (is_digit(str.at()) || separator(str.at()));
      if (seen_separator) return fail("digit separator outside digit sequence");
    } else if (radix == 16) {
      return fail("hexadecimal floating constants require an exponent");
    }

    suffix = str.p;
    result = parse_float_suffix(reader, suffix, str.limit - suffix);
    // With user-defined literals enabled an unknown suffix is no error. The constant gets the
    // widest type, and the caller receives the suffix.
    if (result == 0) {
      if (!o.user_literal_suffixes)
        return fail("invalid suffix \"%.*s\" on floating constant", suffix_length(), suffix);
      if (user_suffix != nullptr) *user_suffix = suffix;
      result = NUM_USERDEF | NUM_LARGE;
    }
    if (suffix != str.limit && o.warn_traditional_c)
      warn(errors::reason_traditional, "traditional C rejects the \"%.*s\" suffix", suffix_length(),
           suffix);
    // An exact comparison, not a mask: a lone d gives NUM_MEDIUM and nothing else, while "di" also
    // carries the imaginary bit and is not reported here.
    if (result == NUM_MEDIUM && o.pedantic_warnings)
      pedwarn(0, "suffix for double constant is a ZQL extension");
    if ((result & NUM_DFLOAT) && radix != 10)
      return fail("invalid suffix \"%.*s\" with hexadecimal floating constant", suffix_length(),
                  suffix);
    if ((result & (NUM_FRACT | NUM_ACCUM)) && o.pedantic_warnings)
      pedwarn(0, "fixed-point constants are a ZQL extension");
    if (result & NUM_DFLOAT) {
      if (o.pedantic_warnings && !o.decimal_float_literals)
        pedwarn(0, "decimal float constants are a C23 feature");
      else if (o.warn_c11_c23_compat > 0)
        warn(errors::reason_c11_c23_compat, "decimal float constants are a C23 feature");
    }
    result |= NUM_FLOATING;
  } else {
    suffix = str.p;
    result = parse_int_suffix(reader, suffix, str.limit - suffix);
    if (result == 0) {
      if (!o.user_literal_suffixes)
        return fail("invalid suffix \"%.*s\" on integer constant", suffix_length(), suffix);
      if (user_suffix != nullptr) *user_suffix = suffix;
      // Unsigned and widest, so that interpret_integer does not change the sign of the value; the
      // NUM_USERDEF bit also silences its complaint about overflow.
      result = NUM_USERDEF | NUM_UNSIGNED | NUM_LARGE;
    }
    const bool large = (result & NUM_WIDTH) == NUM_LARGE;
    if (o.warn_traditional_c) {
      const bool long_long = large && o.warn_long_long_constants;
      if ((result & (NUM_UNSIGNED | NUM_IMAGINARY)) || long_long)
        warn(long_long ? errors::reason_long_long : errors::reason_traditional,
             "traditional C rejects the \"%.*s\" suffix", suffix_length(), suffix);
    }
    if (large && o.warn_long_long_constants) {
      const char* message = o.cxx_mode ? "use of C++11 long long integer constant"
                                       : "use of C99 long long integer constant";
      if (o.c99_semantics)
        warn(errors::reason_long_long, message);
      else
        pedwarn(errors::reason_long_long, message);
    }
    if ((result & NUM_SIZE) && !o.size_t_literal_suffixes)
      warn(errors::reason_size_t_literals,
           (result & NUM_UNSIGNED) ? "use of C++23 %<size_t%> integer constant"
                                   : "use of C++23 %<make_signed_t<size_t>%> integer constant");
    // The option has three states. Zero says nothing, a positive value reports under the
    // compatibility reason, and a negative one reports only in pedantic mode and under reason 0.
    if ((result & NUM_BITINT) && o.warn_c11_c23_compat != 0) {
      static const char message[] = "ISO C does not support literal %<wb%> suffixes before C23";
      const bool as_pedwarn = o.pedantic_warnings && !o.true_false_in_if;
      if (o.warn_c11_c23_compat > 0) {
        if (as_pedwarn)
          pedwarn(errors::reason_c11_c23_compat, message);
        else
          warn(errors::reason_c11_c23_compat, message);
      } else if (as_pedwarn) {
        pedwarn(0, message);
      }
    }
    result |= NUM_INTEGER;
  }

// Fixed-point constants written without a point jump here, past the digit and integer suffix
// checks; the other accepted forms arrive by falling through.
tail:
  if ((result & NUM_IMAGINARY) && o.pedantic_warnings)
    pedwarn(0, "imaginary constants are a ZQL extension");
  if (radix == 2) {
    if (!o.binary_literals && o.pedantic_warnings)
      pedwarn(0, o.cxx_mode ? "binary constants are a C++14 feature or ZQL extension"
                            : "binary constants are a C23 feature or ZQL extension");
    else if (o.warn_c11_c23_compat > 0)
      warn(errors::reason_c11_c23_compat, "binary constants are a C23 feature");
  }
  // These radix bits tell interpret_integer how long a prefix to skip.
  switch (radix) {
    case 10:
      return result | NUM_DECIMAL;
    case 16:
      return result | NUM_HEX;
    case 2:
      return result | NUM_BINARY;
    default:
      return result | NUM_OCTAL;
  }
}

namespace {

// The keyword keeps pedantic builds from complaining about the non-standard 128-bit type.
__extension__ typedef unsigned __int128 u128;

u128 wide(preproc_number n) { return (static_cast<u128>(n.high) << 64) | n.low; }

// Appends DIGIT in BASE exactly; overflow when bits leave the two words or
// the precision.
preproc_number append_digit(preproc_number number, unsigned digit, unsigned base,
                            size_t precision) {
  // For base 10 the shift is 1, and eight times the value is added afterwards. With a precision of
  // 64, appending 6 to 1844674407370955161 gives exactly 2 to the 64th, which is cut to 0 with the
  // overflow flag set.
  const u128 value = wide(number);
  const unsigned shift = base == 2 ? 1 : base == 8 ? 3 : base == 16 ? 4 : 1;
  // These are the bits that the shift is about to push out of the two words.
  bool overflow = (value >> (128 - shift)) != 0;
  u128 result = value << shift;
  if (base == 10) {
    // value * 8 + value * 2
    if ((value >> 125) != 0) overflow = true;
    const u128 add = value << 3;
    const u128 sum = result + add;
    // An unsigned sum smaller than one of its operands has wrapped.
    if (sum < result) overflow = true;
    result = sum;
  }
  const u128 sum = result + digit;
  if (sum < result) overflow = true;
  result = sum;
  // At 128 there is nothing to mask, and shifting by the full width would be undefined.
  if (precision < 128) {
    const u128 mask = (static_cast<u128>(1) << precision) - 1;
    if ((result & ~mask) != 0) overflow = true;
    result &= mask;
  }
  preproc_number out;
  out.high = static_cast<uint64_t>(result >> 64);
  out.low = static_cast<uint64_t>(result);
  out.unsigned_flag = number.unsigned_flag;
  out.overflow = overflow;
  return out;
}

// PRECISION must be at least 1, since the sign is read at bit PRECISION - 1; larger values are
// capped at 128.
bool sign_bit_set(preproc_number number, size_t precision) {
  if (precision > 128) precision = 128;
  return ((wide(number) >> (precision - 1)) & 1) != 0;
}

}  // namespace

// TYPE must be what classify_number returned for this token as an integer. Digits are read up to
// the first character that is neither digit nor separator, where the suffix starts.
preproc_number interpret_integer(preproc_reader* reader, const preproc_token* token,
                                 uint32_t type) {
  const reader::reader_options& o = reader->options;
  const unsigned char* p = token->val.str.text;
  const unsigned char* const limit = p + token->val.str.length;
  preproc_number result{0, 0, (type & NUM_UNSIGNED) != 0, false};
  if (token->val.str.length == 1) {
    result.low = static_cast<uint64_t>(p[0] - '0');
    return result;
  }
  unsigned base = 10;
  switch (type & NUM_RADIX) {
    case NUM_OCTAL:
      base = 8;
      p += 1;
      break;
    case NUM_HEX:
      base = 16;
      p += 2;
      break;
    case NUM_BINARY:
      base = 2;
      p += 2;
      break;
    default:
      break;
  }
  const size_t precision = o.target_intmax_bits;
  const uint64_t max = precision >= 64 ? ~uint64_t{0} : (uint64_t{1} << precision) - 1;
  // Below this limit another digit can be added in 64-bit arithmetic without passing the maximum.
  // With 8 bits and base 10 it is (255 - 10 + 1) / 10 + 1 = 25: 24 can still become 249, but 25
  // could become 259.
  uint64_t fast_limit = (max - base + 1) / base + 1;
  bool overflow = false;
  for (; p < limit; ++p) {
    unsigned c = *p;
    if (is_digit(static_cast<unsigned char>(c)) ||
        (base == 16 && is_hex_digit(static_cast<unsigned char>(c))))
      c = digit_value(static_cast<unsigned char>(c));
    else if (o.digit_separator_quotes && c == '\'')
      continue;
    else
      break;
    if (result.low < fast_limit) {
      result.low = result.low * base + c;
    } else {
      result = append_digit(result, c, base, precision);
      // append_digit reports its own step only, so the flags are gathered here for the diagnostic.
      overflow |= result.overflow;
      // Once the slow path is taken it must be kept: the low word may be small again while the
      // high word holds bits the fast path would ignore.
      fast_limit = 0;
    }
  }
  // Overflow is reported first and excludes the sign check. Otherwise a value that reaches the
  // sign bit, such as 9223372036854775808 at 64 bits, becomes unsigned. Only decimal spellings get
  // a message for that, and in traditional mode the value stays signed inside directives.
  if (overflow && !(type & NUM_USERDEF)) {
    errors::preproc_pedantic_warning(reader, 0, "integer constant is too large for its type");
  } else if (!result.unsigned_flag && !(o.traditional_mode && reader->lexer.in_directive != 0) &&
             sign_bit_set(result, precision)) {
    if (base == 10) {
      static const char message[] = "integer constant is so large that it is unsigned";
      if (o.c99_semantics)
        errors::preproc_pedantic_warning(reader, 0, message);
      else
        errors::preproc_warning(reader, 0, message);
    }
    result.unsigned_flag = true;
  }
  return result;
}

// Copies the sign bit into the bits above PRECISION, or clears them when it is 0. At precision 8,
// a low word of 0xF0 turns into all ones above the low byte, while 0x17F is cut to 0x7F. Unsigned
// numbers and precisions of 0, 128 and above come back unchanged.
preproc_number sign_extend_number(preproc_number number, size_t precision) {
  if (number.unsigned_flag || precision > 128 || precision == 0) return number;
  if (precision < 64) {
    const uint64_t sign = (number.low >> (precision - 1)) & 1;
    const uint64_t mask = ~uint64_t{0} << precision;
    number.low = sign ? number.low | mask : number.low & ~mask;
    number.high = sign ? ~uint64_t{0} : 0;
  } else if (precision < 128) {
    // At precision 64 the sign is the top bit of the low word and the whole high word is replaced;
    // taking bit - 1 there would wrap. At 72 the sign is bit 7 of the high word.
    const size_t bit = precision - 64;
    const uint64_t sign = bit == 0 ? number.low >> 63 : (number.high >> (bit - 1)) & 1;
    const uint64_t mask = bit == 0 ? ~uint64_t{0} : ~uint64_t{0} << bit;
    number.high = sign ? number.high | mask : number.high & ~mask;
  }
  return number;
}

// Shifts the kind by the distance between the two runs of token kinds, so both runs must list the
// encodings in the same order. Kinds outside the run are returned unchanged.
int userdef_string_to_plain(int kind) {
  if (is_userdef_string(kind)) return kind - lex::CPP_STRING_USERDEF + lex::CPP_STRING;
  return kind;
}
int userdef_char_to_plain(int kind) {
  if (is_userdef_char(kind)) return kind - lex::CPP_CHAR_USERDEF + lex::CPP_CHAR;
  return kind;
}
// The inverse of userdef_string_to_plain, dependent on the same order of kinds. A kind that
// already has a user-defined suffix lies outside the tested run and is returned as it is.
int plain_string_to_userdef(int kind) {
  if (kind >= lex::CPP_STRING && kind <= lex::CPP_UTF8STRING)
    return kind - lex::CPP_STRING + lex::CPP_STRING_USERDEF;
  return kind;
}
int plain_char_to_userdef(int kind) {
  if (kind >= lex::CPP_CHAR && kind <= lex::CPP_UTF8CHAR)
    return kind - lex::CPP_CHAR + lex::CPP_CHAR_USERDEF;
  return kind;
}
bool is_userdef_string(int kind) {
  return kind >= lex::CPP_STRING_USERDEF && kind <= lex::CPP_UTF8STRING_USERDEF;
}
bool is_userdef_char(int kind) {
  return kind >= lex::CPP_CHAR_USERDEF && kind <= lex::CPP_UTF8CHAR_USERDEF;
}

// The first quote of either sort, after any encoding prefix, is the delimiter, and the suffix
// begins after its last occurrence. For "ab"_x the quotes are at 0 and 3, so the result points to
// the underscore at 4. The pointer lies inside the token's text and equals its end when there is
// no suffix or no quote.
const unsigned char* userdef_suffix_of(const preproc_token* token) {
  const unsigned char* text = token->val.str.text;
  const unsigned char* end = text + token->val.str.length;
  unsigned char delimiter = 0;
  for (const unsigned char* p = text; p < end; ++p)
    if (*p == '"' || *p == '\'') {
      delimiter = *p;
      break;
    }
  if (delimiter == 0) return end;
  const unsigned char* last = end;
  // Searching for the last match skips escaped delimiters inside the literal. At least one match
  // is certain here, so the result cannot pass the end.
  for (const unsigned char* p = text; p < end; ++p)
    if (*p == delimiter) last = p;
  return last + 1;
}

}  // namespace numbers
