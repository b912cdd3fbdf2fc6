#include "compiler/diagnostics/stack-trace/decompress.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

using Bytes = std::string;

pellory::pellory_state* state() {
  static pellory::pellory_state* s = pellory::pellory_new_state(nullptr, 0, nullptr, nullptr);
  return s;
}

const unsigned char* bytes_of(const Bytes& b) {
  return reinterpret_cast<const unsigned char*>(b.data());
}

// A decode's outcome: whether it succeeded, and the bytes.
struct decoded {
  bool ok;
  Bytes data;
};
decoded take(int ok, unsigned char* out, size_t size) {
  decoded d{ok != 0, {}};
  if (out != nullptr) {
    d.data.assign(reinterpret_cast<char*>(out), size);
    pellory::pellory_release(state(), out, size, nullptr, nullptr);
  }
  return d;
}

// Runs DECODE the plain way too: both must give the same outcome.
template <typename Decode>
decoded both_ways(Decode decode) {
  decoded quick = decode();
  pellory::set_plain_decoding(true);
  decoded plain = decode();
  pellory::set_plain_decoding(false);
  EXPECT_EQ(quick.ok, plain.ok);
  EXPECT_TRUE(quick.data == plain.data);
  return quick;
}

decoded zlib_decode(const Bytes& in, size_t size) {
  return both_ways([&] {
    unsigned char* out;
    size_t n;
    int ok = pellory::pellory_inflate_section(state(), bytes_of(in), in.size(), size, nullptr,
                                              nullptr, &out, &n);
    return take(ok, out, n);
  });
}
decoded zstd_decode(const Bytes& in) {
  return both_ways([&] {
    unsigned char* out;
    size_t n;
    int ok =
        pellory::pellory_decode_zstd(state(), bytes_of(in), in.size(), nullptr, nullptr, &out, &n);
    return take(ok, out, n);
  });
}
decoded xz_decode(const Bytes& in) {
  return both_ways([&] {
    unsigned char* out;
    size_t n;
    int ok =
        pellory::pellory_decode_xz(state(), bytes_of(in), in.size(), nullptr, nullptr, &out, &n);
    return take(ok, out, n);
  });
}
// A Zstandard frame into a buffer of LENGTH bytes.
bool zstd_decode_into(const Bytes& in, size_t length) {
  std::vector<uint16_t> table(pellory::zstd_table_bytes / 2);
  std::vector<unsigned char> out(length + 1);
  return pellory::decode_zstd_frame(bytes_of(in), in.size(), table.data(), out.data(), length);
}

// Data with something of everything the encoders treat apart: text of a
// few hundred words, incompressible bytes (more than a whole block), a long
// run of zeros, short periods and a small alphabet.
Bytes corpus() {
  std::mt19937 random(58);
  std::vector<std::string> words;
  for (int i = 0; i < 400; ++i) {
    std::string w;
    int n = 2 + int(random() % 9);
    for (int k = 0; k < n; ++k) w += char('a' + random() % 26);
    words.push_back(w);
  }
  Bytes b;
  while (b.size() < 100000) b += words[random() % words.size()] + (random() % 9 ? " " : "\n");
  for (int i = 0; i < 160000; ++i) b += char(random());
  b.append(150000, '\0');
  for (int i = 0; i < 3000; ++i) b += "abc";
  for (int i = 0; i < 10000; ++i) b += char("0123456789"[random() % 10]);
  while (b.size() < 460000) b += words[random() % 20] + " ";
  return b;
}
const Bytes& shared_corpus() {
  static const Bytes c = corpus();
  return c;
}

