// trace_probe symbolize against the reference tools on fixtures built here
// with clang, and on this system's own code built with GCC: the frames of every line-table address
// equal those of the reference symbolizer (function, file and line; our column is always 0), the
// innermost line equals the line table's row, symbols equal the symbol table, and the separate
// debug files of this system's section names are found.  trace_probe walk names its own call chain.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/tools/trace_probe_test_support.h"

namespace {

const char* const C_Source = R"(#include <stdio.h>
static inline __attribute__((always_inline)) int leaf(int x) { return x * 3 + printf("%d", x); }
static inline __attribute__((always_inline)) int mid(int x) { return leaf(x + 1) * 2; }
__attribute__((noinline)) int outer(int x) { return mid(x) + 7; }
int counter;
int main(int argc, char** argv) {
  (void)argv;
  counter = outer(argc);
  return counter;
}
)";

const char* const Cxx_Source = R"(#include <cstdio>
namespace shapes {
struct box {
  int side;
  __attribute__((always_inline)) inline int area() const { return side * side + std::printf("a"); }
};
__attribute__((always_inline)) inline int twice(const box& b) { return b.area() * 2; }
__attribute__((noinline)) int measure(int side) { return twice(box{side}) + 1; }
}  // namespace shapes
int main(int argc, char**) { return shapes::measure(argc); }
)";

// The time a compiler, a reference tool or the probe over thousands of
// addresses is given before it counts as hung: generous, since a machine
// busy with other builds may run them many times slower than an idle one.
constexpr int Slow_Child_Seconds = 900;

// Runs a tool of the system in DIR: its standard output, the test failing
// when it fails.
std::string run_in(const std::string& dir, const std::string& program,
                   const std::vector<std::string>& args) {
  const E2e::Run_Result r =
      E2e::Run(program, {.Args = args, .Work_Dir = dir, .Timeout_Seconds = Slow_Child_Seconds});
  EXPECT_EQ(r.Status, 0) << program << " " << (args.empty() ? "" : args[0]) << ": " << r.Stderr;
  return r.Stdout;
}

// trace_probe symbolize ARGS in DIR, with ENV added to its environment.
E2e::Run_Result probe(const std::string& dir, std::vector<std::string> args,
                      const std::vector<std::string>& env = {}) {
  args.insert(args.begin(), "symbolize");
  return E2e::Run_Tool(
      "trace_probe",
      {.Args = args, .Env = env, .Work_Dir = dir, .Timeout_Seconds = Slow_Child_Seconds});
}

// The line table's rows: the line of the last row at each address, end
// rows left out.
std::map<uint64_t, int> line_rows(const std::string& dump) {
  std::map<uint64_t, int> rows;
  const std::regex row("^0x([0-9a-f]{16}) +([0-9]+) .*$");
  std::istringstream lines(dump);
  std::string line;
  while (std::getline(lines, line)) {
    std::smatch m;
    if (!std::regex_match(line, m, row) || line.find("end_sequence") != std::string::npos) continue;
    rows[std::stoull(m[1], nullptr, 16)] = std::stoi(m[2]);
  }
  return rows;
}

std::vector<std::string> hex_addresses(const std::map<uint64_t, int>& rows) {
  std::vector<std::string> out;
  for (const auto& [address, line] : rows) {
    std::ostringstream text;
    text << "0x" << std::hex << address;
    out.push_back(text.str());
  }
  return out;
}

// The output without the columns (the last ":N" of each location line).
std::string without_columns(const std::string& text) {
  return std::regex_replace(text, std::regex(":[0-9]+\n"), "\n");
}

// The innermost frames' lines of each address of the output.
std::vector<int> innermost_lines(const std::string& output) {
  std::vector<int> lines;
  std::istringstream in(output);
  std::string line;
  bool first = true;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty()) {
      first = true;
      number = 0;
      continue;
    }
    if (first && number == 2) {
      std::smatch m;
      if (std::regex_match(line, m, std::regex("^.*:([0-9]+):0$")))
        lines.push_back(std::stoi(m[1]));
      else
        lines.push_back(-1);
      first = false;
    }
  }
  return lines;
}

struct build_case {
  const char* name;
  bool cxx;
  std::vector<std::string> flags;
  bool separate_units = false;  // compiled apart, then linked (split units)
};

