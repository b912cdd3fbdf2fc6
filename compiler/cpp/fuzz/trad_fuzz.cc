// Fuzz target of the traditional-mode scanner: the input's first three
// bytes choose the language and the options, the rest is the text, read a
// logical line at a time to its end; then every macro's definition is
// spelled as -dM spells it.  The text lies in a heap block that ends where
// the buffer contract ends, so that the address sanitizer catches a read
// past it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "compiler/cpp/buffers.h"
#include "compiler/cpp/charset-conversion.h"
#include "compiler/cpp/directives.h"
#include "compiler/cpp/fuzz/fuzz_reader.h"
#include "compiler/cpp/line-map_test_support.h"
#include "compiler/cpp/macro.h"
#include "compiler/cpp/reader.h"
#include "compiler/cpp/traditional.h"

namespace {

int spell_macro(preproc_reader* reader, symtab::ident_header* entry, void* data) {
  auto* node = static_cast<symtab::ident_node*>(entry);
  if (node->kind == symtab::NODE_USER_MACRO) {
    const unsigned char* text = macro::macro_definition_text(reader, node);
    if (text != nullptr)
      *static_cast<size_t*>(data) += std::strlen(reinterpret_cast<const char*>(text));
  }
  return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const uint8_t language = data[0] % reader::language_kind_count;
  const uint8_t bits = data[1];
  const uint8_t more = data[2];
  data += 3;
  size -= 3;
  line_map::location_maps maps{};
  preproc_reader* r = fuzz_reader::create(language, maps);
  buffers::scan_line_specials = buffers::scan_line_specials_scalar;
  reader::reader_options& o = r->options;
  o.traditional_mode = true;
  o.drop_comments = !(bits & 1);
  o.drop_comments_in_macros = !(bits & 2);
  o.pedantic_warnings = bits & 4;
  o.warn_comment_nesting = bits & 8;
  o.dollars_in_identifiers = !(bits & 16);
  o.warn_unused_macros = bits & 32;
  if (!(bits & 64)) r->traditional.builtin_macro_text = nullptr;
  // Lines that expand without end stop early.
  traditional::expansion_limit = 1u << 12;
  traditional::expansion_byte_limit = size_t{1} << 20;
  reader::finish_reader_options(r);
  charset::open_reader_converters(r);
  reader::define_standard_macros(r, true);
  if (more & 1) directives::define_macro_from_text(r, "F(a,b)=a+b \"a\"");

  fuzz_reader::push_text(r, maps, data, size);

  size_t total = 0;
  // Every logical line consumes at least one line of the text.
  const size_t limit = 2 * size + 16;
  for (size_t i = 0; traditional::read_logical_line_traditional(r); ++i) {
    if (i > limit) __builtin_trap();
    size_t length = 0;
    traditional::traditional_output(r, &length);
    total += length;
  }
  identifiers::for_each_identifier(r->tables, spell_macro, &total);
  reader::finish_reader(r, nullptr, nullptr);
  reader::destroy_reader(r);
  line_map::release_test_maps(&maps);
  return total == static_cast<size_t>(-1) ? 1 : 0;
}
