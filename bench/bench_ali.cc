// Reading library files: 10,000 generated files of about 2 KB (ten D lines,
// several W lines) read and scanned, beside a plain read of the same files
// in the same run.  Goal: reading and scanning at most 1.5 times the plain
// read.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "core/core_units.h"
#include "core/namet.h"
#include "libinfo/ali.h"
#include "libinfo/ali_writer.h"
#include "libinfo/libinfo_units.h"
#include "source/source_units.h"

namespace {

// Generates library files on disk, then times three passes over them per round: reading alone,
// reading plus scanning, and scanning texts already held in memory. The best time of each pass
// over the rounds is kept, and the two scanning figures are printed as multiples of the plain
// read. The scan tables are reset before each scanning pass, outside the timed stretch. A file
// that cannot be written, or that the read-and-scan pass rejects, ends the run with status 1; a
// missed goal is only visible in the printed ratio.
constexpr int File_Count = 10'000;

// The content depends on n alone, so a given n yields the same file in each run. The lib_ numbers
// are taken modulo 500, so the files share 500 such names while each has its own pkg_ name.
Ali_Writer::Library_File Generate(int n) {
  using namespace Ali_Writer;
  Library_File f;
  std::string unit = "pkg_" + std::to_string(n);
  f.Arguments = {"-O2", "-g", "-mtune=generic", "-march=x86-64"};
  for (int a = 0; a < 12; ++a) {
    f.Arguments.push_back("-I/home/build/projects/vorn/src/component_" + std::to_string(a));
  }
  f.Configuration = {"LC", "QP", "TF", "ZX"};
  Unit_Line body;
  body.Unit_Name = unit + "%b";
  body.Source_File = unit + ".adb";
  body.Version = "1a2b3c4d";
  body.Attributes = {"EB", "PK"};
  Unit_Line spec;
  spec.Unit_Name = unit + "%s";
  spec.Source_File = unit + ".ads";
  spec.Attributes = {"PR"};
  for (int w = 0; w < 6; ++w) {
    With_Line with;
    std::string dep = "lib_" + std::to_string((n + w) % 500);
    with.Unit_Name = dep + "%s";
    with.Source_File = dep + ".ads";
    with.Library_File = dep + ".ali";
    // True for w = 0 and w = 3. As even w goes to the body and odd w to the spec, each unit gets
    // three withs, one of them with this flag.
    with.Elaborate_All = w % 3 == 0;
    (w % 2 ? spec : body).Withs.push_back(with);
  }
  body.Linker_Options = {"-lm"};
  // The braces copy both units, so withs and linker options must be filled in before this point.
  f.Units = {body, spec};
  for (int d = 0; d < 10; ++d) {
    // d = 0 names the body's source, d = 1 the spec's, and 2 to 9 name lib_ specs: for n = 495, d
    // = 5 gives lib_0.ads.
    std::string src =
        d < 2 ? unit + (d ? ".ads" : ".adb") : "lib_" + std::to_string((n + d) % 500) + ".ads";
    f.Dependencies.push_back(Source_Dependency{src, "20240102030405",
                                               0x12345678u + static_cast<uint32_t>(d), "", 0, ""});
  }
  f.Graph = {Graph_Line{}};
  // Built before the loop because each 'r' line takes its First from it, yet appended after them.
  Graph_Line c;
  c.Kind = 'c';
  c.Construct_Kind = 'b';
  c.Body_Placement = 'b';
  c.First = Ali_Writer::Signature{unit, "standard", 1, 9, "none"};
  for (int k = 0; k < 6; ++k) {
    Graph_Line r;
    r.Kind = 'r';
    r.Relation_Kind = 'c';
    r.First = c.First;
    r.Target = Ali_Writer::Signature{"proc_" + std::to_string(k), "lib_" + std::to_string(k),
                                     10 + k, 4, "none"};
    f.Graph.push_back(r);
  }
  f.Graph.push_back(c);
  return f;
}

using Bench_Support::Read_Whole;
using Bench_Support::Seconds_Since;

}  // namespace

