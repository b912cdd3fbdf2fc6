// MD5 digests (RFC 1321) of byte blocks and streams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace Util {

struct md5_context {
  uint32_t a, b, c, d;
  uint32_t total[2];  // bytes fed so far, low word first
  uint32_t buffered;  // bytes waiting in BUFFER
  alignas(4) unsigned char buffer[128];
};

void md5_init_state(md5_context& context);
// Feeds any number of bytes; whole 64-byte blocks are compressed at once,
// the rest waits for the next call.
void md5_feed_bytes(md5_context& context, const void* bytes, size_t length);
// Compresses LENGTH bytes, a multiple of 64, into the state.
void md5_compress_blocks(md5_context& context, const void* bytes, size_t length);
// The digest of everything fed: the final padding and length, then the
// state as 16 bytes.
void md5_finish(md5_context& context, unsigned char digest[16]);
// The current state as 16 bytes.
void md5_read_state(const md5_context& context, unsigned char digest[16]);

void md5_digest_buffer(const void* bytes, size_t length, unsigned char digest[16]);
// 0 with the digest of everything read from STREAM, 1 on a read error.
int md5_digest_stream(FILE* stream, unsigned char digest[16]);

}  // namespace Util
