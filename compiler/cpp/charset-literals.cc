/*
 * Turns literal spellings into target code units and character constants into numbers. The string
 * entry points and interpret_char_constant all end in cpp_interpret_string_1, which runs
 * interpret_one on each spelling and appends to one shared buffer. Plain text, named escapes and
 * universal character names go through a charset converter, while numeric escapes write their unit
 * directly. When ranges are kept, a location walker must move in step with the text, one step for
 * each byte consumed. Variants that need another converter or silence change the reader for a
 * single call through with_reader_changes and then restore it.
 */
#include "compiler/cpp/charset-literals.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "compiler/cpp/errors.h"
#include "compiler/cpp/internal-error.h"
#include "compiler/cpp/multi-range-location.h"
#include "compiler/cpp/reader.h"
#include "compiler/cpp/token.h"
#include "core/util.h"

namespace charset {
namespace {

// The plain kind of a user-defined literal's kind.
int plain_kind(int kind) {
  // The subtraction works because the user-defined kinds are taken to stand in the same order as
  // the plain ones. A kind added to one block needs its counterpart at the same place in the
  // other.
  if (kind >= lex::CPP_CHAR_USERDEF && kind <= lex::CPP_UTF8CHAR_USERDEF)
    return kind - (lex::CPP_CHAR_USERDEF - lex::CPP_CHAR);
  if (kind >= lex::CPP_STRING_USERDEF && kind <= lex::CPP_UTF8STRING_USERDEF)
    return kind - (lex::CPP_STRING_USERDEF - lex::CPP_STRING);
  return kind;
}

// Returns -1 for anything but a hex digit, which is how convert_numeric finds the end of the
// digits.
int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_octal(unsigned char c) { return c >= '0' && c <= '7'; }

// The UTF-8 form of C (up to 6 bytes) into OUT; its length, 0 when C
// needs more.
int encode_utf8(uint32_t c, unsigned char out[6]) {
  if (c < 0x80) {
    out[0] = static_cast<unsigned char>(c);
    return 1;
  }
  // The length follows from how many payload bits each form holds. For 0xE9, n is 2: the loop
  // writes 0x80|0x29 = 0xA9 last, leaves c as 3, and the lead byte becomes 0xC0|3 = 0xC3.
  int n = c < 0x800 ? 2 : c < 0x10000 ? 3 : c < 0x200000 ? 4 : c < 0x4000000 ? 5 : 6;
  if (c > 0x7FFFFFFF) return 0;
  static const unsigned char leads[] = {0, 0, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
  // Filled from the back, since each step takes the lowest six bits; what remains of c afterwards
  // fits beside the lead marker.
  for (int i = n - 1; i > 0; --i) {
    out[i] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    c >>= 6;
  }
  out[0] = static_cast<unsigned char>(leads[n] | c);
  return n;
}

// The mask of a code unit of WIDTH bits (all 32 from 32 on).
uint32_t width_mask(int width) { return width < 32 ? (uint32_t{1} << width) - 1 : 0xFFFFFFFFu; }

// What one interpretation works with.
struct interpreter {
  preproc_reader* reader;
  const charset_converter* converter;
  // Bits in one code unit of the output, copied from the converter; numeric escapes are
  // range-checked against it.
  int width;
  // A plain kind, already stripped of its user-defined form by plain_kind.
  int kind;
  // Shared by all spellings of one call, so their units come out joined. It is freed or handed
  // over by cpp_interpret_string_1.
  conversion_buffer out;
  literal_location_walker* walker;  // null unless ranges are kept
  // Null exactly when the walker is null. Ranges are kept only with the identity conversion, so
  // one input byte gives one output byte and one range.
  substring_range_list* ranges;
};

// Converts the run [FROM, TO) with the converter; with ranges, one range a
// byte.
bool convert_run(interpreter& in, const unsigned char* from, const unsigned char* to,
                 const char* failure) {
  if (!in.converter->routine(in.converter->descriptor, from, static_cast<size_t>(to - from),
                             &in.out)) {
    errors::preproc_errno_error(in.reader, errors::level_error, failure);
    return false;
  }
  // This also moves the walker over the run, which the scan in interpret_one did not do.
  if (in.ranges != nullptr) add_substring_ranges(in.ranges, static_cast<int>(to - from), in.walker);
  return true;
}

// Moves the escape's range over one more character.
void extend(interpreter& in, line_map::source_span& range) {
  if (in.walker != nullptr) extend_char_range(&range, in.walker);
}

// The escape's own range, once.
void add_escape_range(interpreter& in, const line_map::source_span& range) {
  if (in.ranges != nullptr) add_substring_range(in.ranges, range);
}

// A universal character name: the code point in UTF-8, then converted.
bool convert_ucn(interpreter& in, const unsigned char*& p, const unsigned char* limit,
                 line_map::source_span& range) {
  normalization_state state;
  uint32_t c = 0;
  // Takes p by address along with the range and walker, so that all of them can move over the name
  // together.
  _cpp_valid_ucn(in.reader, &p, limit, in_literal, &state, &c,
                 in.walker != nullptr ? &range : nullptr, in.walker);
  unsigned char utf8[6];
  const int n = encode_utf8(c, utf8);
  if (n == 0) {
    errno = EILSEQ;
    errors::preproc_errno_error(in.reader, errors::level_error,
                                "converting UCN to source character set");
    return false;
  }
  if (!in.converter->routine(in.converter->descriptor, utf8, static_cast<size_t>(n), &in.out)) {
    errors::preproc_errno_error(in.reader, errors::level_error,
                                "converting UCN to execution character set");
    return false;
  }
  if (in.ranges != nullptr)
    for (int i = 0; i < n; ++i) add_substring_range(in.ranges, range);
  return true;
}

// The text of the escape so far, from its backslash, for messages.
int escape_length(const unsigned char* backslash, const unsigned char* p) {
  return static_cast<int>(p - backslash);
}

// A hexadecimal (\x) or octal (\0-\7, \o{}) escape; P is just after its
// letter (after the backslash for plain octal digits).
void convert_numeric(interpreter& in, const unsigned char*& p, const unsigned char* limit,
                     const unsigned char* backslash, line_map::source_span& range, bool hex) {
  const reader::reader_options& o = in.reader->options;
  // Reading one past the backslash is within the text because convert_escape has already returned
  // if nothing follows it. For plain octal escapes this is the first digit.
  const unsigned char letter = backslash[1];
  if (in.kind == lex::CPP_UNEVAL_STRING && o.pedantic_warnings)
    errors::preproc_pedantic_warning(in.reader, errors::reason_none,
                                     "numeric escape sequence in unevaluated string: '\\%c'",
                                     letter);
  if (hex && o.warn_traditional_c)
    errors::preproc_warning(in.reader, errors::reason_traditional,
                            "the meaning of '\\x' is different in traditional C");
  // A brace after plain octal digits is ordinary text, so only \x and \o open the delimited form.
  const bool braced = p < limit && *p == '{' && (hex || letter == 'o');
  if (!hex && letter == 'o' && !braced) {
    errors::preproc_error(in.reader, errors::level_error, "'\\o' not followed by '{'");
    return;
  }
  if (braced) {
    ++p;
    extend(in, range);
  }
  uint32_t value = 0;
  bool overflow = false;
  int digits = 0;
  const int bits = hex ? 4 : 3;
  // Plain octal stops after three digits, so \1234 is the unit 0123 followed by the character 4.
  // Hex and braced forms take as many digits as there are.
  while (p < limit && (hex ? hex_value(*p) >= 0 : is_octal(*p)) && (braced || hex || digits < 3)) {
    const uint32_t digit = hex ? static_cast<uint32_t>(hex_value(*p)) : *p - '0';
    // Tested before the shift: if the top digit's worth of bits is already in use, the next shift
    // would lose them. In hex this needs eight significant digits before the current one, so
    // leading zeros do no harm.
    if (value >> (32 - bits)) overflow = true;
    value = (value << bits) | digit;
    ++digits;
    ++p;
    extend(in, range);
  }
  if (braced) {
    if (p < limit && *p == '}') {
      ++p;
      extend(in, range);
    } else {
      errors::preproc_error(in.reader, errors::level_error,
                            hex ? "'\\x{' not terminated with '}' after %.*s"
                                : "'\\o{' not terminated with '}' after %.*s",
                            escape_length(backslash, p), backslash);
      return;
    }
    if (digits == 0) {
      errors::preproc_error(in.reader, errors::level_error, "empty delimited escape sequence");
      return;
    }
    // Reached only for a closed, non-empty form, so a broken one gets its error without this
    // warning on top.
    if (!o.delimited_escape_sequences && o.pedantic_warnings)
      errors::preproc_pedantic_warning(in.reader, errors::reason_none,
                                       "delimited escape sequences are only valid in C++23");
  } else if (digits == 0) {
    errors::preproc_error(in.reader, errors::level_error, "\\x used with no following hex digits");
    return;
  }
  const uint32_t mask = width_mask(in.width);
  // Overflow is tracked apart from the mask because lost high bits can leave a small value. With
  // 8-bit units \x1FF warns and becomes 0xFF.
  if (overflow || (value & ~mask) != 0) {
    errors::preproc_pedantic_warning(
        in.reader, errors::reason_none,
        hex ? "hex escape sequence out of range" : "octal escape sequence out of range");
    value &= mask;
  }
  emit_code_unit(in.reader, value, &in.out, in.width);
  add_escape_range(in, range);
}

// The escape whose backslash is at P; false after a conversion failure.
bool convert_escape(interpreter& in, const unsigned char*& p, const unsigned char* limit) {
  const reader::reader_options& o = in.reader->options;
  const unsigned char* backslash = p;
  line_map::source_span range{};
  if (in.walker != nullptr) range.start = range.finish = next_literal_location(in.walker);
  ++p;
  if (p >= limit) return true;
  const unsigned char c = *p;
  switch (c) {
    case 'u':
    case 'U':
    case 'N':
      ++p;
      extend(in, range);
      return convert_ucn(in, p, limit, range);
    case 'x':
      ++p;
      extend(in, range);
      convert_numeric(in, p, limit, backslash, range, true);
      return true;
    case 'o':
      ++p;
      extend(in, range);
      convert_numeric(in, p, limit, backslash, range, false);
      return true;
    default:
      break;
  }
  // The digit is not consumed here, unlike the letters above, because convert_numeric has to count
  // it as part of the value.
  if (is_octal(c)) {
    convert_numeric(in, p, limit, backslash, range, false);
    return true;
  }
  ++p;
  extend(in, range);
  // Characters that stand for themselves keep this value, and so do unknown escapes after their
  // warning: \q yields q.
  unsigned char value = c;
  switch (c) {
    case '\\':
    case '\'':
    case '"':
    case '?':
      break;
    case '(':
    case '[':
    case '{':
    case '%':
      // These four are accepted silently unless pedantic warnings are on, when they are reported
      // as unknown.
      if (o.pedantic_warnings) goto unknown;
      break;
    case 'a':
      if (o.warn_traditional_c)
        errors::preproc_warning(in.reader, errors::reason_traditional,
                                "the meaning of '\\a' is different in traditional C");
      // The named controls are given by their ASCII numbers and then converted below, so the
      // result is the execution set's own control character.
      value = 7;
      break;
    case 'b':
      value = 8;
      break;
    case 'f':
      value = 12;
      break;
    case 'n':
      value = 10;
      break;
    case 'r':
      value = 13;
      break;
    case 't':
      value = 9;
      break;
    case 'v':
      value = 11;
      break;
    case 'e':
    case 'E':
      if (o.pedantic_warnings)
        errors::preproc_pedantic_warning(in.reader, errors::reason_none,
                                         "non-ISO-standard escape sequence, '\\%c'", c);
      value = 27;
      break;
    default:
    unknown : {
      line_map::multi_range_location where(in.reader->line_maps,
                                           errors::current_diagnostic_location(in.reader));
      where.escape_on_output = true;
      // Only graphic ASCII is printed as it is; other bytes appear as three octal digits, a tab as
      // 011.
      if (c >= 0x21 && c <= 0x7E) {
        errors::preproc_pedantic_warning_at_range(in.reader, errors::reason_none, &where,
                                                  "unknown escape sequence: '\\%c'", c);
      } else {
        char octal[8];
        std::snprintf(octal, sizeof octal, "%03o", c);
        errors::preproc_pedantic_warning_at_range(in.reader, errors::reason_none, &where,
                                                  "unknown escape sequence: '\\%s'", octal);
      }
    }
  }
  if (!in.converter->routine(in.converter->descriptor, &value, 1, &in.out)) {
    errors::preproc_errno_error(in.reader, errors::level_error,
                                "converting escape sequence to execution character set");
    return false;
  }
  add_escape_range(in, range);
  return true;
}

// One spelling: its prefix, quotes and body.
bool interpret_one(interpreter& in, const literal_string& s) {
  const unsigned char* p = s.text;
  const unsigned char* const end = s.text + s.length;
  auto skip = [&]() {
    ++p;
    if (in.walker != nullptr) next_literal_location(in.walker);
  };
  bool raw = false;
  if (p < end && *p == 'u') {
    // After u the only further prefix character is 8; an R may still follow any of the prefixes.
    skip();
    if (p < end && *p == '8') skip();
  } else if (p < end && (*p == 'L' || *p == 'U')) {
    skip();
  }
  if (p < end && *p == 'R') {
    raw = true;
    skip();
  }
  if (p >= end || (*p != '"' && *p != '\'')) {
    // Without ranges the spelling is expected to have a quote, so its absence is an internal
    // failure. With ranges it is an ordinary error that makes the call fail.
    if (in.ranges == nullptr) CPP_FAIL("cpp_interpret_string_1");
    errors::preproc_error(in.reader, errors::level_error, "missing open quote");
    return false;
  }
  const unsigned char quote = *p;
  skip();
  // The body ends at the closing quote, before a user-defined suffix.
  const unsigned char* close = end;
  while (close > p && close[-1] != quote) --close;
  // The backward search finds the last matching quote, so in "ab"_x the suffix is left out. If
  // there is none, the body runs to the end of the spelling.
  const unsigned char* const limit = close > p ? close - 1 : end;
  if (raw) {
    const unsigned char* open = p;
    while (p < end && *p != '(') skip();
    // For R"xy(a)xy" the delimiter is 2 long and limit is at the closing quote, so limit - 1 - 2
    // lands on the ')' and the body is just a.
    const size_t delimiter = static_cast<size_t>(p - open);
    if (p < end) skip();
    // The body ends before ')' and the delimiter.
    const unsigned char* body_end = limit - 1 - delimiter;
    // Keeps a spelling too short for its delimiter from giving a run of negative length; the body
    // is then empty.
    if (body_end < p) body_end = p;
    return convert_run(in, p, body_end, "converting to execution character set");
  }
  // Alternates between runs without backslashes and single escapes. Each pass advances p, since an
  // escape consumes at least its backslash.
  while (p < limit) {
    const unsigned char* run = p;
    while (p < limit && *p != '\\') ++p;
    if (p > run && !convert_run(in, run, p, "converting to execution character set")) return false;
    if (p < limit && !convert_escape(in, p, limit)) return false;
  }
  return true;
}

// Runs F with DIAGNOSTICS silenced and the execution converter replaced by
// REPLACEMENT (when given), both put back after.
template <typename F>
auto with_reader_changes(preproc_reader* reader, bool silence, const charset_converter* replacement,
                         F f) {
  // References into the reader, so assigning through them changes what the nested call sees.
  // Copies are taken first, and f's result is held until both are restored, whether f succeeded or
  // not.
  auto& callback = reader->callbacks.on_diagnostic;
  const auto saved_callback = callback;
  charset_converter& execution = reader->converters[reader::execution_converter];
  const charset_converter saved_converter = execution;
  if (silence) callback = silent_diagnostic;
  if (replacement != nullptr) execution = *replacement;
  auto result = f();
  callback = saved_callback;
  execution = saved_converter;
  return result;
}

// Whether KIND is one of the character-constant kinds.
int character_kind_prefix_length(int kind) {
  switch (kind) {
    case lex::CPP_WCHAR:
    case lex::CPP_CHAR16:
    case lex::CPP_CHAR32:
      return 1;
    case lex::CPP_UTF8CHAR:
      return 2;
    default:
      return 0;
  }
}

// The value of a plain or u8 constant from its code units.
uint32_t narrow_value(preproc_reader* reader, const literal_string& units,
                      const literal_string& spelling, int kind, unsigned* characters,
                      int* is_unsigned) {
  const reader::reader_options& o = reader->options;
  const int width = static_cast<int>(o.target_char_bits);
  const uint32_t mask = width_mask(width);
  // Leaves out the terminator that cpp_interpret_string_1 appends.
  const size_t n = units.length - 1;
  uint32_t value = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint32_t c = units.text[i] & mask;
    // Older units drop off the top, so with 8-bit chars 'abcde' keeps only its last four,
    // 0x62636465.
    value = width < 32 ? (value << width) | c : c;
  }
  size_t count = n;
  // How many chars fit in an int, 4 for a 32-bit int and 8-bit chars.
  const long max_chars = static_cast<long>(o.target_int_bits) / width;
  if (kind == lex::CPP_UTF8CHAR) {
    if (n > 1) {
      errors::preproc_error(
          reader, errors::level_error,
          count_literal_chars(reader, spelling.length, spelling.text, lex::CPP_CHAR) < 3
              ? "character not encodable in a single code unit"
              : "multi-character literal cannot have an encoding prefix");
      // A count of one makes the code below mask the value to its last unit.
      count = 1;
    }
  } else if (n > 1) {
    bool warned = false;
    if (o.cxx_mode && o.pedantic_warnings) {
      const size_t r = count_literal_chars(reader, spelling.length, spelling.text, lex::CPP_CHAR);
      // Fewer source characters than units means that some character took several. A single
      // two-byte character gives r = 2 against n + 1 = 3 and warns, while 'ab' gives 3 and does
      // not. Zero means the count failed.
      if (r > 0 && r < n + 1)
        warned = errors::preproc_pedantic_warning(
            reader, errors::reason_none,
            r <= 2 ? "character not encodable in a single execution character code unit"
                   : "at least one character in a multi-character literal not encodable in a "
                     "single execution character code unit");
    }
    // The general warnings are given only if the more specific one was not issued.
    if (!warned) {
      if (static_cast<long>(n) > max_chars)
        errors::preproc_warning(reader, errors::reason_none,
                                "multi-character literal with %ld characters exceeds 'int' size "
                                "of %ld bytes",
                                static_cast<long>(n), max_chars);
      else if (o.warn_multichar_constants)
        errors::preproc_warning(reader, errors::reason_multichar,
                                "multi-character character constant");
    }
    if (static_cast<long>(n) > max_chars) count = static_cast<size_t>(max_chars);
  } else if (n == 1 && max_chars < 1) {
    errors::preproc_warning(reader, errors::reason_none,
                            "multi-character literal with %ld characters exceeds 'int' size of "
                            "%ld bytes",
                            1L, 0L);
    count = 0;
  }
  bool unsigned_value;
  // Several characters make a signed int, so a narrower int is sign-extended from its own top bit
  // to fill 32 bits.
  if (count > 1) {
    unsigned_value = false;
    const int int_bits = static_cast<int>(o.target_int_bits);
    if (int_bits < 32) {
      value &= width_mask(int_bits);
      if (value & (uint32_t{1} << (int_bits - 1))) value |= ~width_mask(int_bits);
    }
  } else {
    unsigned_value = kind == lex::CPP_UTF8CHAR ? o.target_char8_unsigned : o.target_char_unsigned;
    if (width < 32) {
      value &= mask;
      // With a signed 8-bit char, '\377' becomes 0xFFFFFFFF, that is -1; with an unsigned one it
      // stays 255.
      if (!unsigned_value && (value & (uint32_t{1} << (width - 1)))) value |= ~mask;
    }
  }
  *characters = static_cast<unsigned>(count);
  *is_unsigned = unsigned_value;
  return value;
}

// The value of an L, u or U constant from its code units.
uint32_t wide_value(preproc_reader* reader, const literal_string& units,
                    const literal_string& spelling, int kind, int width, unsigned* characters,
                    int* is_unsigned) {
  const reader::reader_options& o = reader->options;
  const int char_bits = static_cast<int>(o.target_char_bits);
  const size_t bytes = static_cast<size_t>(width / char_bits);
  // The length counts chars of the target, so it is divided by the chars per unit, and the
  // terminator, itself a full unit, is taken off.
  const size_t n = units.length / bytes - 1;
  if (n == 0) {
    *characters = 0;
    *is_unsigned = 0;
    return 0;
  }
  uint32_t value = 0;
  const unsigned char* unit = units.text + (n - 1) * bytes;
  for (size_t i = 0; i < bytes; ++i) {
    // Reads the most significant char first, undoing the byte order that emit_code_unit or the
    // converter wrote.
    const uint32_t c = o.target_big_endian ? unit[i] : unit[bytes - 1 - i];
    value = char_bits < 32 ? (value << char_bits) | (c & width_mask(char_bits)) : c;
  }
  if (n > 1) {
    const char* message =
        count_literal_chars(reader, spelling.length, spelling.text, lex::CPP_CHAR) < 3
            ? "character not encodable in a single code unit"
            : "multi-character literal cannot have an encoding prefix";
    // In C++ this is an error for u and U constants, but for L only when size_t_literal_suffixes
    // is set; elsewhere it is a warning.
    const bool error = o.cxx_mode && (kind != lex::CPP_WCHAR || o.size_t_literal_suffixes);
    if (error)
      errors::preproc_error(reader, errors::level_error, message);
    else
      errors::preproc_warning(reader, errors::reason_none, message);
  }
  const bool unsigned_value = kind == lex::CPP_WCHAR ? o.target_wchar_unsigned : true;
  if (width < 32) {
    value &= width_mask(width);
    if (!unsigned_value && (value & (uint32_t{1} << (width - 1)))) value |= ~width_mask(width);
  }
  *characters = 1;
  *is_unsigned = unsigned_value;
  return value;
}

}  // namespace

void init_substring_range_list(substring_range_list* list) {
  // Any earlier array is released first, so the pointer must be null or come from malloc.
  std::free(list->ranges);
  list->capacity = 8;
  list->count = 0;
  list->ranges = static_cast<line_map::source_span*>(
      Util::checked_malloc(list->capacity * sizeof(line_map::source_span)));
}

substring_range_list::~substring_range_list() { std::free(ranges); }

void add_substring_range(substring_range_list* list, line_map::source_span range) {
  if (list->count == list->capacity) {
    // The zero case lets a default-constructed list grow without init_substring_range_list having
    // been called.
    list->capacity = list->capacity == 0 ? 8 : list->capacity * 2;
    list->ranges = static_cast<line_map::source_span*>(
        Util::checked_realloc(list->ranges, list->capacity * sizeof(line_map::source_span)));
  }
  list->ranges[list->count++] = range;
}

void add_substring_ranges(substring_range_list* list, int n, literal_location_walker* walker) {
  for (int i = 0; i < n; ++i) {
    const line_map::location_t at = next_literal_location(walker);
    add_substring_range(list, {at, at});
  }
}

void init_literal_location_walker(literal_location_walker* walker, line_map::location_t location,
                                  const line_map::location_maps* maps) {
  const line_map::source_span range = line_map::source_range_of_location(maps, location);
  const line_map::ordinary_map* map = nullptr;
  walker->current =
      line_map::linemap_resolve_location(maps, range.start, line_map::RESOLVE_TO_SPELLING, &map);
  // Locations that differ only in the low range_bits bits do not count as separate columns, so
  // with 5 such bits the walker steps by 32. Without a map it steps by 1.
  walker->step = map != nullptr ? line_map::location_t{1} << map->range_bits : 1;
}

void emit_code_unit(preproc_reader* reader, uint32_t value, conversion_buffer* out, int width) {
  const int char_bits = static_cast<int>(reader->options.target_char_bits);
  const size_t bytes = width == char_bits ? 1 : static_cast<size_t>(width / char_bits);
  // Growth is by at least 256 so that repeated escapes do not reallocate each time.
  if (out->allocated - out->length < bytes) {
    out->allocated += 256 > bytes ? 256 : bytes;
    out->text = static_cast<unsigned char*>(Util::checked_realloc(out->text, out->allocated));
  }
  unsigned char* at = out->text + out->length;
  const uint32_t mask = width_mask(char_bits);
  for (size_t i = 0; i < bytes; ++i) {
    const unsigned char c = static_cast<unsigned char>(value & mask);
    value = char_bits < 32 ? value >> char_bits : 0;
    // The loop peels off the lowest char first, so big-endian targets fill from the end. With
    // 8-bit chars, 0x1234 in 16 bits is stored as 34 12 or as 12 34.
    at[reader->options.target_big_endian ? bytes - 1 - i : i] = c;
  }
  out->length += bytes;
}

bool cpp_interpret_string_1(preproc_reader* reader, const literal_string* from, size_t count,
                            literal_string* to, int kind, literal_location_walker* walkers,
                            substring_range_list* ranges) {
  CPP_CHECK((walkers == nullptr) == (ranges == nullptr), "cpp_interpret_string_1");
  kind = plain_kind(kind);
  interpreter in{reader, converter_for_token_kind(reader, kind), 0, kind, {}, nullptr, ranges};
  in.width = in.converter->width;
  // Other converters can change the number of bytes, which would break the pairing of ranges with
  // output.
  if (ranges != nullptr)
    CPP_CHECK(in.converter->routine == convert_identity, "cpp_interpret_string_1");
  // Only a first estimate, one byte for each source byte plus one; wide units can need more and
  // the buffer grows.
  size_t total = 1;
  for (size_t i = 0; i < count; ++i) total += from[i].length;
  in.out.allocated = total;
  in.out.text = static_cast<unsigned char*>(Util::checked_malloc(total));
  for (size_t i = 0; i < count; ++i) {
    in.walker = walkers != nullptr ? &walkers[i] : nullptr;
    if (!interpret_one(in, from[i])) {
      std::free(in.out.text);
      return false;
    }
  }
  // One terminator for the whole concatenation, in the full unit width. Its range is the next
  // location of the last spelling's walker, which after an ordinary body is the closing quote.
  emit_code_unit(reader, 0, &in.out, in.width);
  if (ranges != nullptr) add_substring_ranges(ranges, 1, in.walker);
  if (to == nullptr) {
    std::free(in.out.text);
    return true;
  }
  to->length = static_cast<uint32_t>(in.out.length);
  // Gives back unused room and passes ownership to the caller.
  to->text = static_cast<unsigned char*>(Util::checked_realloc(in.out.text, in.out.length));
  return true;
}

bool interpret_string(preproc_reader* reader, const literal_string* from, size_t count,
                      literal_string* to, int kind) {
  return cpp_interpret_string_1(reader, from, count, to, kind, nullptr, nullptr);
}

bool interpret_string_untranslated(preproc_reader* reader, const literal_string* from, size_t count,
                                   literal_string* to, int kind) {
  charset_converter identity;
  identity.routine = convert_identity;
  identity.width = static_cast<int32_t>(reader->options.target_char_bits);
  // Prefixed kinds are folded into the plain one because only the execution converter is replaced
  // by the identity.
  if (kind != lex::CPP_UNEVAL_STRING) kind = lex::CPP_STRING;
  return with_reader_changes(reader, false, &identity, [&] {
    return cpp_interpret_string_1(reader, from, count, to, kind, nullptr, nullptr);
  });
}

const char* literal_substring_ranges(preproc_reader* reader, const literal_string* from,
                                     literal_location_walker* walkers, size_t count,
                                     substring_range_list* ranges, int kind) {
  // Tested up front because cpp_interpret_string_1 requires the identity conversion whenever
  // ranges are asked for.
  if (converter_for_token_kind(reader, plain_kind(kind))->routine != convert_identity)
    return "execution character set != source character set";
  const bool ok = with_reader_changes(reader, true, nullptr, [&] {
    // The text is discarded, as only the ranges are wanted. After a failure the list may already
    // hold ranges for the part that was converted.
    return cpp_interpret_string_1(reader, from, count, nullptr, kind, walkers, ranges);
  });
  return ok ? nullptr : "cpp_interpret_string_1 failed";
}

size_t count_literal_chars(preproc_reader* reader, size_t length, const unsigned char* spelling,
                           int kind) {
  charset_converter counter;
  counter.routine = convert_utf8_count_chars;
  counter.width = static_cast<int32_t>(reader->options.target_char_bits);
  const literal_string from{static_cast<uint32_t>(length), spelling};
  literal_string to{};
  // Silenced because callers count a spelling that has already been interpreted, and its escapes
  // would otherwise be diagnosed twice.
  const bool ok = with_reader_changes(reader, true, &counter, [&] {
    return cpp_interpret_string_1(reader, &from, 1, &to, kind, nullptr, nullptr);
  });
  if (!ok) return 0;
  std::free(const_cast<unsigned char*>(to.text));
  return to.length;
}

uint32_t interpret_char_constant(preproc_reader* reader, const preproc_token* token,
                                 unsigned* characters, int* is_unsigned) {
  const int kind = plain_kind(token->kind);
  literal_string spelling{token->val.str.length, token->val.str.text};
  // A user-defined literal's suffix follows its closing quote.
  if (kind != token->kind)
    while (spelling.length > 0 && spelling.text[spelling.length - 1] != '\'') --spelling.length;
  *characters = 0;
  *is_unsigned = 0;
  // Compares with the two quotes plus the prefix: '' has length 2 and u8'' has length 4, and both
  // count as empty.
  if (spelling.length <= static_cast<uint32_t>(2 + character_kind_prefix_length(kind))) {
    errors::preproc_error(reader, errors::level_error, "empty character constant");
    return 0;
  }
  literal_string units{};
  // On failure the character count stays 0 and there are no units to free.
  if (!cpp_interpret_string_1(reader, &spelling, 1, &units, kind, nullptr, nullptr)) return 0;
  uint32_t value;
  if (kind == lex::CPP_CHAR || kind == lex::CPP_UTF8CHAR)
    value = narrow_value(reader, units, spelling, kind, characters, is_unsigned);
  else
    value = wide_value(reader, units, spelling, kind, converter_for_token_kind(reader, kind)->width,
                       characters, is_unsigned);
  std::free(const_cast<unsigned char*>(units.text));
  return value;
}

bool silent_diagnostic(preproc_reader*, int, int, line_map::multi_range_location*, const char*,
                       va_list*) {
  return false;
}

}  // namespace charset