TEST(TraceProbeSymbolize, FramesEqualTheReferenceSymbolizer) {
  const build_case cases[] = {
      {"O0 dwarf4", false, {"-O0", "-gdwarf-4"}},
      {"O2 dwarf4", false, {"-O2", "-gdwarf-4"}},
      {"O2 dwarf5", false, {"-O2", "-gdwarf-5"}},
      {"O2 dwarf5 64-bit", false, {"-O2", "-gdwarf-5", "-gdwarf64"}},
      {"O2 dwarf4 64-bit", false, {"-O2", "-gdwarf-4", "-gdwarf64"}},
      {"O2 type units", false, {"-O2", "-gdwarf-4", "-fdebug-types-section"}},
      {"O2 dwarf5 type units", false, {"-O2", "-gdwarf-5", "-fdebug-types-section"}},
      {"O2 zlib", false, {"-O2", "-g", "-gz=zlib"}},
      {"O2 fixed address", false, {"-O2", "-g", "-no-pie", "-fno-pie"}},
      {"O2 PIE", false, {"-O2", "-g", "-pie", "-fPIE"}},
      {"O2 split units", false, {"-O2", "-g", "-gsplit-dwarf"}, true},
      {"C++ O0", true, {"-O0", "-gdwarf-4"}},
      {"C++ O2 dwarf5", true, {"-O2", "-gdwarf-5"}},
      {"C++ O2 dwarf4", true, {"-O2", "-gdwarf-4"}},
  };
  for (const build_case& c : cases) {
    SCOPED_TRACE(c.name);
    Test_Support::Temp_Dir dir("symbolize");
    const std::string source = c.cxx ? "fixture.cc" : "fixture.c";
    Test_Support::Write_File(dir / source, c.cxx ? Cxx_Source : C_Source);
    std::vector<std::string> args = c.flags;
    if (c.separate_units) {
      args.insert(args.end(), {"-c", source, "-o", "fixture.o"});
      run_in(dir.Path(), c.cxx ? "/usr/bin/clang++" : "/usr/bin/clang", args);
      run_in(dir.Path(), "/usr/bin/clang", {"fixture.o", "-o", "fixture"});
      // The split units' own files are not read: without them the
      // reference sees what we see.
      std::remove((dir / "fixture.dwo").c_str());
    } else {
      args.insert(args.end(), {source, "-o", "fixture"});
      run_in(dir.Path(), c.cxx ? "/usr/bin/clang++" : "/usr/bin/clang", args);
    }
    const std::map<uint64_t, int> rows =
        line_rows(run_in(dir.Path(), "/usr/bin/llvm-dwarfdump-14", {"--debug-line", "fixture"}));
    ASSERT_GT(rows.size(), 5u);
    std::vector<std::string> addresses = hex_addresses(rows);
    std::vector<std::string> reference_args = {"--obj=fixture", "--inlining", "--no-demangle"};
    reference_args.insert(reference_args.end(), addresses.begin(), addresses.end());
    const std::string expected = run_in(dir.Path(), "/usr/bin/llvm-symbolizer-14", reference_args);
    std::vector<std::string> probe_args = {"fixture"};
    probe_args.insert(probe_args.end(), addresses.begin(), addresses.end());
    const E2e::Run_Result ours = probe(dir.Path(), probe_args);
    EXPECT_EQ(ours.Status, 0);
    EXPECT_EQ(ours.Stderr, "");
    EXPECT_EQ(without_columns(ours.Stdout), without_columns(expected));
    // Each address's innermost line is its line-table row's.
    std::vector<int> want;
    for (const auto& [address, line] : rows) want.push_back(line);
    EXPECT_EQ(innermost_lines(ours.Stdout), want);
    // The inlined chain of the optimised builds shows three frames.
    if (c.flags[0] == std::string("-O2") && !c.separate_units) {
      const std::string chain = c.cxx ? "_ZNK6shapes3box4areaEv\n" : "leaf\n";
      EXPECT_NE(ours.Stdout.find(chain), std::string::npos) << ours.Stdout;
    }
  }
}

// The blocks of a symbolizer's output, one for each address: its lines
// without the empty one that ends it.
std::vector<std::vector<std::string>> address_blocks(const std::string& output) {
  std::vector<std::vector<std::string>> blocks(1);
  std::istringstream in(without_columns(output));
  for (std::string line; std::getline(in, line);) {
    if (line.empty())
      blocks.emplace_back();
    else
      blocks.back().push_back(line);
  }
  if (blocks.back().empty()) blocks.pop_back();
  return blocks;
}

// A build of some of this system's own code by GCC: the stack-trace
// library's units in one shared object.
struct gcc_build {
  const char* name;
  std::vector<std::string> flags;
};

void PrintTo(const gcc_build& build, std::ostream* out) { *out << build.name; }

class TraceProbeGccBuilds : public ::testing::TestWithParam<gcc_build> {};