// A program of /usr/bin or /bin by name.
std::string tool(const std::string& name) {
  for (const char* dir : {"/usr/bin/", "/bin/"}) {
    std::string path = dir + name;
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  ADD_FAILURE() << name << " is not installed";
  return name;
}

// Runs a tool with ARGS in DIR; a failed run fails the test.
void run(const std::string& dir, const std::string& name, const std::vector<std::string>& args) {
  E2e::Run_Result r = E2e::Run(tool(name), {.Args = args, .Work_Dir = dir});
  EXPECT_EQ(r.Status, 0) << name << ": " << r.Stderr;
}

struct work_dir {
  E2e::Temp_Dir dir{"vorn-decompress"};
  std::string path(const std::string& name) const { return dir / name; }
  std::string write(const std::string& name, const Bytes& data) const {
    return E2e::Write_File(path(name), data);
  }
  Bytes read(const std::string& name) const { return E2e::Read_File(path(name)); }
};

Bytes from_hex(const char* hex) {
  Bytes b;
  for (size_t i = 0; hex[i] && hex[i + 1]; i += 2)
    b += char(std::stoi(std::string(hex + i, 2), nullptr, 16));
  return b;
}

TEST(Checks, StandardVectors) {
  EXPECT_EQ(pellory::xxh64(nullptr, 0, 0), 0xEF46DB3751D8E999u);
  const Bytes nine = "123456789";
  EXPECT_EQ(pellory::crc32_update(0, bytes_of(nine), 9), 0xCBF43926u);
  EXPECT_EQ(
      pellory::crc32_update(pellory::crc32_update(0, bytes_of(nine), 4), bytes_of(nine) + 4, 5),
      0xCBF43926u);
  const unsigned char wikipedia[4] = {0x11, 0xE6, 0x03, 0x98};
  EXPECT_EQ(pellory::adler32_matches(wikipedia, bytes_of(Bytes("Wikipedia")), 9), 1);
  const unsigned char empty[4] = {0, 0, 0, 1};
  EXPECT_EQ(pellory::adler32_matches(empty, nullptr, 0), 1);
  // Sums carried over many reductions.
  Bytes ff(100000, '\xff');
  const unsigned char big[4] = {0x14, 0x9A, 0x30, 0x2C};
  EXPECT_EQ(pellory::adler32_matches(big, bytes_of(ff), ff.size()), 1);
}

TEST(Inflate, RoundTripsEveryLevelAndStrategy) {
  work_dir w;
  const Bytes& data = shared_corpus();
  w.write("data", data);
  run(w.dir.Path(), "python3",
      {"-c",
       "import zlib\n"
       "d = open('data', 'rb').read()\n"
       "for level in range(10):\n"
       "    open('level%d' % level, 'wb').write(zlib.compress(d, level))\n"
       "for name, strategy in (('fixed', zlib.Z_FIXED), ('huffman', zlib.Z_HUFFMAN_ONLY)):\n"
       "    c = zlib.compressobj(6, zlib.DEFLATED, 15, 8, strategy)\n"
       "    open(name, 'wb').write(c.compress(d) + c.flush())\n"});
  std::vector<std::string> names = {"fixed", "huffman"};
  for (int level = 0; level <= 9; ++level) names.push_back("level" + std::to_string(level));
  for (const std::string& name : names) {
    decoded d = zlib_decode(w.read(name), data.size());
    EXPECT_TRUE(d.ok) << name;
    EXPECT_TRUE(d.data == data) << name;
  }
  // The smaller work table of legacy sections holds the dynamic codes too.
  Bytes in = w.read("level9");
  std::vector<uint16_t> table(pellory::legacy_inflate_table_bytes / 2);
  Bytes out(data.size(), '\0');
  EXPECT_EQ(pellory::inflate_zlib(bytes_of(in), in.size(), table.data(),
                                  pellory::legacy_inflate_table_bytes,
                                  reinterpret_cast<unsigned char*>(out.data()), out.size()),
            1);
  EXPECT_TRUE(out == data);
}

TEST(Inflate, Refusals) {
  work_dir w;
  const Bytes text = "a text that is compressed with a preset dictionary, text text text\n";
  w.write("data", text);
  run(w.dir.Path(), "python3",
      {"-c",
       "import zlib\n"
       "d = open('data', 'rb').read()\n"
       "c = zlib.compressobj(9, zlib.DEFLATED, 15, 9, zlib.Z_DEFAULT_STRATEGY, b'text that is')\n"
       "open('dictionary', 'wb').write(c.compress(d) + c.flush())\n"
       "open('plain', 'wb').write(zlib.compress(d, 9))\n"});
  Bytes plain = w.read("plain");
  ASSERT_TRUE(zlib_decode(plain, text.size()).ok);
  EXPECT_EQ(zlib_decode(plain, text.size()).data, text);
  Bytes bad_adler = plain;
  bad_adler.back() ^= 1;
  Bytes bad_method = plain;
  bad_method[0] = 0x79;
  Bytes window = plain;  // a window field of 8, header check kept
  window[0] = char(0x88);
  window[1] = char(0x1C);
  struct refusal {
    const char* name;
    Bytes in;
    size_t size;
  } cases[] = {
      {"preset dictionary", w.read("dictionary"), text.size()},
      {"one byte short", plain, text.size() + 1},
      {"one byte over", plain, text.size() - 1},
      {"Adler-32 mismatch", bad_adler, text.size()},
      {"method other than 8", bad_method, text.size()},
      {"window over 7", window, text.size()},
      {"cut short", plain.substr(0, plain.size() - 6), text.size()},
      {"empty", "", 0},
      {"reserved block type", from_hex("78010700000000"), 0},
      {"stored lengths disagree", from_hex("7801010100fffe6100620062"), 1},
  };
  for (const refusal& c : cases) {
    decoded d = zlib_decode(c.in, c.size);
    EXPECT_FALSE(d.ok) << c.name;
    EXPECT_TRUE(d.data.empty()) << c.name;
  }
  // A stored block, then nothing but the Adler-32: an empty result.
  EXPECT_TRUE(zlib_decode(from_hex("7801010000ffff00000001"), 0).ok);
}

TEST(Inflate, LegacySections) {
  const Bytes text = "hello, hello, hello trace\n";
  const Bytes stream = from_hex("78dacb48cdc9c9d751c840a2144a8a129353b9007d4e090e");
  const Bytes section = Bytes("ZLIB\0\0\0\0\0\0\0", 11) + char(text.size()) + stream;
  unsigned char* out = nullptr;
  size_t size = 0;
  ASSERT_EQ(pellory::pellory_inflate_legacy(state(), bytes_of(section), section.size(), nullptr,
                                            nullptr, &out, &size),
            1);
  EXPECT_EQ(take(1, out, size).data, text);
  // A section that is not one, or that does not check, leaves no output
  // behind; the result is 1 all the same.
  Bytes bad_check = section;
  bad_check.back() ^= 1;
  Bytes bad_size = section;
  bad_size[11] = char(text.size() + 1);
  std::vector<uint16_t> table(pellory::legacy_inflate_table_bytes / 2);
  for (const Bytes& s :
       {Bytes("ZLIX") + section.substr(4), section.substr(0, 11), bad_check, bad_size}) {
    out = nullptr;
    size = 7;
    EXPECT_EQ(pellory::uncompress_legacy_section(state(), bytes_of(s), s.size(), table.data(),
                                                 pellory::legacy_inflate_table_bytes, nullptr,
                                                 nullptr, &out, &size),
              1);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(pellory::pellory_inflate_legacy(state(), bytes_of(s), s.size(), nullptr, nullptr,
                                              &out, &size),
              0);
  }
}

class Zstd_Level : public ::testing::TestWithParam<int> {};

TEST_P(Zstd_Level, RoundTripsWithAndWithoutChecksum) {
  work_dir w;
  const Bytes& data = shared_corpus();
  w.write("data", data);
  std::string level = "-" + std::to_string(GetParam());
  run(w.dir.Path(), "zstd", {"-q", level, "--single-thread", "data", "-o", "plain.zst"});
  run(w.dir.Path(), "zstd",
      {"-q", level, "--single-thread", "--check", "data", "-o", "checked.zst"});
  for (const char* name : {"plain.zst", "checked.zst"}) {
    decoded d = zstd_decode(w.read(name));
    EXPECT_TRUE(d.ok) << name;
    EXPECT_TRUE(d.data == data) << name;
  }
}
INSTANTIATE_TEST_SUITE_P(Levels, Zstd_Level, ::testing::Range(1, 20));

TEST(Zstd, SmallInputsAndHandMadeFrames) {
  work_dir w;
  // Small inputs take the predefined codes and raw literals.
  const Bytes small[] = {"x", "a few words, a few words, a few words\n",
                         Bytes(300, 'q') + "0123456789abcdef0123456789abcdef"};
  for (const Bytes& s : small) {
    w.write("small", s);
    run(w.dir.Path(), "zstd", {"-q", "-f", "-19", "small", "-o", "small.zst"});
    decoded d = zstd_decode(w.read("small.zst"));
    EXPECT_TRUE(d.ok);
    EXPECT_EQ(d.data, s);
  }
  // Contents of every length about the hash's 32-byte stripes and 8- and
  // 4-byte tails, each with its content checksum.
  for (size_t n : {0, 1, 3, 4, 5, 8, 12, 31, 32, 33, 63, 64, 65, 100, 1000}) {
    const Bytes s = shared_corpus().substr(0, n);
    w.write("small", s);
    run(w.dir.Path(), "zstd", {"-q", "-f", "--check", "small", "-o", "small.zst"});
    decoded d = zstd_decode(w.read("small.zst"));
    EXPECT_TRUE(d.ok) << n;
    EXPECT_EQ(d.data, s) << n;
  }
  // A raw block, then a compressed block of literals given as one byte
  // repeated and one sequence whose three codes are each one repeated symbol.
  decoded rle =
      zstd_decode(from_hex("28b52ffd2018"  // frame, one segment, 24 bytes
                           "400000"
                           "6162636465666768"  // raw block "abcdefgh"
                           "450000"
                           "3171"
                           "01"
                           "54"
                           "04"
                           "03"
                           "07"
                           "0b"));
  EXPECT_TRUE(rle.ok);
  EXPECT_EQ(rle.data, "abcdefghqqqqefghqqqqefqq");
  // Huffman literals in one stream, the weights given directly.
  Bytes weights = "e1" + std::string(96, '0') + "01";  // 98 weights: 'a' has 1, 'b' the rest
  decoded direct = zstd_decode(from_hex(("28b52ffd2004"
                                         "bd0100"
                                         "42c00c" +
                                         weights +
                                         "16"
                                         "00")
                                            .c_str()));
  EXPECT_TRUE(direct.ok);
  EXPECT_EQ(direct.data, "abba");
}

TEST(Zstd, Refusals) {
  work_dir w;
  const Bytes text = "the frame refusals, the frame refusals, the frame refusals\n";
  w.write("data", text);
  w.write("long", shared_corpus());
  run(w.dir.Path(), "zstd", {"-q", "--check", "data", "-o", "checked.zst"});
  run(w.dir.Path(), "zstd", {"-q", "--no-content-size", "data", "-o", "unsized.zst"});
  run(w.dir.Path(), "zstd", {"-q", "--zstd=wlog=10", "long", "-o", "windowed.zst"});
  Bytes checked = w.read("checked.zst");
  ASSERT_TRUE(zstd_decode(checked).ok);
  // A content checksum that is not the content's, or damaged content under
  // a right one.
  Bytes wrong_checksum = checked;
  wrong_checksum.back() ^= 0x55;
  Bytes damaged_content = checked;
  const size_t literal = damaged_content.find("frame");
  ASSERT_NE(literal, Bytes::npos);
  damaged_content[literal] = 'F';
  // The frame header with a one-byte dictionary id.
  Bytes dictionary = checked;
  dictionary[4] = char(dictionary[4] | 1);
  dictionary.insert(5, 1, '\x07');
  Bytes skippable = from_hex("502a4d180400000001020304");
  Bytes reserved_block = from_hex("28b52ffd2001070000");
  const struct {
    const char* name;
    Bytes in;
  } cases[] = {
      {"no content size", w.read("unsized.zst")},
      {"not one segment", w.read("windowed.zst")},
      {"dictionary id", dictionary},
      {"one byte short", checked.substr(0, checked.size() - 1)},
      {"one byte over", checked + '\0'},
      {"skippable frame", skippable},
      {"reserved block type", reserved_block},
      {"wrong content checksum", wrong_checksum},
      {"damaged content", damaged_content},
  };
  for (const auto& c : cases) {
    decoded r = zstd_decode(c.in);
    EXPECT_FALSE(r.ok) << c.name;
    EXPECT_TRUE(r.data.empty()) << c.name;
  }
  // The size the frame records must be the size of the buffer.
  EXPECT_TRUE(zstd_decode_into(checked, text.size()));
  EXPECT_FALSE(zstd_decode_into(checked, text.size() + 1));
  EXPECT_FALSE(zstd_decode_into(checked, text.size() - 1));
}

TEST(Xz, RoundTripsPresetsAndChecks) {
  work_dir w;
  const Bytes& data = shared_corpus();
  w.write("data", data);
  const struct {
    const char* filter;
    const char* check;
  } cases[] = {
      {"-0", "--check=crc32"},
      {"-1", "--check=crc64"},
      {"-6", "--check=none"},
      {"-9e", "--check=crc32"},
      {"--lzma2=preset=1,lc=0,lp=0,pb=0", "--check=crc64"},
      {"--lzma2=preset=2,lc=4,lp=0,pb=4", "--check=crc32"},
      {"--lzma2=preset=3,lc=0,lp=4,pb=2", "--check=none"},
      {"--lzma2=preset=6,lc=1,lp=3,pb=1,mf=hc4,dict=64KiB", "--check=crc32"},
  };
  for (const auto& c : cases) {
    E2e::Run_Result r = E2e::Run(
        tool("xz"), {.Args = {"-T1", "-c", c.filter, c.check, "data"}, .Work_Dir = w.dir.Path()});
    EXPECT_EQ(r.Status, 0) << r.Stderr;
    decoded d = xz_decode(r.Stdout);
    EXPECT_TRUE(d.ok) << c.filter << " " << c.check;
    EXPECT_TRUE(d.data == data) << c.filter << " " << c.check;
  }
}

// An xz stream of one block around the LZMA2 data CHUNKS, with a CRC-32
// check of DATA.
Bytes xz_container(const Bytes& chunks, const Bytes& data) {
  auto le32 = [](uint32_t v) {
    Bytes b;
    for (int i = 0; i < 4; ++i) b += char(v >> (8 * i));
    return b;
  };
  auto crc = [](const Bytes& b) {
    return pellory::crc32_update(0, reinterpret_cast<const unsigned char*>(b.data()), b.size());
  };
  auto number = [](uint64_t v) {
    Bytes b;
    while (v >= 0x80) {
      b += char(0x80 | (v & 0x7F));
      v >>= 7;
    }
    return b + char(v);
  };
  Bytes flags("\0\1", 2);
  Bytes out = Bytes(
                  "\xFD"
                  "7zXZ\0",
                  6) +
              flags + le32(crc(flags));
  Bytes header = Bytes("\x02\x00\x21\x01\x16\x00\x00\x00", 8);
  header += le32(crc(header));
  Bytes block = header + chunks;
  uint64_t unpadded = block.size() + 4;
  while (block.size() % 4) block += '\0';
  out += block + le32(crc(data));
  Bytes index = Bytes("\0\1", 2) + number(unpadded) + number(data.size());
  while (index.size() % 4) index += '\0';
  index += le32(crc(index));
  out += index;
  Bytes footer_body = le32(uint32_t(index.size() / 4 - 1)) + flags;
  return out + le32(crc(footer_body)) + footer_body + "YZ";
}

TEST(Xz, StatePropertyAndDictionaryResets) {
  work_dir w;
  Bytes first, second;
  for (int i = 0; i < 4000; ++i) first += "first part " + std::to_string(i % 97) + "\n";
  while (first.size() % 16) first += '.';
  for (int i = 0; i < 3000; ++i) second += "second: " + std::to_string(i * 7 % 101) + ";";
  w.write("first", first);
  w.write("second", second);
  // Raw LZMA2 chunks of each part, the second without literal context, so
  // that it decodes the same after the first part.
  E2e::Run_Result a = E2e::Run(
      tool("xz"), {.Args = {"--format=raw", "--lzma2=preset=6,lc=3,lp=0,pb=2", "-c", "first"},
                   .Work_Dir = w.dir.Path()});
  E2e::Run_Result b = E2e::Run(
      tool("xz"), {.Args = {"--format=raw", "--lzma2=preset=6,lc=0,lp=0,pb=0", "-c", "second"},
                   .Work_Dir = w.dir.Path()});
  ASSERT_EQ(a.Status, 0);
  ASSERT_EQ(b.Status, 0);
  ASSERT_EQ(a.Stdout.back(), '\0');
  ASSERT_EQ(uint8_t(b.Stdout[0]) & 0xE0, 0xE0);
  Bytes both = first + second;
  Bytes head = a.Stdout.substr(0, a.Stdout.size() - 1);
  // The second part's first chunk resets the dictionary, the state and the
  // properties, or only the state and the properties.
  for (unsigned reset : {0xE0u, 0xC0u}) {
    Bytes tail = b.Stdout;
    tail[0] = char((uint8_t(tail[0]) & 0x1F) | reset);
    decoded d = xz_decode(xz_container(head + tail, both));
    EXPECT_TRUE(d.ok) << std::hex << reset;
    EXPECT_TRUE(d.data == both) << std::hex << reset;
  }
  // A state reset alone keeps the first part's properties, which the second
  // part was not made with; a chunk with no reset at all at the start of
  // the data has nothing to go on.
  Bytes state_only = b.Stdout;
  state_only[0] = char((uint8_t(state_only[0]) & 0x1F) | 0xA0);
  state_only.erase(5, 1);
  decoded d = xz_decode(xz_container(head + state_only, both));
  EXPECT_FALSE(d.ok && d.data == both);
  Bytes no_reset = a.Stdout;
  no_reset[0] = char((uint8_t(no_reset[0]) & 0x1F) | 0x80);
  no_reset.erase(5, 1);
  EXPECT_FALSE(xz_decode(xz_container(no_reset, first)).ok);
  // The same second part after a state reset with the same properties.
  E2e::Run_Result c = E2e::Run(
      tool("xz"), {.Args = {"--format=raw", "--lzma2=preset=6,lc=0,lp=0,pb=0", "-c", "first"},
                   .Work_Dir = w.dir.Path()});
  ASSERT_EQ(c.Status, 0);
  decoded same =
      xz_decode(xz_container(c.Stdout.substr(0, c.Stdout.size() - 1) + state_only, both));
  EXPECT_TRUE(same.ok);
  EXPECT_TRUE(same.data == both);
}

TEST(Xz, Refusals) {
  work_dir w;
  const Bytes& data = shared_corpus();
  w.write("data", data);
  w.write("empty", "");
  auto xz = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"-c", "-T1"});
    E2e::Run_Result r = E2e::Run(tool("xz"), {.Args = args, .Work_Dir = w.dir.Path()});
    EXPECT_EQ(r.Status, 0) << r.Stderr;
    return r.Stdout;
  };
  // An index without records is an empty result.
  decoded empty = xz_decode(xz({"empty"}));
  EXPECT_TRUE(empty.ok);
  EXPECT_TRUE(empty.data.empty());
  // A CRC-64 is not checked; a CRC-32 is.
  Bytes crc64 = xz({"-1", "--check=crc64", "data"});
  Bytes crc32 = xz({"-1", "--check=crc32", "data"});
  ASSERT_TRUE(xz_decode(crc64).ok);
  ASSERT_TRUE(xz_decode(crc32).ok);
  // The check sits just before the index, which the footer locates.
  auto corrupt_check = [](Bytes s, size_t check_size) {
    uint32_t backward = uint8_t(s[s.size() - 8]) | uint8_t(s[s.size() - 7]) << 8;
    size_t index = s.size() - 12 - (backward + 1) * 4;
    s[index - check_size] ^= 0x40;
    return s;
  };
  decoded unchecked = xz_decode(corrupt_check(crc64, 8));
  EXPECT_TRUE(unchecked.ok);
  EXPECT_TRUE(unchecked.data == data);
  const struct {
    const char* name;
    Bytes in;
  } cases[] = {
      {"two blocks", xz({"-1", "--block-size=200000", "data"})},
      {"SHA-256", xz({"-1", "--check=sha256", "data"})},
      {"CRC-32 mismatch", corrupt_check(crc32, 4)},
      {"one byte short", crc32.substr(0, crc32.size() - 1)},
      {"header flags",
       [&] {
         Bytes s = crc32;
         s[7] = 4;
         return s;
       }()},
      {"under 24 bytes", crc32.substr(0, 23)},
  };
  for (const auto& c : cases) {
    decoded r = xz_decode(c.in);
    EXPECT_FALSE(r.ok) << c.name;
    EXPECT_TRUE(r.data.empty()) << c.name;
  }
}

}  // namespace
