// Decoders of compressed debug data: zlib-wrapped DEFLATE, Zstandard frames
// and xz streams with one LZMA2 block.  Each decodes into a buffer of the
// exact size the data is expected to have, and fails rather than grows: a
// stream that gives a byte more or a byte less is refused.  No decoder reads
// past its input or writes past its output, whatever the input holds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "compiler/diagnostics/stack-trace/pellory.h"

namespace pellory {

// Work tables the callers supply, in bytes (16-bit entries).
constexpr size_t legacy_inflate_table_bytes = 5044;
constexpr size_t inflate_table_bytes = 16384;
constexpr size_t zstd_table_bytes = 16384;

// Decodes the zlib streams of INPUT into OUTPUT; 1 when they filled it
// exactly, else 0.  The Adler-32 check of the data is left to the caller.
int inflate_zlib(const unsigned char* input, size_t input_length, uint16_t* work_table,
                 size_t work_table_bytes, unsigned char* output, size_t output_length);

// 1 when the big-endian Adler-32 in CHECK (four bytes) is that of DATA.
int adler32_matches(const unsigned char* check, const unsigned char* data, size_t length);

// Decodes one Zstandard frame into OUTPUT, whose length the frame must
// record; 1 or 0.  A frame whose header says it carries a content checksum
// fails unless the checksum is the content's.  WORK_TABLE holds
// zstd_table_bytes.
int decode_zstd_frame(const unsigned char* input, size_t input_length, uint16_t* work_table,
                      unsigned char* output, size_t output_length);

// The 64-bit XXH64 hash of DATA with SEED, whose low 32 bits a Zstandard
// frame's content checksum holds.
uint64_t xxh64(const unsigned char* data, size_t length, uint64_t seed);

// The content size a Zstandard frame records: 1 and SIZE set, or 0 when the
// frame header is not one decode_zstd_frame accepts.
int zstd_frame_content_size(const unsigned char* input, size_t input_length, uint64_t* size);

// The uncompressed size an xz stream of at most one block records (0 for
// an index with no record): 1 and SIZE set, or 0 when its headers, index or
// block header are not ones decode_xz_into accepts.
constexpr size_t xz_probability_bytes = 28268;
int xz_stream_size(const unsigned char* input, size_t input_length, uint64_t* size);
// Decodes such a stream into OUTPUT, whose length the index must record,
// with PROBABILITIES of xz_probability_bytes; 1 or 0.
int decode_xz_into(const unsigned char* input, size_t input_length, uint16_t* probabilities,
                   unsigned char* output, size_t output_length);

// Decodes an xz stream of one block into a buffer from the state's
// allocator: 1 with *OUT and *OUT_SIZE set (null and 0 for an index with no
// record), or 0 with nothing allocated.  Only a failed allocation reaches
// the error handler.
int decode_xz_stream(pellory_state* state, const unsigned char* input, size_t input_length,
                     error_handler on_error, void* data, unsigned char** out, size_t* out_size);

// A legacy compressed section: "ZLIB", the 8-byte big-endian size, then a
// zlib stream whose last 4 bytes are the Adler-32 of the data.  Answers 1
// but for a failed allocation (0); *OUT and *OUT_SIZE are set only when the
// section decoded and checked, and stay as they were for a section that is
// not one or does not decode.
int uncompress_legacy_section(pellory_state* state, const unsigned char* section,
                              size_t section_size, uint16_t* work_table, size_t work_table_bytes,
                              error_handler on_error, void* data, unsigned char** out,
                              size_t* out_size);

// The standard CRC-32 (reflected, polynomial 0xEDB88320) of DATA continued
// from CRC (0 to start).
uint32_t crc32_update(uint32_t crc, const unsigned char* data, size_t length);

// The plain path: the decoders' speed shortcuts off (see decode_support.h),
// and each DWARF section of an object in a window of its own, as very large
// objects whose sections lie far apart have them, in place of one window
// over them all.  Set by a tool before any object is read.
void set_plain_decoding(bool plain);

// Whole decodes for callers with no work table of their own, each into a
// buffer from the state's allocator: 1 with *OUT and *OUT_SIZE set, or 0
// with nothing allocated.  A zlib stream of a compressed section is SIZE
// bytes once decoded and ends with the Adler-32 of those bytes; a
// Zstandard frame records its size.
int pellory_inflate_legacy(pellory_state* state, const unsigned char* section, size_t section_size,
                           error_handler on_error, void* data, unsigned char** out,
                           size_t* out_size);
int pellory_inflate_section(pellory_state* state, const unsigned char* input, size_t input_length,
                            size_t size, error_handler on_error, void* data, unsigned char** out,
                            size_t* out_size);
int pellory_decode_zstd(pellory_state* state, const unsigned char* input, size_t input_length,
                        error_handler on_error, void* data, unsigned char** out, size_t* out_size);
int pellory_decode_xz(pellory_state* state, const unsigned char* input, size_t input_length,
                      error_handler on_error, void* data, unsigned char** out, size_t* out_size);

}  // namespace pellory