TEST_P(TraceProbeGccBuilds, FramesEqualTheReferenceSymbolizer) {
  const gcc_build& build = GetParam();
  Test_Support::Temp_Dir dir("gcc-build");
  const std::string library = std::string(VORN_SOURCE_DIR) + "/compiler/diagnostics/stack-trace/";
  std::vector<std::string> args = build.flags;
  args.insert(args.end(),
              {"-std=c++20", "-fPIC", "-shared", "-I", VORN_SOURCE_DIR, "-o", "lib.so"});
  // Absolute source paths: the line tables then name no relative directory.
  for (const char* unit : {"dwarf.cc", "dwarf-lines.cc", "zstd_decode.cc", "inflate.cc",
                           "xz_decode.cc", "memory.cc", "decompress.cc"})
    args.push_back(library + unit);
  const E2e::Run_Result compiled =
      E2e::Run("/usr/bin/g++",
               {.Args = args, .Work_Dir = dir.Path(), .Timeout_Seconds = Slow_Child_Seconds});
  ASSERT_EQ(compiled.Status, 0) << compiled.Stderr;

  // The sample: every function's first address and the address just past
  // its end, and every seventh row of the line table (most of them in
  // inlined code at these levels).
  std::vector<std::string> addresses;
  const std::string symbols = run_in(dir.Path(), "/usr/bin/llvm-readelf-14", {"-sW", "lib.so"});
  const std::regex function("^ *[0-9]+: ([0-9a-f]+) +([0-9]+) FUNC .*$");
  std::istringstream lines(symbols);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (!std::regex_match(line, m, function) || std::stoull(m[2]) == 0) continue;
    const uint64_t start = std::stoull(m[1], nullptr, 16);
    for (uint64_t address : {start, start + uint64_t{std::stoull(m[2])}}) {
      std::ostringstream text;
      text << "0x" << std::hex << address;
      addresses.push_back(text.str());
    }
  }
  const std::vector<std::string> rows = hex_addresses(
      line_rows(run_in(dir.Path(), "/usr/bin/llvm-dwarfdump-14", {"--debug-line", "lib.so"})));
  for (size_t i = 6; i < rows.size(); i += 7) addresses.push_back(rows[i]);
  ASSERT_GT(addresses.size(), 1000u);

  // The reference's frames of each address moved by SHIFT bytes.
  auto reference = [&](const char* names, int shift) {
    std::vector<std::string> reference_args = {"--obj=lib.so", "--inlining", names};
    for (const std::string& address : addresses) {
      std::ostringstream text;
      text << "0x" << std::hex << std::stoull(address, nullptr, 16) + shift;
      reference_args.push_back(text.str());
    }
    return address_blocks(run_in(dir.Path(), "/usr/bin/llvm-symbolizer-14", reference_args));
  };
  const auto expected = reference("--no-demangle", 0);
  const auto short_names = reference("--functions=short", 0);
  const auto before = reference("--no-demangle", -1);
  const auto after = reference("--no-demangle", 1);
  std::vector<std::string> probe_args = {"lib.so"};
  probe_args.insert(probe_args.end(), addresses.begin(), addresses.end());
  const E2e::Run_Result ours = probe(dir.Path(), probe_args);
  EXPECT_EQ(ours.Status, 0);
  EXPECT_EQ(ours.Stderr, "");
  const auto got = address_blocks(ours.Stdout);
  ASSERT_EQ(got.size(), addresses.size());
  ASSERT_EQ(expected.size(), addresses.size());
  ASSERT_EQ(short_names.size(), addresses.size());
  ASSERT_EQ(before.size(), addresses.size());
  ASSERT_EQ(after.size(), addresses.size());
  size_t inlined = 0;
  size_t differing = 0;
  for (size_t i = 0; i < addresses.size(); ++i) {
    if (expected[i].size() > 2) ++inlined;
    if (got[i] == expected[i]) continue;
    // The reference names the outermost frame after the symbol table; we
    // name it as the debugging information does, by its short name where
    // GCC gives a function of internal linkage no linkage name.
    std::vector<std::string> adjusted = expected[i];
    if (adjusted.size() >= 2 && short_names[i].size() == adjusted.size())
      adjusted[adjusted.size() - 2] = short_names[i][adjusted.size() - 2];
    if (got[i] == adjusted) continue;
    // Two ranges of one function with a one-byte hole between them are one
    // range here: the byte between gets the frames of the bytes around it.
    if (before[i].size() > expected[i].size() && after[i].size() > expected[i].size() &&
        got[i].size() > expected[i].size())
      continue;
    if (++differing <= 5) {
      std::string want, have;
      for (const std::string& line : expected[i]) want += line + "\n";
      for (const std::string& line : got[i]) have += line + "\n";
      ADD_FAILURE() << addresses[i] << ":\nreference:\n" << want << "ours:\n" << have;
    }
  }
  EXPECT_EQ(differing, 0u) << "of " << addresses.size() << " addresses";
  EXPECT_GT(inlined, addresses.size() / 4);
}

INSTANTIATE_TEST_SUITE_P(
    OwnCode, TraceProbeGccBuilds,
    ::testing::Values(gcc_build{"O2_dwarf4", {"-O2", "-gdwarf-4"}},
                      gcc_build{"O2_dwarf5", {"-O2", "-gdwarf-5"}},
                      gcc_build{"O2_dwarf64", {"-O2", "-gdwarf-5", "-gdwarf64"}},
                      gcc_build{"O3_dwarf4", {"-O3", "-gdwarf-4"}},
                      gcc_build{"O3_dwarf5", {"-O3", "-gdwarf-5"}},
                      gcc_build{"O3_dwarf64", {"-O3", "-gdwarf-5", "-gdwarf64"}}),
    [](const ::testing::TestParamInfo<gcc_build>& info) { return std::string(info.param.name); });

