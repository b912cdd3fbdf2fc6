// Character-set conversion: source files are turned into UTF-8 when read,
// and literals from UTF-8 into the execution character sets.  A converter
// is the identity, one of eight built-in Unicode routines, or an iconv
// descriptor.
#pragma once

#include <iconv.h>

#include <cstddef>
#include <cstdint>

struct preproc_reader;

namespace charset {

// Text converted so far; conversions append at LENGTH.
struct conversion_buffer {
  unsigned char* text = nullptr;  // owned, grown with checked reallocation
  size_t allocated = 0;
  size_t length = 0;
};

// Returns true when the whole input was converted; otherwise errno is set
// and the buffer holds what was converted before the failure.
using conversion_routine = bool (*)(iconv_t descriptor, const unsigned char* input, size_t length,
                                    conversion_buffer* output);

inline const iconv_t identity_descriptor = reinterpret_cast<iconv_t>(~uintptr_t{0});
inline const iconv_t little_endian_descriptor = reinterpret_cast<iconv_t>(uintptr_t{0});
inline const iconv_t big_endian_descriptor = reinterpret_cast<iconv_t>(uintptr_t{1});

struct charset_converter {
  conversion_routine routine = nullptr;
  iconv_t descriptor = identity_descriptor;
  int32_t width = -1;
  const char* source_name = nullptr;
  const char* target_name = nullptr;
};

bool convert_identity(iconv_t, const unsigned char* input, size_t length,
                      conversion_buffer* output);
bool convert_with_iconv(iconv_t descriptor, const unsigned char* input, size_t length,
                        conversion_buffer* output);
bool convert_utf8_to_utf32(iconv_t byte_order, const unsigned char* input, size_t length,
                           conversion_buffer* output);
bool convert_utf8_to_utf16(iconv_t byte_order, const unsigned char* input, size_t length,
                           conversion_buffer* output);
bool convert_utf32_to_utf8(iconv_t byte_order, const unsigned char* input, size_t length,
                           conversion_buffer* output);
bool convert_utf16_to_utf8(iconv_t byte_order, const unsigned char* input, size_t length,
                           conversion_buffer* output);
// One blank per decoded character: the output length is the count.
bool convert_utf8_count_chars(iconv_t, const unsigned char* input, size_t length,
                              conversion_buffer* output);

// Whether CONVERTER owns an iconv descriptor to close.
bool converter_uses_iconv(const charset_converter& converter);

// A converter from SOURCE to TARGET; an unsupported pair is reported
// through READER (when given) and falls back to the identity.
charset_converter open_charset_converter(preproc_reader* reader, const char* target,
                                         const char* source);
void close_charset_converter(charset_converter* converter);

void open_reader_converters(preproc_reader* reader);
void close_reader_converters(preproc_reader* reader);

// The converter for string and character literals of TOKEN_KIND.
charset_converter* converter_for_token_kind(preproc_reader* reader, int token_kind);

struct converted_file {
  unsigned char* text;    // the UTF-8 text, null after an unreported failure
  unsigned char* buffer;  // the allocation to free
  size_t length;          // not counting the sentinel byte after the text
};

// Converts BUFFER (LENGTH bytes of ALLOCATED, owned) from INPUT_CHARSET to
// UTF-8, pads it with 16 zero bytes after a sentinel line end and drops a
// byte-order mark.
converted_file convert_source_file(preproc_reader* reader, const char* input_charset,
                                   unsigned char* buffer, size_t allocated, size_t length);

// The execution-character-set byte of basic source character C, or 0
// after a diagnostic.
unsigned char host_char_to_execution(preproc_reader* reader, unsigned long c);

const char* default_charset_name();
bool is_utf8_charset_name(const char* name);

}  // namespace charset
