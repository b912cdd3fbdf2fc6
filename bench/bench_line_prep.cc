// Line preparation of the C preprocessor: a generated C text of 16 MB is
// prepared line by line with the sixteen-byte scan for line specials and
// with the scalar scan (the plain path), and lexed to its end with each.
// Each figure is the median of rounds that time the two back to back, in
// turns, as the sixteen-byte scan's time over the scalar one's; goal: below
// 1 for preparation.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/cpp/buffers.h"
#include "compiler/cpp/lex.h"
#include "compiler/cpp/line-map_test_support.h"
#include "compiler/cpp/reader.h"

namespace {

std::string generate(size_t size) {
  static const char* const lines[] = {
      "/* Compute the next element of the sequence and store it.  */\n",
      "static int update_element (unsigned index, long *value)\n",
      "{\n",
      "  long result = 0xFFFF + table[index] * 2;  // scaled\n",
      "  if (result > 1000000 && *value != 0)\n",
      "    printf (\"value out of range: %ld\\n\", *value);\n",
      "  for (unsigned j = 0; j < sizeof table / sizeof table[0]; ++j)\n",
      "    total += table[j];\n",
      "#define SQUARE(x) ((x) * (x))\n",
      "  return SQUARE (result) % 7 ? 1 : 0;\n",
      "}\n",
      "\n",
  };
  std::string text;
  text.reserve(size + 200);
  size_t k = 0;
  while (text.size() < size) text += lines[k++ % (sizeof lines / sizeof lines[0])];
  return text;
}

bool quiet(preproc_reader*, int, int, line_map::multi_range_location*, const char*, va_list*) {
  return true;
}

// Seconds to prepare (or, with LEX, lex) the whole text with SCAN.
double run(const std::string& text, buffers::line_scanner scan, bool lex, size_t* count) {
  line_map::location_maps maps{};
  line_map::init_location_maps(&maps, 1);
  preproc_reader* r = reader::create_reader(reader::c17_extended, nullptr, &maps, nullptr);
  r->callbacks.on_diagnostic = quiet;
  reader::finish_reader_options(r);
  buffers::scan_line_specials = scan;
  const size_t room = (text.size() + 1 + 31) & ~size_t{15};
  auto* copy = static_cast<unsigned char*>(std::aligned_alloc(16, room));
  std::memset(copy + text.size(), 0, room - text.size());
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\n';
  line_map::add_ordinary_map(&maps, line_map::LC_ENTER, 0, "bench.c", 1);
  buffers::input_buffer* b = buffers::push_input_buffer(r, copy, text.size(), false);
  b->owned_storage = copy;
  *count = 0;
  const auto start = std::chrono::steady_clock::now();
  if (lex) {
    while (lex::lex_one_token(r)->kind != lex::CPP_EOF) ++*count;
  } else {
    while (buffers::fetch_next_line(r)) {
      ++*count;
      b->line_exhausted = 1;
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  reader::destroy_reader(r);
  line_map::release_test_maps(&maps);
  return seconds;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  const std::string text = generate(size_t{16} << 20);
  buffers::choose_line_scanner();
  const buffers::line_scanner vector = buffers::scan_line_specials;
  int status = 0;
  for (const bool lex : {false, true}) {
    std::vector<double> ratios;
    size_t fast_count = 0;
    size_t plain_count = 0;
    for (int round = 0; round < 9; ++round) {
      const bool vector_first = round % 2 == 0;
      double fast = 0;
      double plain = 0;
      if (vector_first) fast = run(text, vector, lex, &fast_count);
      plain = run(text, buffers::scan_line_specials_scalar, lex, &plain_count);
      if (!vector_first) fast = run(text, vector, lex, &fast_count);
      ratios.push_back(fast / plain);
    }
    if (fast_count != plain_count) {
      std::printf("the two scans disagree: %zu and %zu\n", fast_count, plain_count);
      return 1;
    }
    const double ratio = median(ratios);
    std::printf("%s 16 MB (%zu %s): 16-byte scan %.2f x the scalar scan's time%s\n",
                lex ? "lexing" : "line preparation", fast_count, lex ? "tokens" : "lines", ratio,
                !lex && ratio >= 1 ? "  (goal: below 1)" : "");
  }
  return status;
}