TEST(TraceProbeSymbolize, SymbolsEqualTheSymbolTable) {
  Test_Support::Temp_Dir dir("symbols");
  Test_Support::Write_File(dir / "fixture.c", C_Source);
  run_in(dir.Path(), "/usr/bin/clang", {"-O2", "fixture.c", "-o", "fixture"});
  const std::string table = run_in(dir.Path(), "/usr/bin/llvm-readelf-14", {"-s", "fixture"});
  // The symbol table proper (after the dynamic one): functions and objects
  // with a size and a section.
  const std::string own = table.substr(table.find("Symbol table '.symtab'"));
  const std::regex entry(
      "^ *[0-9]+: ([0-9a-f]+) +([0-9]+) (FUNC|OBJECT) +[A-Z]+ +[A-Z]+ +"
      "([0-9]+) (\\S+)$");
  std::map<uint64_t, std::vector<std::string>> by_address;
  std::map<uint64_t, uint64_t> sizes;
  std::istringstream lines(own);
  std::string line;
  while (std::getline(lines, line)) {
    std::smatch m;
    if (!std::regex_match(line, m, entry) || std::stoull(m[2]) == 0) continue;
    const uint64_t address = std::stoull(m[1], nullptr, 16);
    by_address[address].push_back(m[5]);
    sizes[address] = std::stoull(m[2]);
  }
  ASSERT_GE(by_address.size(), 3u);
  std::vector<std::string> args = {"fixture"};
  std::string expected;
  for (const auto& [address, names] : by_address) {
    if (names.size() != 1) continue;
    std::ostringstream text;
    text << std::hex << address + sizes[address] - 1;
    args.push_back(text.str());
    expected += names[0] + "\n??:0:0\n\n";
  }
  const E2e::Run_Result r = probe(dir.Path(), args);
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Stdout, expected);
}

