// trace_probe decompress: the bytes on standard output and status 0, or
// nothing and status 1 when the decoder refuses the stream.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/harness.h"

namespace {

// Two digits make one byte, so "78da" gives 0x78 and then 0xda. A lone last digit is dropped, and
// testing i + 1 rather than size() - 1 keeps an empty string from wrapping the unsigned size.
std::string from_hex(const std::string& hex) {
  std::string b;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    b += char(std::stoi(hex.substr(i, 2), nullptr, 16));
  return b;
}

const std::string text = "hello, hello, hello trace\n";
const std::string zlib_stream = from_hex("78dacb48cdc9c9d751c840a2144a8a129353b9007d4e090e");
const std::string zstd_frame =
    from_hex("28b52ffd241aa500007068656c6c6f2c202074726163650a0100e28a11dc8256ea");
const std::string zstd_unsized =
    from_hex("28b52ffd0400a500007068656c6c6f2c202074726163650a0100e28a11dc8256ea");
const std::string xz_stream = from_hex(
    "fd377a585a0000016922de360200210116000000742fe5a3e0001900145d00341949ee8def8c873201afe288"
    "535461538240000017f2496500012c1aff27d5e49042990d010000000001595a");

struct probe_case {
  const char* name;
  std::string input;
  std::vector<std::string> args;  // after "decompress"; "IN" names the input file
  std::string out;
  int status;
};

TEST(TraceProbeDecompress, DecodedBytesOrStatusOne) {
  const std::string size = std::to_string(text.size());
  // Compared whole, so it must carry what usage_error adds to the command's text: the
  // "trace_probe: " in front and the line end behind.
  const std::string usage =
      "trace_probe: usage: trace_probe decompress zlib|zstd|xz FILE [--size N]\n";
  // The text has 26 bytes. Asking zlib for 27 fails in the decode, which is handed the size;
  // asking zstd for 3 fails only afterwards, when the command compares the decoded size with the
  // one given.
  const probe_case cases[] = {
      {"zlib", zlib_stream, {"zlib", "IN", "--size", size}, text, 0},
      {"zlib one byte short",
       zlib_stream,
       {"zlib", "IN", "--size", std::to_string(text.size() + 1)},
       "",
       1},
      {"zstd", zstd_frame, {"zstd", "IN"}, text, 0},
      {"zstd with its own size", zstd_frame, {"zstd", "IN", "--size", size}, text, 0},
      {"zstd with another size", zstd_frame, {"zstd", "IN", "--size", "3"}, "", 1},
      {"zstd without a content size", zstd_unsized, {"zstd", "IN"}, "", 1},
      {"xz", xz_stream, {"xz", "IN"}, text, 0},
      {"xz cut short", xz_stream.substr(0, 60), {"xz", "IN"}, "", 1},
      {"zlib stream as xz", zlib_stream, {"xz", "IN"}, "", 1},
  };
  for (const probe_case& c : cases) {
    std::vector<std::string> args = {"decompress"};
    // The input is staged under the name "in", so the placeholder turns into that relative path.
    for (const std::string& a : c.args) args.push_back(a == "IN" ? "in" : a);
    // The plain path gives the same.
    for (const char* plain : {"VORN_PLAIN_PATH=0", "VORN_PLAIN_PATH=1"}) {
      E2e::Run_Result r =
          E2e::Run_Tool("trace_probe", {.Args = args, .Env = {plain}, .Files = {{"in", c.input}}});
      EXPECT_EQ(r.Status, c.status) << c.name << " " << plain;
      EXPECT_EQ(r.Stdout, c.out) << c.name << " " << plain;
      // Holds for refusals too: the command gives the decoders no error callback, so status 1
      // comes without a message.
      EXPECT_EQ(r.Stderr, "") << c.name << " " << plain;
    }
  }
  // Each of these is turned down before the file is opened. The "-1" needs the command's own check
  // for a sign, since strtoull accepts it and wraps it to a huge value.
  const std::vector<std::string> wrong[] = {
      {"decompress", "zlib", "in"},
      {"decompress", "gzip", "in"},
      {"decompress", "zstd", "in", "--size", "-1"},
      {"decompress", "zstd", "in", "--length", "5"},
      {"decompress"},
  };
  for (const auto& args : wrong) {
    E2e::Run_Result r = E2e::Run_Tool("trace_probe", {.Args = args, .Files = {{"in", zstd_frame}}});
    EXPECT_EQ(r.Status, 2) << args.size();
    EXPECT_EQ(r.Stdout, "");
    EXPECT_EQ(r.Stderr, usage);
  }
  // The words are valid here, so the run gets as far as reading. An unreadable file answers 2, as
  // wrong usage does, and only the message tells them apart; 1 is left to refused streams.
  E2e::Run_Result missing = E2e::Run_Tool("trace_probe", {.Args = {"decompress", "xz", "none"}});
  EXPECT_EQ(missing.Status, 2);
  EXPECT_EQ(missing.Stderr, "trace_probe: cannot read none\n");
}

}  // namespace