int main(int argc, char** argv) {
  // "bench_ali ROUNDS": the best of ROUNDS rounds (3 by default).
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  Core_Units::Initialize();
  Source_Units::Initialize();
  Libinfo_Units::Initialize();

  std::string dir = Bench_Support::Make_Dir("bench-ali");
  std::vector<std::string> paths;
  size_t bytes = 0;
  for (int n = 0; n < File_Count; ++n) {
    std::string path = dir + "/pkg_" + std::to_string(n) + ".ali";
    std::string text = Ali_Writer::Render_Library_File(Generate(n));
    bytes += text.size();
    std::string error;
    if (!Ali_Writer::Write_File_Atomically(path, text, error)) {
      std::fprintf(stderr, "bench_ali: %s\n", error.c_str());
      return 1;
    }
    paths.push_back(path);
  }

  std::string text;
  std::vector<std::string> texts;
  // This untimed pass keeps the texts for the in-memory scan and touches each file once before the
  // first timed read.
  for (const std::string& p : paths) {
    Read_Whole(p, text);
    texts.push_back(text);
  }
  // Starting values in seconds, far above a real pass, so the first round replaces them.
  double best_plain = 1e9, best_scan = 1e9, best_memory = 1e9;
  size_t checked = 0;
  for (int round = 0; round < rounds; ++round) {
    auto start = std::chrono::steady_clock::now();
    for (const std::string& p : paths) {
      Read_Whole(p, text);
      checked += text.size();
    }
    best_plain = std::min(best_plain, Seconds_Since(start));

    ALI::Reset_ALI_Tables();
    start = std::chrono::steady_clock::now();
    for (const std::string& p : paths) {
      Read_Whole(p, text);
      // Drops the directory and its slash, leaving for example pkg_7.ali. The view points into p,
      // which stays unchanged during the scan.
      std::string_view name = std::string_view(p).substr(dir.size() + 1);
      // A result of 0 means the text was rejected; stopping here keeps a scan that gave up early
      // out of the figures.
      if (ALI::Scan_ALI(Namet::Find_Name_For_Text(name), text,
                        {.Quiet_Format_Errors = true, .Skip_Keys = "X"}) == 0) {
        std::fprintf(stderr, "bench_ali: %s rejected\n", p.c_str());
        return 1;
      }
    }
    best_scan = std::min(best_scan, Seconds_Since(start));

    ALI::Reset_ALI_Tables();
    start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < paths.size(); ++i) {
      std::string_view name = std::string_view(paths[i]).substr(dir.size() + 1);
      // The result can be ignored, as the pass above has just accepted the same files in this
      // round.
      ALI::Scan_ALI(Namet::Find_Name_For_Text(name), texts[i],
                    {.Quiet_Format_Errors = true, .Skip_Keys = "X"});
    }
    best_memory = std::min(best_memory, Seconds_Since(start));
  }
  // rmdir removes only an empty directory, so the files go first.
  for (const std::string& p : paths) ::unlink(p.c_str());
  ::rmdir(dir.c_str());

  // Seconds for the whole pass become microseconds per file: 0.2 s over 10,000 files is 20 us.
  double plain_us = best_plain / File_Count * 1e6;
  double scan_us = best_scan / File_Count * 1e6;
  std::printf("bench_ali: %d files, %.0f bytes on average\n", File_Count,
              static_cast<double>(bytes) / File_Count);
  std::printf("  plain read:       %8.2f us per file\n", plain_us);
  std::printf("  read and scan:    %8.2f us per file (%.2f x the plain read; goal <= 1.5)\n",
              scan_us, scan_us / plain_us);
  // This time contains no reading, so its ratio to the plain read can fall below 1.
  double memory_us = best_memory / File_Count * 1e6;
  std::printf("  scan alone:       %8.2f us per file (texts in memory; %.2f x the plain read)\n",
              memory_us, memory_us / plain_us);
  // Using the byte count here gives the plain reads a visible result; the status is 1 only if they
  // delivered no bytes at all.
  return checked == 0;
}