// The standard CRC-32 of TEXT.
uint32_t crc32(const std::string& text) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : text) {
    crc ^= byte;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::string debug_link(const std::string& name, uint32_t crc) {
  std::string section = name;
  section.push_back('\0');
  while (section.size() % 4 != 0) section.push_back('\0');
  for (int i = 0; i < 4; ++i) section.push_back(static_cast<char>((crc >> (8 * i)) & 0xFF));
  return section;
}

TEST(TraceProbeSymbolize, SeparateDebugFilesOfThisSystem) {
  Test_Support::Temp_Dir dir("debug-files");
  const std::string& d = dir.Path();
  Test_Support::Write_File(dir / "fixture.c", C_Source);
  run_in(d, "/usr/bin/clang", {"-O0", "-g", "fixture.c", "-o", "fixture"});
  const std::string symbols = run_in(d, "/usr/bin/llvm-readelf-14", {"-s", "fixture"});
  std::smatch m;
  ASSERT_TRUE(std::regex_search(symbols, m,
                                std::regex("([0-9a-f]+) +[0-9]+ FUNC +GLOBAL +"
                                           "DEFAULT +[0-9]+ outer\n")));
  std::ostringstream text;
  text << std::hex << std::stoull(m[1], nullptr, 16) + 4;
  const std::string address = text.str();
  const std::string with_lines = probe(d, {"fixture", address}).Stdout;
  ASSERT_NE(with_lines.find("outer\n" + d + "/fixture.c:4:0\n"), std::string::npos) << with_lines;
  const std::string symbol_only = "outer\n??:0:0\n\n";

  run_in(d, "/usr/bin/llvm-objcopy-14", {"--strip-debug", "fixture", "stripped"});
  const std::string full = Test_Support::Read_File(dir / "fixture");
  Test_Support::Make_Dirs(dir / "real");
  Test_Support::Write_File(dir / "real/full.debug", full);
  const struct {
    const char* name;
    uint32_t crc;
    const std::string& expected;
  } links[] = {
      {"matching CRC", crc32(full), with_lines},
      {"CRC 0, unchecked", 0, with_lines},
      {"other CRC", crc32(full) ^ 1, symbol_only},
  };
  for (const auto& link : links) {
    SCOPED_TRACE(link.name);
    Test_Support::Write_File(dir / "link.bin", debug_link("full.debug", link.crc));
    run_in(d, "/usr/bin/llvm-objcopy-14",
           {"--add-section", ".qob_debuglink=link.bin", "stripped", "real/linked"});
    EXPECT_EQ(probe(d, {"real/linked", address}).Stdout, link.expected);
    // Reached through a chain of symbolic links, the file next to the
    // final target is found.
    Test_Support::Make_Dirs(dir / "links");
    std::remove((dir / "links/first").c_str());
    std::remove((dir / "links/second").c_str());
    ASSERT_EQ(symlink("second", (dir / "links/first").c_str()), 0);
    ASSERT_EQ(symlink("../real/linked", (dir / "links/second").c_str()), 0);
    EXPECT_EQ(probe(d, {"links/first", address}).Stdout, link.expected);
  }
  // A cycle of links ends: the debug file is not found.
  ASSERT_EQ(symlink("loop-b", (dir / "links/loop-a").c_str()), 0);
  ASSERT_EQ(symlink("loop-a", (dir / "links/loop-b").c_str()), 0);
  EXPECT_EQ(probe(d, {"links/loop-a", address}).Status, 1);
  // A chain of 40 links, as many as the system follows, is followed to its
  // end.
  Test_Support::Write_File(dir / "link.bin", debug_link("full.debug", 0));
  std::remove((dir / "real/linked").c_str());
  run_in(d, "/usr/bin/llvm-objcopy-14",
         {"--add-section", ".qob_debuglink=link.bin", "stripped", "real/linked"});
  for (int i = 0; i < 40; ++i)
    ASSERT_EQ(symlink(i == 39 ? "../real/linked" : ("chain-" + std::to_string(i + 1)).c_str(),
                      (dir / ("links/chain-" + std::to_string(i))).c_str()),
              0);
  EXPECT_EQ(probe(d, {"links/chain-0", address}).Stdout, with_lines);

  // Mini debug information: a stripped object gets its function names from
  // the symbols of the compressed image.
  run_in(d, "/usr/bin/llvm-objcopy-14", {"--strip-all", "fixture", "bare"});
  EXPECT_EQ(probe(d, {"bare", address}).Stdout, "??\n??:0:0\n\n");
  run_in(d, "/usr/bin/llvm-objcopy-14", {"--strip-debug", "fixture", "mini"});
  run_in(d, "/usr/bin/xz", {"--check=crc32", "-k", "mini"});
  run_in(d, "/usr/bin/llvm-objcopy-14",
         {"--add-section", ".qob_debugdata=mini.xz", "bare", "with-mini"});
  EXPECT_EQ(probe(d, {"with-mini", address}).Stdout, symbol_only);
}

// A build-id note of this system: owner "QOB", type 3, descriptor ID.
std::string build_id_note(const std::string& id) {
  std::string note;
  for (uint32_t word : {4u, static_cast<uint32_t>(id.size()), 3u})
    for (int i = 0; i < 4; ++i) note.push_back(static_cast<char>((word >> (8 * i)) & 0xFF));
  note += std::string("QOB\0", 4) + id;
  return note;
}

// The address 4 bytes into the function outer of FILE, in hexadecimal.
std::string address_in_outer(const std::string& dir, const std::string& file) {
  const std::string symbols = run_in(dir, "/usr/bin/llvm-readelf-14", {"-s", file});
  std::smatch m;
  EXPECT_TRUE(std::regex_search(symbols, m,
                                std::regex("([0-9a-f]+) +[0-9]+ FUNC +GLOBAL +"
                                           "DEFAULT +[0-9]+ outer\n")));
  std::ostringstream text;
  text << std::hex << std::stoull(m[1], nullptr, 16) + 4;
  return text.str();
}

TEST(TraceProbeSymbolize, DebugFilesUnderTheDebugRoot) {
  Test_Support::Temp_Dir dir("debug-root");
  const std::string& d = dir.Path();
  Test_Support::Write_File(dir / "fixture.c", C_Source);
  run_in(d, "/usr/bin/clang", {"-O0", "-g", "fixture.c", "-o", "fixture"});
  const std::string address = address_in_outer(d, "fixture");
  const std::string with_lines = "outer\n" + d + "/fixture.c:4:0\n\n";
  const std::string symbol_only = "outer\n??:0:0\n\n";
  const std::string root = "--debug-root=" + d + "/root";

  // By build-id: the stripped object keeps its note, the file that keeps
  // only the debug sections lies under .build-id/ of the root, named by the
  // id's first byte and the rest in hexadecimal.
  Test_Support::Write_File(dir / "note.bin", build_id_note("\x12\x34\x56\x78\x9a\xbc\xde\xf0"));
  run_in(d, "/usr/bin/llvm-objcopy-14",
         {"--add-section", ".note.qob.build-id=note.bin", "fixture", "with-id"});
  run_in(d, "/usr/bin/llvm-objcopy-14", {"--strip-debug", "with-id", "stripped"});
  Test_Support::Make_Dirs(dir / "root/.build-id/12");
  run_in(d, "/usr/bin/llvm-objcopy-14",
         {"--only-keep-debug", "with-id", "root/.build-id/12/3456789abcdef0.debug"});
  EXPECT_EQ(probe(d, {root, "stripped", address}).Stdout, with_lines);
  EXPECT_EQ(probe(d, {root + "/", "stripped", address}).Stdout, with_lines);
  // The system's directory has no such file.
  EXPECT_EQ(probe(d, {"stripped", address}).Stdout, symbol_only);
  std::remove((dir / "root/.build-id/12/3456789abcdef0.debug").c_str());
  EXPECT_EQ(probe(d, {root, "stripped", address}).Stdout, symbol_only);

  // By debug link, last under the root followed by the object's own
  // directory.
  run_in(d, "/usr/bin/llvm-objcopy-14", {"--strip-debug", "fixture", "plain-stripped"});
  Test_Support::Write_File(dir / "link.bin", debug_link("kept.debug", 0));
  run_in(d, "/usr/bin/llvm-objcopy-14",
         {"--add-section", ".qob_debuglink=link.bin", "plain-stripped", "linked"});
  Test_Support::Make_Dirs(dir / ("root" + d));
  run_in(d, "/usr/bin/llvm-objcopy-14",
         {"--only-keep-debug", "fixture", "root" + d + "/kept.debug"});
  EXPECT_EQ(probe(d, {"linked", address}).Stdout, symbol_only);
  EXPECT_EQ(probe(d, {root, d + "/linked", address}).Stdout, with_lines);

  const E2e::Run_Result empty = probe(d, {"--debug-root=", "linked", address});
  EXPECT_EQ(empty.Status, 2);
}

// The sections of a 64-bit little-endian ELF image, by name: the offset of
// the header, and the offset and size of the contents.
struct elf_section {
  size_t header;
  uint64_t offset, size;
};

uint64_t little_endian(const std::string& image, size_t at, int bytes) {
  uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i)
    value = (value << 8) | static_cast<unsigned char>(image.at(at + static_cast<size_t>(i)));
  return value;
}

