/*
 * Converts text between character sets by pairing a routine with a descriptor and running the two
 * over a byte range, appending to a growable heap buffer. The pair is chosen by name: equal names
 * copy, a small table serves Unicode pairs, and the rest go to iconv. The built-in routines work
 * one character at a time, reading a code point from one form and writing it in another, and
 * signal failure by returning false with errno set. A reader holds an array of converters that
 * must be opened before literals are converted. Source files use a converter of their own.
 */
#include "compiler/cpp/charset-conversion.h"

#include <strings.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "compiler/cpp/errors.h"
#include "compiler/cpp/reader.h"
#include "core/util.h"

namespace charset {
namespace {

// Token kinds of the literals that do not use the execution converter.
enum : int {
  kind_wchar = 58,
  kind_char16 = 59,
  kind_char32 = 60,
  kind_utf8char = 61,
  kind_wstring = 64,
  kind_string16 = 65,
  kind_string32 = 66,
  kind_utf8string = 67,
};

constexpr size_t growth_step = 256;

// Reallocation may move the text, so a pointer into it taken before this call has to be computed
// again.
void grow(conversion_buffer* output, size_t by) {
  output->allocated += by;
  output->text =
      static_cast<unsigned char*>(Util::checked_realloc(output->text, output->allocated));
}

// Makes room for N more bytes at the end of OUTPUT.
void reserve(conversion_buffer* output, size_t n) {
  while (output->allocated - output->length < n) grow(output, growth_step);
}

// Lets a decoder set errno and return in one statement. The routines below use EINVAL for input
// that ends inside a character and EILSEQ for malformed or unacceptable input.
bool fail(int error) {
  errno = error;
  return false;
}

// For the built-in routines the descriptor is only a byte-order tag, never an iconv handle. Any
// value but the big-endian tag means little endian.
bool big_endian(iconv_t byte_order) { return byte_order == big_endian_descriptor; }

// Decodes one UTF-8 character at *INPUT (LEFT bytes); on success advances.
// MAXIMUM is the largest value accepted.
bool decode_utf8(const unsigned char** input, size_t* left, uint32_t maximum, uint32_t* value) {
  // The lead byte is read before LEFT is looked at, so callers must have at least one byte
  // remaining.
  const unsigned char* p = *input;
  const unsigned char lead = p[0];
  if (lead < 0x80) {
    *value = lead;
    ++*input;
    --*left;
    return true;
  }
  size_t count;
  uint32_t c;
  if ((lead & 0xE0) == 0xC0) {
    count = 2;
    c = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    count = 3;
    c = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    count = 4;
    c = lead & 0x07;
  } else if ((lead & 0xFC) == 0xF8) {
    count = 5;
    c = lead & 0x03;
  } else if ((lead & 0xFE) == 0xFC) {
    count = 6;
    c = lead & 0x01;
  } else {
    // Continuation bytes 0x80 to 0xBF and the bytes 0xFE and 0xFF cannot start a character.
    return fail(EILSEQ);
  }
  // Must precede the loop, which would otherwise read past the input. A cut-off character thus
  // gives EINVAL even when the bytes present are also malformed.
  if (*left < count) return fail(EINVAL);
  for (size_t i = 1; i < count; ++i) {
    if ((p[i] & 0xC0) != 0x80) return fail(EILSEQ);
    // Each continuation byte adds six bits: for E2 82 AC, c goes from 0x2 to 0x82 to 0x20AC.
    c = (c << 6) | (p[i] & 0x3F);
  }
  // Rejects overlong forms, where fewer bytes would have held the value. C0 80 yields 0, which
  // belongs in one byte, and F0 8F BF BF yields 0xFFFF, which fits in three.
  if (c < 0x80 || (c <= 0x7FF && count > 2) || (c <= 0xFFFF && count > 3) ||
      (c <= 0x1FFFFF && count > 4) || (c <= 0x3FFFFFF && count > 5))
    return fail(EILSEQ);
  if (c >= 0xD800 && c <= 0xDFFF) return fail(EILSEQ);
  if (c > maximum) return fail(EILSEQ);
  *value = c;
  *input += count;
  *left -= count;
  return true;
}

// Takes values up to 0x7FFFFFFF, the most that six bytes can carry.
void encode_utf8(uint32_t c, conversion_buffer* output) {
  unsigned char bytes[6];
  size_t count;
  if (c < 0x80) {
    bytes[0] = static_cast<unsigned char>(c);
    count = 1;
  } else {
    static const unsigned char lead_marks[] = {0, 0, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
    count = c < 0x800 ? 2 : c < 0x10000 ? 3 : c < 0x200000 ? 4 : c < 0x4000000 ? 5 : 6;
    // Fills from the last byte back, so that the bits left in c at the end belong to the lead
    // byte. 0x20AC takes three bytes: 0xAC, then 0x82, then 0xE0 | 0x2 = 0xE2.
    for (size_t i = count - 1; i > 0; --i) {
      bytes[i] = static_cast<unsigned char>(0x80 | (c & 0x3F));
      c >>= 6;
    }
    bytes[0] = static_cast<unsigned char>(lead_marks[count] | c);
  }
  reserve(output, count);
  std::memcpy(output->text + output->length, bytes, count);
  output->length += count;
}

void put_unit(uint32_t unit, size_t size, bool big, conversion_buffer* output) {
  reserve(output, size);
  for (size_t i = 0; i < size; ++i) {
    // Big endian puts the highest byte first: a two-byte 0x20AC uses shifts 8 and 0, giving 20 AC,
    // while little endian uses 0 and 8, giving AC 20.
    const size_t shift = 8 * (big ? size - 1 - i : i);
    output->text[output->length + i] = static_cast<unsigned char>(unit >> shift);
  }
  output->length += size;
}

// The inverse of put_unit. It does no length check, so the caller must know that SIZE bytes are
// there.
uint32_t get_unit(const unsigned char* p, size_t size, bool big) {
  uint32_t unit = 0;
  for (size_t i = 0; i < size; ++i) unit |= uint32_t{p[i]} << (8 * (big ? size - 1 - i : i));
  return unit;
}

struct builtin_converter {
  const char* pair;
  conversion_routine routine;
  iconv_t byte_order;
};

// Keys are source first, then target. Only names with an explicit byte order are listed, so a
// plain "UTF-16" goes to iconv.
const builtin_converter builtin_converter_table[] = {
    {"UTF-8/UTF-32LE", convert_utf8_to_utf32, little_endian_descriptor},
    {"UTF-8/UTF-32BE", convert_utf8_to_utf32, big_endian_descriptor},
    {"UTF-8/UTF-16LE", convert_utf8_to_utf16, little_endian_descriptor},
    {"UTF-8/UTF-16BE", convert_utf8_to_utf16, big_endian_descriptor},
    {"UTF-32LE/UTF-8", convert_utf32_to_utf8, little_endian_descriptor},
    {"UTF-32BE/UTF-8", convert_utf32_to_utf8, big_endian_descriptor},
    {"UTF-16LE/UTF-8", convert_utf16_to_utf8, little_endian_descriptor},
    {"UTF-16BE/UTF-8", convert_utf16_to_utf8, big_endian_descriptor},
};

// The error value of iconv_open. It has the same bits as identity_descriptor, so a descriptor
// alone does not tell whether iconv is in use; the routine has to be checked too.
const iconv_t iconv_failure = reinterpret_cast<iconv_t>(-1);

}  // namespace

bool convert_identity(iconv_t, const unsigned char* input, size_t length,
                      conversion_buffer* output) {
  const size_t n = output->length + length;
  if (output->allocated < n) {
    // A quarter of slack saves reallocating on every append: 8 bytes into an empty buffer allocate
    // 10, and 2 more then fit.
    output->allocated = n + n / 4;
    output->text =
        static_cast<unsigned char*>(Util::checked_realloc(output->text, output->allocated));
  }
  // With no input either pointer may be null, which memcpy does not allow even for a zero size.
  if (length != 0) std::memcpy(output->text + output->length, input, length);
  output->length += length;
  return true;
}

bool convert_with_iconv(iconv_t descriptor, const unsigned char* input, size_t length,
                        conversion_buffer* output) {
  // Returns the descriptor to its initial shift state, since an earlier call may have stopped in
  // the middle of a sequence.
  if (iconv(descriptor, nullptr, nullptr, nullptr, nullptr) == static_cast<size_t>(-1))
    return false;
  char* in = const_cast<char*>(reinterpret_cast<const char*>(input));
  size_t in_left = length;
  if (output->allocated == output->length) grow(output, growth_step);
  size_t out_left = output->allocated - output->length;
  // Derives the write position from out_left and the current text pointer, so it stays right after
  // grow has moved the buffer.
  auto out_at = [&] {
    return reinterpret_cast<char*>(output->text) + (output->allocated - out_left);
  };
  while (in_left > 0) {
    char* out = out_at();
    const size_t result = iconv(descriptor, &in, &in_left, &out, &out_left);
    // Recorded before the result is examined, because iconv may have written output before failing
    // and that part is to be kept.
    output->length = output->allocated - out_left;
    if (result != static_cast<size_t>(-1)) continue;
    // A full output buffer is the one error to recover from. iconv has already advanced in and
    // in_left past what it converted, so the next pass resumes there.
    if (errno != E2BIG) return false;
    grow(output, growth_step);
    out_left = output->allocated - output->length;
  }
  // A null input asks iconv to write whatever closing shift sequence a stateful target needs. If
  // that does not fit, it is tried once more with growth_step more bytes.
  char* out = out_at();
  if (iconv(descriptor, nullptr, nullptr, &out, &out_left) == static_cast<size_t>(-1)) {
    output->length = output->allocated - out_left;
    if (errno != E2BIG) return false;
    grow(output, growth_step);
    out_left = output->allocated - output->length;
    out = out_at();
    if (iconv(descriptor, nullptr, nullptr, &out, &out_left) == static_cast<size_t>(-1)) {
      output->length = output->allocated - out_left;
      return false;
    }
  }
  output->length = output->allocated - out_left;
  return true;
}

bool convert_utf8_to_utf32(iconv_t byte_order, const unsigned char* input, size_t length,
                           conversion_buffer* output) {
  const bool big = big_endian(byte_order);
  while (length > 0) {
    uint32_t c;
    // Advances input and length together. On failure the characters already written stay in
    // OUTPUT.
    if (!decode_utf8(&input, &length, 0x7FFFFFFF, &c)) return false;
    put_unit(c, 4, big, output);
  }
  return true;
}

bool convert_utf8_to_utf16(iconv_t byte_order, const unsigned char* input, size_t length,
                           conversion_buffer* output) {
  const bool big = big_endian(byte_order);
  while (length > 0) {
    uint32_t c;
    // A surrogate pair reaches no further than 0x10FFFF, hence the lower limit than for UTF-32.
    if (!decode_utf8(&input, &length, 0x10FFFF, &c)) return false;
    if (c <= 0xFFFF) {
      put_unit(c, 2, big, output);
    } else {
      reserve(output, 4);
      // For U+1F600, 0xF600 >> 10 is 0x3D, giving 0xD83D, and the low ten bits 0x200 give 0xDE00.
      // Subtracting 0x10000 does not alter those low bits, so the second half can mask c directly.
      put_unit(0xD800 + ((c - 0x10000) >> 10), 2, big, output);
      put_unit(0xDC00 + (c & 0x3FF), 2, big, output);
    }
  }
  return true;
}

bool convert_utf32_to_utf8(iconv_t byte_order, const unsigned char* input, size_t length,
                           conversion_buffer* output) {
  const bool big = big_endian(byte_order);
  while (length > 0) {
    if (length < 4) return fail(EINVAL);
    const uint32_t c = get_unit(input, 4, big);
    // The upper bound is 0x7FFFFFFE, so 0x7FFFFFFF is refused here although the UTF-8 decoder
    // accepts it.
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x7FFFFFFE) return fail(EILSEQ);
    encode_utf8(c, output);
    input += 4;
    length -= 4;
  }
  return true;
}

bool convert_utf16_to_utf8(iconv_t byte_order, const unsigned char* input, size_t length,
                           conversion_buffer* output) {
  const bool big = big_endian(byte_order);
  while (length > 0) {
    if (length < 2) return fail(EINVAL);
    uint32_t c = get_unit(input, 2, big);
    size_t used = 2;
    if (c >= 0xDC00 && c <= 0xDFFF) return fail(EILSEQ);
    if (c >= 0xD800 && c <= 0xDBFF) {
      // The second unit may be read only once four bytes are known to remain. A high surrogate at
      // the very end counts as truncated, not malformed.
      if (length < 4) return fail(EINVAL);
      const uint32_t low = get_unit(input + 2, 2, big);
      if (low < 0xDC00 || low > 0xDFFF) return fail(EILSEQ);
      // D83D DE00 gives (0x3D << 10) + 0x200 + 0x10000 = 0x1F600.
      c = ((c - 0xD800) << 10) + (low - 0xDC00) + 0x10000;
      used = 4;
    }
    encode_utf8(c, output);
    input += used;
    length -= used;
  }
  return true;
}

bool convert_utf8_count_chars(iconv_t, const unsigned char* input, size_t length,
                              conversion_buffer* output) {
  while (length > 0) {
    uint32_t c;
    if (!decode_utf8(&input, &length, 0x7FFFFFFF, &c)) return false;
    reserve(output, 1);
    output->text[output->length++] = ' ';
  }
  return true;
}

bool converter_uses_iconv(const charset_converter& converter) {
  return converter.routine == convert_with_iconv && converter.descriptor != iconv_failure;
}

// The two names are kept as pointers, so they must outlive the converter. The width stays -1
// unless the caller sets it.
charset_converter open_charset_converter(preproc_reader* reader, const char* target,
                                         const char* source) {
  charset_converter converter;
  converter.source_name = source;
  converter.target_name = target;
  converter.width = -1;
  // Comes before any lookup, so equal names work even for a set iconv does not know.
  if (strcasecmp(source, target) == 0) {
    converter.routine = convert_identity;
    converter.descriptor = identity_descriptor;
    return converter;
  }
  const std::string pair = std::string(source) + "/" + target;
  for (const builtin_converter& row : builtin_converter_table) {
    if (strcasecmp(pair.c_str(), row.pair) == 0) {
      converter.routine = row.routine;
      converter.descriptor = row.byte_order;
      return converter;
    }
  }
  converter.routine = convert_with_iconv;
  converter.descriptor = iconv_open(target, source);
  if (converter.descriptor == iconv_failure) {
    if (reader != nullptr) {
      if (errno == EINVAL)
        errors::preproc_error(reader, errors::level_error,
                              "conversion from %s to %s not supported by iconv", source, target);
      else
        errors::preproc_errno_error(reader, errors::level_error, "iconv_open");
    }
    // The descriptor keeps the failure value, but with the identity routine it is neither used nor
    // closed.
    converter.routine = convert_identity;
  }
  return converter;
}

void close_charset_converter(charset_converter* converter) {
  if (converter_uses_iconv(*converter)) {
    iconv_close(converter->descriptor);
    // Makes a second close of the same converter do nothing.
    converter->descriptor = iconv_failure;
  }
}

// Overwrites the array without closing what it held, so an earlier set must first go through
// close_reader_converters.
void open_reader_converters(preproc_reader* reader) {
  const reader::reader_options& options = reader->options;
  const char* narrow =
      options.narrow_charset_name != nullptr ? options.narrow_charset_name : "UTF-8";
  const char* utf16 = options.target_big_endian ? "UTF-16BE" : "UTF-16LE";
  const char* utf32 = options.target_big_endian ? "UTF-32BE" : "UTF-32LE";
  const char* wide = options.wide_charset_name;
  if (wide == nullptr)
    wide = options.target_wchar_bits >= 32   ? utf32
           : options.target_wchar_bits >= 16 ? utf16
                                             : "UTF-8";
  // Rows are stored by position and must stay in the order of the converter indexes that
  // converter_for_token_kind uses.
  struct {
    const char* target;
    int32_t width;
  } const rows[reader::converter_count] = {
      {narrow, static_cast<int32_t>(options.target_char_bits)},
      {"UTF-8", static_cast<int32_t>(options.target_char_bits)},
      {utf16, 16},
      {utf32, 32},
      {wide, static_cast<int32_t>(options.target_wchar_bits)},
  };
  for (int i = 0; i < reader::converter_count; ++i) {
    reader->converters[i] = open_charset_converter(reader, rows[i].target, "UTF-8");
    // Set after opening, which returns -1. The width comes from the target options, not from the
    // charset, so a named wide charset does not change it.
    reader->converters[i].width = rows[i].width;
  }
}

void close_reader_converters(preproc_reader* reader) {
  for (int i = 0; i < reader::converter_count; ++i) close_charset_converter(&reader->converters[i]);
}

charset_converter* converter_for_token_kind(preproc_reader* reader, int token_kind) {
  switch (token_kind) {
    case kind_wchar:
    case kind_wstring:
      return &reader->converters[reader::wide_converter];
    case kind_char16:
    case kind_string16:
      return &reader->converters[reader::utf16_converter];
    case kind_char32:
    case kind_string32:
      return &reader->converters[reader::utf32_converter];
    case kind_utf8char:
    case kind_utf8string:
      return &reader->converters[reader::utf8_converter];
    default:
      return &reader->converters[reader::execution_converter];
  }
}

// Takes over BUFFER: it is either reused for the result or freed here, and the caller must not
// touch it afterwards.
converted_file convert_source_file(preproc_reader* reader, const char* input_charset,
                                   unsigned char* buffer, size_t allocated, size_t length) {
  charset_converter converter = open_charset_converter(reader, "UTF-8", input_charset);
  conversion_buffer out;
  // Also reached when the charset is unsupported, so such a file is passed on byte for byte.
  if (converter.routine == convert_identity) {
    out.text = buffer;
    out.allocated = allocated;
    out.length = length;
  } else {
    out.allocated = length > 65536 ? length : 65536;
    out.text = static_cast<unsigned char*>(Util::checked_malloc(out.allocated));
    const bool converted = converter.routine(converter.descriptor, buffer, length, &out);
    std::free(buffer);
    close_charset_converter(&converter);
    if (!converted) {
      if (reader == nullptr) {
        std::free(out.text);
        return {nullptr, nullptr, 0};
      }
      errors::preproc_error(reader, errors::level_error, "failure to convert %s to %s",
                            input_charset, "UTF-8");
    }
  }
  // Guarantees 16 bytes after the text and gives back memory when over 4096 bytes are spare: 2
  // bytes of text in a 20000-byte buffer shrink to 18.
  if (out.allocated > out.length + 4096 || out.allocated < out.length + 16) {
    out.allocated = out.length + 16;
    out.text = static_cast<unsigned char*>(Util::checked_realloc(out.text, out.allocated));
  }
  std::memset(out.text + out.length, 0, 16);
  // Replaces the first of the 16 zeros, leaving 15. After a final carriage return the sentinel
  // repeats it, since a newline there would read as the second half of one CR LF line end.
  out.text[out.length] = out.length > 0 && out.text[out.length - 1] == '\r' ? '\r' : '\n';
  converted_file result{out.text, out.text, out.length};
  if (out.length > 2 && out.text[0] == 0xEF && out.text[1] == 0xBB && out.text[2] == 0xBF) {
    // Only text moves past the mark. The buffer member keeps the start of the allocation, which is
    // the pointer to free.
    result.text += 3;
    result.length -= 3;
  }
  return result;
}

// The execution converter must already be open, because its routine is called without a check.
unsigned char host_char_to_execution(preproc_reader* reader, unsigned long c) {
  if (c > 126) {
    errors::preproc_error(reader, errors::level_ice,
                          "character 0x%lx is not in the basic source character set\n", c);
    return 0;
  }
  charset_converter& converter = reader->converters[reader::execution_converter];
  conversion_buffer out;
  // One byte is the expected result; a routine that produces more grows the buffer, and the length
  // then shows it.
  out.allocated = 1;
  out.text = static_cast<unsigned char*>(Util::checked_malloc(1));
  const unsigned char byte = static_cast<unsigned char>(c);
  unsigned char result = 0;
  if (!converter.routine(converter.descriptor, &byte, 1, &out))
    errors::preproc_errno_error(reader, errors::level_ice, "converting to execution character set");
  else if (out.length != 1)
    errors::preproc_error(reader, errors::level_ice,
                          "character 0x%lx is not unibyte in execution character set", c);
  else
    result = out.text[0];
  std::free(out.text);
  return result;
}

const char* default_charset_name() { return "UTF-8"; }

// Ignores case but knows no aliases: "utf-8" matches and "UTF8" does not.
bool is_utf8_charset_name(const char* name) { return strcasecmp(name, "UTF-8") == 0; }

}  // namespace charset
