// Fuzz target of directives-only scanning: the input's first two bytes
// choose the language and the options, the rest is the text, scanned to
// its end with every directive run.  Each stretch of text handed over must
// lie inside the buffer scanned (its sentinel included), and the scan must
// end with every buffer popped.  The text is scanned twice, with the
// number readings reused and read in full, and the two must hand over the
// same.  The text lies in a heap block that ends
// where the buffer contract ends, so that the address sanitizer catches a
// read past what the contract allows.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/cpp/buffers-state.h"
#include "compiler/cpp/charset-conversion.h"
#include "compiler/cpp/directives-only.h"
#include "compiler/cpp/fuzz/fuzz_reader.h"
#include "compiler/cpp/lexer-state.h"
#include "compiler/cpp/line-map_test_support.h"
#include "compiler/cpp/reader.h"
#include "compiler/cpp/spelling.h"

namespace {

struct check_state {
  size_t calls;
  size_t limit;
  std::vector<std::string> trace;
};

void check_part(preproc_reader* r, directives_only::directives_only_task task, void* data, ...) {
  auto& state = *static_cast<check_state*>(data);
  if (++state.calls > state.limit) __builtin_trap();
  va_list arguments;
  va_start(arguments, data);
  if (task == directives_only::pass_text) {
    va_arg(arguments, uint32_t);
    const auto* text = va_arg(arguments, const unsigned char*);
    const size_t length = va_arg(arguments, size_t);
    const buffers::input_buffer* top = r->lexer.buffers.top;
    if (top == nullptr || length == 0 || text < top->text_start ||
        text + length > top->text_end + 1)
      __builtin_trap();
    state.trace.push_back("T" + std::string(reinterpret_cast<const char*>(text), length));
  } else if (task == directives_only::new_location) {
    state.trace.push_back("L" + std::to_string(va_arg(arguments, line_map::location_t)));
  } else {
    const auto* token = va_arg(arguments, const preproc_token*);
    std::string line(1, static_cast<char>(token->kind));
    if (lex::token_kind_table[token->kind].category != lex::category_none)
      line += reinterpret_cast<const char*>(spelling::token_spelling_text(r, token));
    state.trace.push_back("C" + line);
  }
  va_end(arguments);
}

std::vector<std::string> scan_text(const uint8_t* data, size_t size, bool reuse) {
  directives_only::reuse_number_readings = reuse;
  const uint8_t language = data[0] % reader::language_kind_count;
  const uint8_t bits = data[1];
  data += 2;
  size -= 2;
  line_map::location_maps maps{};
  preproc_reader* r = fuzz_reader::create(language, maps);
  reader::reader_options& o = r->options;
  o.directives_only = true;
  o.trigraph_replacement = bits & 1;
  o.module_directives = bits & 2;
  if (bits & 4) o.raw_string_prefixes = !o.raw_string_prefixes;
  if (bits & 8) o.digit_separator_quotes = !o.digit_separator_quotes;
  o.digraph_spellings = bits & 16;
  o.dollars_in_identifiers = !(bits & 32);
  o.pedantic_warnings = bits & 64;
  reader::finish_reader_options(r);
  charset::open_reader_converters(r);

  // The sentinel is a carriage return when the text ends in one.
  fuzz_reader::push_text(r, maps, data, size, (bits & 128) ? '\r' : '\n');

  check_state state{0, 8 * size + 16, {}};
  directives_only::cpp_directive_only_process(r, &state, check_part);
  if (r->lexer.buffers.top != nullptr) __builtin_trap();
  reader::destroy_reader(r);
  line_map::release_test_maps(&maps);
  return state.trace;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::vector<std::string> reused = scan_text(data, size, true);
  const std::vector<std::string> full = scan_text(data, size, false);
  directives_only::reuse_number_readings = true;
  if (reused != full) __builtin_trap();
  return 0;
}