std::map<std::string, elf_section> elf_sections(const std::string& image) {
  const uint64_t table = little_endian(image, 0x28, 8);
  const uint64_t count = little_endian(image, 0x3c, 2);
  const uint64_t names_index = little_endian(image, 0x3e, 2);
  auto section = [&](uint64_t i) {
    const size_t header = static_cast<size_t>(table + 64 * i);
    return elf_section{header, little_endian(image, header + 0x18, 8),
                       little_endian(image, header + 0x20, 8)};
  };
  const elf_section names = section(names_index);
  std::map<std::string, elf_section> out;
  for (uint64_t i = 1; i < count; ++i) {
    const elf_section one = section(i);
    const size_t name = static_cast<size_t>(names.offset + little_endian(image, one.header, 4));
    out[image.c_str() + name] = one;
  }
  return out;
}

// Every .debug_ section of FILE in DIR compressed with Zstandard behind a
// compression header of type 2 and flagged compressed, written to OUTPUT.
void compress_with_zstd(const std::string& dir, const std::string& file,
                        const std::string& output) {
  const std::string plain = Test_Support::Read_File(dir + "/" + file);
  std::vector<std::string> update = {file, output};
  std::vector<std::string> names;
  for (const auto& [name, section] : elf_sections(plain)) {
    if (name.rfind(".debug_", 0) != 0) continue;
    const std::string piece = dir + "/" + name.substr(1);
    Test_Support::Write_File(piece, plain.substr(section.offset, section.size));
    run_in(dir, "/usr/bin/zstd", {"-q", "-f", "-19", piece, "-o", piece + ".zst"});
    std::string header;
    for (uint64_t word : {uint64_t{2} | (uint64_t{0} << 32), section.size, uint64_t{1}})
      for (int i = 0; i < 8; ++i) header.push_back(static_cast<char>((word >> (8 * i)) & 0xFF));
    Test_Support::Write_File(piece + ".chdr", header + Test_Support::Read_File(piece + ".zst"));
    update.insert(update.begin(), {"--update-section", name + "=" + piece + ".chdr"});
    names.push_back(name);
  }
  run_in(dir, "/usr/bin/llvm-objcopy-14", update);
  std::string image = Test_Support::Read_File(dir + "/" + output);
  const std::map<std::string, elf_section> sections = elf_sections(image);
  for (const std::string& name : names) {
    const size_t flags = sections.at(name).header + 8;
    image[flags + 1] = static_cast<char>(image[flags + 1] | 0x08);  // SHF_COMPRESSED, 0x800
  }
  Test_Support::Write_File(dir + "/" + output, image);
}

TEST(TraceProbeSymbolize, CompressedSectionsOfEveryKind) {
  Test_Support::Temp_Dir dir("compressed");
  const std::string& d = dir.Path();
  Test_Support::Write_File(dir / "fixture.c", C_Source);
  run_in(d, "/usr/bin/clang", {"-O2", "-g", "fixture.c", "-o", "fixture"});
  const std::map<uint64_t, int> rows =
      line_rows(run_in(d, "/usr/bin/llvm-dwarfdump-14", {"--debug-line", "fixture"}));
  ASSERT_GT(rows.size(), 5u);
  const std::vector<std::string> addresses = hex_addresses(rows);
  std::vector<std::string> reference_args = {"--obj=fixture", "--inlining", "--no-demangle"};
  reference_args.insert(reference_args.end(), addresses.begin(), addresses.end());
  const std::string expected =
      without_columns(run_in(d, "/usr/bin/llvm-symbolizer-14", reference_args));
  ASSERT_NE(expected.find("leaf\n"), std::string::npos);

  // Legacy .zdebug_ sections, compressed sections of zlib and of
  // Zstandard (which neither the compiler nor the object tool here make).
  run_in(d, "/usr/bin/llvm-objcopy-14",
         {"--compress-debug-sections=zlib-gnu", "fixture", "legacy"});
  run_in(d, "/usr/bin/llvm-objcopy-14", {"--compress-debug-sections=zlib", "fixture", "zlib"});
  compress_with_zstd(d, "fixture", "zstd");
  for (const char* file : {"legacy", "zlib", "zstd"}) {
    SCOPED_TRACE(file);
    const std::map<std::string, elf_section> sections =
        elf_sections(Test_Support::Read_File(dir / file));
    EXPECT_EQ(sections.count(".debug_info"), file == std::string("legacy") ? 0u : 1u);
    std::vector<std::string> args = {file};
    args.insert(args.end(), addresses.begin(), addresses.end());
    // The plain path maps each section in a window of its own, as very
    // large objects whose sections lie far apart have them.
    for (const char* plain : {"VORN_PLAIN_PATH=0", "VORN_PLAIN_PATH=1"}) {
      SCOPED_TRACE(plain);
      const E2e::Run_Result r = probe(d, args, {plain});
      EXPECT_EQ(r.Status, 0);
      EXPECT_EQ(r.Stderr, "");
      EXPECT_EQ(without_columns(r.Stdout), expected);
    }
  }
  EXPECT_EQ(elf_sections(Test_Support::Read_File(dir / "legacy")).count(".zdebug_info"), 1u);
}

