// Whole decodes of compressed sections, with their buffers and work tables
// from the state's allocator.
#include "compiler/diagnostics/stack-trace/decompress.h"

#include <cstring>

#include "compiler/diagnostics/stack-trace/decode_support.h"

namespace pellory {
namespace {

// A zlib stream into a new buffer of SIZE bytes, checked against the
// Adler-32 in the last 4 bytes of INPUT: the buffer (null for SIZE 0), and
// FAILED set when the data did not decode or check.
unsigned char* inflate_checked(pellory_state* state, const unsigned char* input,
                               size_t input_length, size_t size, uint16_t* table,
                               size_t table_bytes, error_handler on_error, void* data, bool& failed,
                               bool& no_memory) {
  // Failure is assumed from the start, so each early return reports it and one line further down
  // clears it. A caller must look at FAILED, not at the pointer, since a good decode of SIZE 0
  // also returns null.
  failed = true;
  no_memory = false;
  // Keeps input + input_length - 4, where the checksum is read below, from pointing before the
  // input.
  if (input_length < 4) return nullptr;
  unsigned char* output = nullptr;
  if (size > 0) {
    output = static_cast<unsigned char*>(pellory_allocate(state, size, on_error, data));
    if (output == nullptr) {
      no_memory = true;
      return nullptr;
    }
  }
  // The order matters: the checksum runs over all SIZE bytes of the output, which are known to be
  // written only once inflate_zlib has returned 1.
  if (inflate_zlib(input, input_length, table, table_bytes, output, size) &&
      adler32_matches(input + input_length - 4, output, size)) {
    failed = false;
    return output;
  }
  // The release is given the same size as the allocation; for SIZE 0 there is nothing to give
  // back.
  if (output != nullptr) pellory_release(state, output, size, on_error, data);
  return nullptr;
}

// A legacy section: 0 for a failed allocation, else 1 with DECODED set when
// the data decoded and checked.
int legacy_section(pellory_state* state, const unsigned char* section, size_t section_size,
                   uint16_t* work_table, size_t work_table_bytes, error_handler on_error,
                   void* data, unsigned char** out, size_t* out_size, bool& decoded) {
  decoded = false;
  // Four bytes of magic and eight of size make 12. The length is tested first so that memcmp and
  // the loop below stay inside a short section.
  if (section_size < 12 || std::memcmp(section, "ZLIB", 4) != 0) return 1;
  uint64_t size = 0;
  // Most significant byte first: six zero bytes, then 01 and 02, give 1 << 8 | 2 = 258.
  for (int i = 4; i < 12; ++i) size = size << 8 | section[i];
  // Compared while still 64 bits wide, so the casts to size_t below lose nothing even where size_t
  // is narrower.
  if (size > SIZE_MAX / 2) return 1;
  bool failed, no_memory;
  unsigned char* output =
      inflate_checked(state, section + 12, section_size - 12, size_t(size), work_table,
                      work_table_bytes, on_error, data, failed, no_memory);
  // A failed allocation sets both flags, so this one is tested first; data that did not decode
  // falls through to the 1 at the end.
  if (no_memory) return 0;
  if (!failed) {
    *out = output;
    *out_size = size_t(size);
    // For a recorded size of 0 this flag alone tells success, as the output is null then too.
    decoded = true;
  }
  return 1;
}

}  // namespace

// The flag is one global for the whole program, so it affects decodes for every state.
void set_plain_decoding(bool plain) { decode_support::plain_decoding = plain; }

int uncompress_legacy_section(pellory_state* state, const unsigned char* section,
                              size_t section_size, uint16_t* work_table, size_t work_table_bytes,
                              error_handler on_error, void* data, unsigned char** out,
                              size_t* out_size) {
  bool decoded;
  // DECODED is dropped here: the caller learns of a decode only from a change in *OUT and
  // *OUT_SIZE, so it must set them beforehand.
  return legacy_section(state, section, section_size, work_table, work_table_bytes, on_error, data,
                        out, out_size, decoded);
}

int pellory_inflate_legacy(pellory_state* state, const unsigned char* section, size_t section_size,
                           error_handler on_error, void* data, unsigned char** out,
                           size_t* out_size) {
  *out = nullptr;
  *out_size = 0;
  auto* table =
      static_cast<uint16_t*>(pellory_allocate(state, inflate_table_bytes, on_error, data));
  if (table == nullptr) return 0;
  bool decoded;
  int result = legacy_section(state, section, section_size, table, inflate_table_bytes, on_error,
                              data, out, out_size, decoded);
  pellory_release(state, table, inflate_table_bytes, on_error, data);
  // legacy_section also answers 1 for a section it left alone, such as one with the wrong magic;
  // here that becomes 0.
  return result != 0 && decoded ? 1 : 0;
}

int pellory_inflate_section(pellory_state* state, const unsigned char* input, size_t input_length,
                            size_t size, error_handler on_error, void* data, unsigned char** out,
                            size_t* out_size) {
  *out = nullptr;
  *out_size = 0;
  auto* table =
      static_cast<uint16_t*>(pellory_allocate(state, inflate_table_bytes, on_error, data));
  if (table == nullptr) return 0;
  bool failed, no_memory;
  unsigned char* output = inflate_checked(state, input, input_length, size, table,
                                          inflate_table_bytes, on_error, data, failed, no_memory);
  // Released before the outcome is looked at, so both paths below give the table back.
  pellory_release(state, table, inflate_table_bytes, on_error, data);
  // This covers a failed allocation too, since FAILED is already set by then.
  if (failed) return 0;
  *out = output;
  *out_size = size;
  return 1;
}

int pellory_decode_zstd(pellory_state* state, const unsigned char* input, size_t input_length,
                        error_handler on_error, void* data, unsigned char** out, size_t* out_size) {
  *out = nullptr;
  *out_size = 0;
  uint64_t recorded;
  // RECORDED has no initial value and is read only after the header was accepted.
  if (!zstd_frame_content_size(input, input_length, &recorded) || recorded > SIZE_MAX / 2) return 0;
  size_t size = size_t(recorded);
  auto* table = static_cast<uint16_t*>(pellory_allocate(state, zstd_table_bytes, on_error, data));
  if (table == nullptr) return 0;
  unsigned char* output = nullptr;
  if (size > 0) output = static_cast<unsigned char*>(pellory_allocate(state, size, on_error, data));
  int ok = 0;
  // A null output means a failed allocation only when SIZE is above 0. In that case OK stays 0 and
  // control still reaches the release of the table.
  if (output != nullptr || size == 0) {
    ok = decode_zstd_frame(input, input_length, table, output, size);
    if (!ok && output != nullptr) pellory_release(state, output, size, on_error, data);
  }
  pellory_release(state, table, zstd_table_bytes, on_error, data);
  if (!ok) return 0;
  *out = output;
  *out_size = size;
  return 1;
}

int decode_xz_stream(pellory_state* state, const unsigned char* input, size_t input_length,
                     error_handler on_error, void* data, unsigned char** out, size_t* out_size) {
  *out = nullptr;
  *out_size = 0;
  uint64_t recorded;
  if (!xz_stream_size(input, input_length, &recorded)) return 0;
  size_t size = size_t(recorded);
  unsigned char* output = nullptr;
  if (size > 0) {
    output = static_cast<unsigned char*>(pellory_allocate(state, size, on_error, data));
    if (output == nullptr) return 0;
  }
  auto* table =
      static_cast<uint16_t*>(pellory_allocate(state, xz_probability_bytes, on_error, data));
  // A null table stops the decode before it starts and leaves OK at 0, so the output is released
  // by the same branch as after bad data.
  int ok = table != nullptr && decode_xz_into(input, input_length, table, output, size);
  if (table != nullptr) pellory_release(state, table, xz_probability_bytes, on_error, data);
  if (!ok) {
    if (output != nullptr) pellory_release(state, output, size, on_error, data);
    return 0;
  }
  *out = output;
  *out_size = size;
  return 1;
}

int pellory_decode_xz(pellory_state* state, const unsigned char* input, size_t input_length,
                      error_handler on_error, void* data, unsigned char** out, size_t* out_size) {
  return decode_xz_stream(state, input, input_length, on_error, data, out, out_size);
}

}  // namespace pellory
