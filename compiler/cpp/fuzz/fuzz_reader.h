// What the preprocessor's fuzz targets share: a reader whose diagnostics
// are dropped, and the input pushed as its main buffer in a heap block that
// ends where the buffer contract ends, so that the address sanitizer
// catches a read past it.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "compiler/cpp/buffers.h"
#include "compiler/cpp/line-map_test_support.h"
// The reader and every unit state its record refers to, which tests read.
#include "compiler/cpp/builtins.h"
#include "compiler/cpp/charset-conversion.h"
#include "compiler/cpp/directive-core.h"
#include "compiler/cpp/expr.h"
#include "compiler/cpp/files.h"
#include "compiler/cpp/identifiers.h"
#include "compiler/cpp/line-map.h"
#include "compiler/cpp/macro-expand.h"
#include "compiler/cpp/macro.h"
#include "compiler/cpp/pragmas.h"
#include "compiler/cpp/reader.h"
#include "compiler/cpp/symtab.h"
#include "compiler/cpp/token.h"
#include "compiler/cpp/traditional.h"

namespace fuzz_reader {

inline bool ignore_diagnostic(preproc_reader*, int, int, line_map::multi_range_location*,
                              const char*, va_list*) {
  return true;
}

// A reader of LANGUAGE over MAPS, which it initialises, that reports nothing.
inline preproc_reader* create(uint8_t language, line_map::location_maps& maps) {
  line_map::init_location_maps(&maps, 1);
  preproc_reader* r = reader::create_reader(language, nullptr, &maps, nullptr);
  r->callbacks.on_diagnostic = ignore_diagnostic;
  return r;
}

// The text, its sentinel, and readable bytes to the next 16-byte boundary
// after the sentinel, pushed as the main file "fuzz.c".
inline void push_text(preproc_reader* r, line_map::location_maps& maps, const uint8_t* data,
                      size_t size, unsigned char sentinel = '\n') {
  const size_t room = ((size + 1 + 15) & ~size_t{15}) + 16;
  unsigned char* text = static_cast<unsigned char*>(std::aligned_alloc(16, room));
  std::memset(text, 0, room);
  if (size != 0) std::memcpy(text, data, size);
  text[size] = sentinel;
  line_map::add_ordinary_map(&maps, line_map::LC_ENTER, 0, "fuzz.c", 1);
  buffers::input_buffer* buffer = buffers::push_input_buffer(r, text, size, false);
  buffer->owned_storage = text;
}

}  // namespace fuzz_reader