// The assembly of a unit whose functions take their names from the
// alternate file's strings: the function abbreviation's name has the form
// DW_FORM_GNU_strp_alt (0x1f21) and each function names the offset of
// OFFSETS in turn.
std::string names_from_the_alternate_file(const std::string& assembly,
                                          const std::vector<int>& offsets) {
  std::vector<std::string> lines;
  std::istringstream in(assembly);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  bool in_function_abbreviation = false;
  bool want_name = false;
  size_t next_offset = 0;
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    if (line.find("# Abbreviation Code") != std::string::npos)
      in_function_abbreviation =
          i + 1 < lines.size() && lines[i + 1].find("DW_TAG_subprogram") != std::string::npos;
    if (in_function_abbreviation && line.find("DW_FORM_strp") != std::string::npos &&
        lines[i - 1].find("DW_AT_name") != std::string::npos) {
      line = "\t.byte\t0xa1, 0x3e";
      in_function_abbreviation = false;
    }
    if (line.find("Abbrev [") != std::string::npos &&
        line.find("DW_TAG_subprogram") != std::string::npos)
      want_name = true;
    if (want_name && line.find("# DW_AT_name") != std::string::npos) {
      line = "\t.long\t" + std::to_string(offsets.at(next_offset++));
      want_name = false;
    }
    out += line + "\n";
  }
  EXPECT_EQ(next_offset, offsets.size());
  return out;
}

TEST(TraceProbeSymbolize, AlternateFilesOfThisSystem) {
  Test_Support::Temp_Dir dir("alternate");
  const std::string& d = dir.Path();
  Test_Support::Write_File(dir / "fixture.c",
                           "__attribute__((noinline)) int outer(int x) { return x * 3 + 1; }\n"
                           "int main(int argc, char** argv) { (void)argv; return outer(argc); }\n");
  run_in(d, "/usr/bin/clang", {"-O0", "-gdwarf-4", "-S", "fixture.c", "-o", "fixture.s"});
  Test_Support::Write_File(
      dir / "shared.s",
      names_from_the_alternate_file(Test_Support::Read_File(dir / "fixture.s"), {0, 10}));
  run_in(d, "/usr/bin/clang", {"shared.s", "-o", "shared"});
  const std::string id = "\x01\x02\x03\x04";
  Test_Support::Write_File(dir / "altlink.bin", std::string("common.debug\0", 13) + id);
  run_in(d, "/usr/bin/llvm-objcopy-14",
         {"--add-section", ".qob_debugaltlink=altlink.bin", "shared", "linked"});
  const std::string address = address_in_outer(d, "linked");

  // The alternate file: the strings, and a build-id note that is the
  // link's or another.
  Test_Support::Write_File(dir / "other.c", "int unused;\n");
  run_in(d, "/usr/bin/clang", {"-c", "other.c", "-o", "other.o"});
  Test_Support::Write_File(dir / "strings.bin", std::string("alt_outer\0alt_main\0", 19));
  const struct {
    const char* name;
    std::string note_id;
    std::string expected;
  } cases[] = {
      {"matching build-id", id, "alt_outer\n" + d + "/fixture.c:1:0\n\n"},
      {"other build-id", "\x01\x02\x03\x05", "outer\n" + d + "/fixture.c:1:0\n\n"},
      {"absent", "", "outer\n" + d + "/fixture.c:1:0\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove((dir / "common.debug").c_str());
    if (!c.note_id.empty()) {
      Test_Support::Write_File(dir / "note.bin", build_id_note(c.note_id));
      run_in(d, "/usr/bin/llvm-objcopy-14",
             {"--add-section", ".debug_str=strings.bin", "--add-section",
              ".note.qob.build-id=note.bin", "other.o", "common.debug"});
    }
    const E2e::Run_Result r = probe(d, {"linked", address});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Stdout, c.expected);
  }
}

