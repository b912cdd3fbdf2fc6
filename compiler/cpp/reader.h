// The preprocessor's reader: the record a client creates to read one
// translation unit, with its options and the callbacks it reports through.
// The record grows with the units that keep their state in it.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "compiler/cpp/charset-conversion.h"

namespace line_map {
class multi_range_location;
struct location_maps;
}  // namespace line_map

namespace reader {

struct preproc_reader;

struct reader_options {
  const char* narrow_charset_name = "UTF-8";
  const char* wide_charset_name = nullptr;
  uint64_t target_char_bits = 8;
  uint64_t target_wchar_bits = 32;
  bool target_big_endian = true;
};

using diagnostic_callback = bool (*)(preproc_reader* reader, int level, int reason,
                                     line_map::multi_range_location* location, const char* message,
                                     va_list* arguments);

struct reader_callbacks {
  diagnostic_callback on_diagnostic = nullptr;
};

// The reader's five converters, in this order.
enum converter_index {
  execution_converter,
  utf8_converter,
  utf16_converter,
  utf32_converter,
  wide_converter,
  converter_count
};

struct preproc_reader {
  line_map::location_maps* line_maps = nullptr;
  charset::charset_converter converters[converter_count];
  reader_callbacks callbacks;
  reader_options options;
};

}  // namespace reader
