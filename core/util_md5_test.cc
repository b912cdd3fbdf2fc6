/*
 * Checks the MD5 functions against known digests, then checks that the way the bytes arrive makes
 * no difference. One table of texts and hex digests serves the whole-buffer test, and its 80-byte
 * entry is fed again in pieces. The stream test compares a temporary file with the same bytes
 * digested from memory.
 */
#include "core/util_md5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace Util {
namespace {

std::string hex(const unsigned char digest[16]) {
  std::string text;
  // Two hex digits and the NUL that snprintf writes.
  char byte[3];
  for (int i = 0; i < 16; ++i) {
    std::snprintf(byte, sizeof byte, "%02x", digest[i]);
    text += byte;
  }
  return text;
}

std::string repeat(const std::string& text, int times) {
  std::string result;
  for (int i = 0; i < times; ++i) result += text;
  return result;
}

// The test suite of RFC 1321, and lengths around the block and padding
// boundaries.
const struct {
  std::string text;
  const char* digest;
} Vectors[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {repeat("1234567890", 8), "57edf4a22be3c955ac49da2e2107b67a"},
    {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
    {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
    {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
    {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
};

TEST(Md5, DigestOfABuffer) {
  for (const auto& v : Vectors) {
    unsigned char digest[16];
    md5_digest_buffer(v.text.data(), v.text.size(), digest);
    EXPECT_EQ(hex(digest), v.digest) << v.text.size() << " bytes";
  }
}

TEST(Md5, FedInPiecesOfEveryLength) {
  // Entry 6 is the 80-byte text, longer than one block, so 16 bytes are left for the padding.
  // Adding a vector before it would shift the index.
  const std::string& text = Vectors[6].text;
  // Pieces of 63 make the second call complete a block inside the buffer, 64 compresses straight
  // from the input, 65 does so and leaves one byte waiting, and 127 and 200 feed everything at
  // once.
  for (size_t piece : {1, 3, 63, 64, 65, 127, 200}) {
    md5_context context;
    md5_init_state(context);
    for (size_t at = 0; at < text.size(); at += piece)
      md5_feed_bytes(context, text.data() + at, std::min(piece, text.size() - at));
    unsigned char digest[16];
    md5_finish(context, digest);
    EXPECT_EQ(hex(digest), Vectors[6].digest) << piece;
  }
}

TEST(Md5, DigestOfAStream) {
  FILE* stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  // 10000 bytes are two full reads of 4096 and a short one of 1808.
  const std::string text = std::string(10000, 'a');
  std::fwrite(text.data(), 1, text.size(), stream);
  std::rewind(stream);
  unsigned char from_stream[16], from_buffer[16];
  EXPECT_EQ(md5_digest_stream(stream, from_stream), 0);
  md5_digest_buffer(text.data(), text.size(), from_buffer);
  EXPECT_EQ(hex(from_stream), hex(from_buffer));
  std::fclose(stream);
  // A stream that cannot be read.
  FILE* write_only = std::fopen("/dev/null", "w");
  EXPECT_EQ(md5_digest_stream(write_only, from_stream), 1);
  std::fclose(write_only);
}

}  // namespace
}  // namespace Util