TEST(TraceProbeSymbolize, FilesThatAreNotRead) {
  Test_Support::Temp_Dir dir("not-read");
  Test_Support::Write_File(dir / "small.c", "int f(void) { return 1; }\n");
  run_in(dir.Path(), "/usr/bin/clang", {"-m32", "-c", "small.c", "-o", "small.o"});
  Test_Support::Write_File(dir / "text", "no object here\n");
  const struct {
    const char* file;
    const char* message;
  } cases[] = {
      {"small.o", "trace_probe: executable file is unexpected ELF class\n"},
      {"text", "trace_probe: executable file is not ELF\n"},
      {"absent", "trace_probe: absent: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    const E2e::Run_Result r = probe(dir.Path(), {c.file, "10", "20"});
    EXPECT_EQ(r.Status, 1) << c.file;
    EXPECT_EQ(r.Stdout, "??\n??:0:0\n\n??\n??:0:0\n\n") << c.file;
    EXPECT_EQ(r.Stderr, c.message) << c.file;
  }
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"symbolize", "text"}, {"symbolize", "text", "0xzz"}}) {
    const E2e::Run_Result r = E2e::Run_Tool("trace_probe", {.Args = args});
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Stderr,
              "trace_probe: usage: trace_probe symbolize [--debug-root=DIR] FILE ADDR...\n");
  }
}

// Writes VALUE as a little-endian number of BYTES bytes at AT of IMAGE.
void put_little_endian(std::string& image, size_t at, int bytes, uint64_t value) {
  for (int i = 0; i < bytes; ++i)
    image.at(at + static_cast<size_t>(i)) = static_cast<char>((value >> (8 * i)) & 0xFF);
}

TEST(TraceProbeSymbolize, ShortAndDamagedFilesAreNotValidObjects) {
  Test_Support::Temp_Dir dir("damaged");
  const std::string& d = dir.Path();
  Test_Support::Write_File(dir / "fixture.c", C_Source);
  run_in(d, "/usr/bin/clang", {"-O2", "-g", "-gz=zlib", "fixture.c", "-o", "fixture"});
  const std::string whole = Test_Support::Read_File(dir / "fixture");
  const std::map<std::string, elf_section> sections = elf_sections(whole);
  std::vector<std::pair<std::string, std::string>> files = {{"empty", ""},
                                                            {"header", whole.substr(0, 64)}};
  // Cut at every 61st byte, and just before the end.
  for (size_t size = 1; size < whole.size(); size += 61)
    files.emplace_back("cut-" + std::to_string(size), whole.substr(0, size));
  files.emplace_back("cut-last", whole.substr(0, whole.size() - 1));
  // Offsets past the end: the section header table's, a DWARF section's,
  // and one that ends past the end.
  std::string table_past = whole;
  put_little_endian(table_past, 0x28, 8, whole.size() + 4096);
  files.emplace_back("table-past-end", table_past);
  std::string section_past = whole;
  put_little_endian(section_past, sections.at(".debug_info").header + 0x18, 8,
                    whole.size() + (uint64_t{1} << 32));
  files.emplace_back("section-past-end", section_past);
  std::string section_over = whole;
  put_little_endian(section_over, sections.at(".debug_line").header + 0x20, 8, whole.size());
  files.emplace_back("section-over-end", section_over);
  for (const auto& [name, contents] : files) {
    SCOPED_TRACE(name);
    Test_Support::Write_File(dir / name, contents);
    const E2e::Run_Result r = probe(d, {name, "10"});
    EXPECT_EQ(r.Signal, 0);
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Stdout, "??\n??:0:0\n\n");
    EXPECT_EQ(r.Stderr, "trace_probe: executable file is not a valid object\n");
  }
  // The bytes of a file too short for a header that are not those of an
  // ELF file say so.
  Test_Support::Write_File(dir / "short-text", "ab");
  EXPECT_EQ(probe(d, {"short-text", "10"}).Stderr, "trace_probe: executable file is not ELF\n");
}

TEST(TraceProbeWalk, NamesItsOwnCallChain) {
  const E2e::Run_Result r = E2e::Run_Tool("trace_probe", {.Args = {"walk"}});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Stderr, "");
  // With debugging information each frame has its file and line; without,
  // the names come from the symbol table and the locations are unknown.
  const bool with_lines = trace_probe_tests::Has_Debug_Info(E2e::Stage_Program("trace_probe"));
  const std::string here =
      with_lines ? "[^\n]*tests/tools/trace_probe_symbolize\\.cc:[0-9]+:0\n\n" : "\\?\\?:0:0\n\n";
  const std::regex chain(
      "trace_probe_walk_inner\n" + here + "trace_probe_walk_middle\n" + here +
      "trace_probe_walk_outer\n" + here + "(main|_ZN11trace_probe12walk_commandEiPPc)\n" +
      (with_lines ? "[^\n]*tests/tools/trace_probe_[a-z]+\\.cc:[0-9]+:0\n\n" : "\\?\\?:0:0\n\n"));
  EXPECT_TRUE(std::regex_match(r.Stdout, chain)) << r.Stdout;
}

}  // namespace
