// Fuzz target of the preprocessor's lexer: the input's first three bytes
// choose the language and the options, the rest is the text, lexed through
// the token stream to its end with every token spelled.  The text is lexed
// twice, with the sixteen-byte line scan and with the scalar one, and the
// two must give the same tokens.  A third reading takes the macro-expanded
// tokens, up to a bound (expansions can grow without limit), with the
// built-in macros at a fixed build time.  The text lies in a heap block that
// ends where the buffer contract ends (its sentinel and the readable bytes up to the next 16-byte
// boundary), so that the address sanitizer catches a read past what the contract allows.
// An include reaches one small guarded header and no other file.
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/cpp/buffers.h"
#include "compiler/cpp/charset-conversion.h"
#include "compiler/cpp/fuzz/fuzz_reader.h"
#include "compiler/cpp/lexer-state.h"
#include "compiler/cpp/line-map_test_support.h"
#include "compiler/cpp/macro-expand.h"
#include "compiler/cpp/reader.h"
#include "compiler/cpp/spelling.h"
#include "compiler/cpp/token-stream.h"
#include "core/fake_file_system.h"
#include "core/util.h"

namespace {

// An include reaches one small guarded header, whatever directory it is
// searched in, and no other file: the fuzzed text stays the input.
class One_Header : public File_Services::Fake_File_System {
 public:
  int Open_For_Reading(const std::string& path, File_Services::Read_Kind) override {
    static const char text[] = "#ifndef G\n#define G\nint g;\n#endif\n";
    if (path.size() < 3 || path.compare(path.size() - 3, 3, "h.h") != 0) {
      errno = ENOENT;
      return -1;
    }
    const int fd = memfd_create("h.h", MFD_CLOEXEC);
    if (fd < 0) return -1;
    if (write(fd, text, sizeof text - 1) != static_cast<ssize_t>(sizeof text - 1) ||
        lseek(fd, 0, SEEK_SET) != 0) {
      close(fd);
      errno = EIO;
      return -1;
    }
    return fd;
  }
};

time_t fixed_epoch(preproc_reader*) { return 1700000000; }

std::vector<std::string> lex_text(const uint8_t* data, size_t size, buffers::line_scanner scan,
                                  bool expanded) {
  const uint8_t language = data[0] % reader::language_kind_count;
  const uint8_t bits = data[1];
  const uint8_t levels = data[2];
  data += 3;
  size -= 3;
  line_map::location_maps maps{};
  preproc_reader* r = fuzz_reader::create(language, maps);
  buffers::scan_line_specials = scan;
  r->callbacks.query_build_epoch = fixed_epoch;
  reader::reader_options& o = r->options;
  o.trigraph_replacement = bits & 1;
  o.drop_comments = !(bits & 2);
  o.pedantic_warnings = bits & 4;
  o.warn_comment_nesting = bits & 8;
  o.module_directives = bits & 16;
  o.dollars_in_identifiers = !(bits & 32);
  o.warn_trigraph_use = (bits & 64) ? 1 : 2;
  o.bidi_warning_level = static_cast<uint8_t>((levels & 7) == 3 ? 5 : levels & 7);
  o.invalid_utf8_warning = (levels >> 3) % 3;
  o.fallthrough_comment_level = (levels >> 5) % 6;
  reader::finish_reader_options(r);
  charset::open_reader_converters(r);
  // The expanded reading runs the built-in macros, the _Pragma operator
  // among them.
  if (expanded) reader::install_special_builtins(r);
  r->main_file_name = Util::checked_strdup("fuzz.c");
  r->lexer.save_comments = !o.drop_comments;

  fuzz_reader::push_text(r, maps, data, size);
  r->lexer.angled_headers = bits & 128;

  std::vector<std::string> tokens;
  // Every token consumes at least one byte, apart from the end and the
  // ends of lines in control lines.
  const size_t limit = 4 * size + 16;
  for (size_t i = 0;; ++i) {
    if (expanded && i > 200000) break;
    if (!expanded && i > limit) __builtin_trap();
    const preproc_token* t =
        expanded ? macro_expand::expanded_token(r) : token_stream::_cpp_lex_token(r);
    std::string line(1, static_cast<char>(t->kind));
    const lex::token_category category = lex::token_kind_table[t->kind].category;
    if (category != lex::category_none)
      line += reinterpret_cast<const char*>(spelling::token_spelling_text(r, t));
    tokens.push_back(line);
    if (t->kind == lex::CPP_EOF) break;
  }
  reader::destroy_reader(r);
  line_map::release_test_maps(&maps);
  return tokens;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  static One_Header files;
  File_Services::Set_File_System(&files);
  const std::vector<std::string> vector_tokens =
      lex_text(data, size, buffers::scan_line_specials_vector, false);
  const std::vector<std::string> scalar_tokens =
      lex_text(data, size, buffers::scan_line_specials_scalar, false);
  if (vector_tokens != scalar_tokens) __builtin_trap();
  lex_text(data, size, buffers::scan_line_specials_scalar, true);
  return 0;
}
