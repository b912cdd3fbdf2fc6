/*
 * Gathers the targets, prerequisites, outputs and modules of a compilation in a deps_record, which
 * owns heap copies of the names, and prints them as make rules or JSON. File names are shortened
 * by strip_search_prefix as they are added, so prefixes must be in the record before the names
 * they apply to. Names are stored raw and escaped only on output; write_wrapped_name passes the
 * column from call to call so that lines wrap at the limit. The functions that write files render
 * into memory first, so a failed rendering does not touch the disk.
 */
#include "compiler/cpp/mkdeps.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "compiler/cpp/charset.h"
#include "compiler/cpp/internal-error.h"
#include "core/atomic_file.h"
#include "core/file_services.h"
#include "core/util.h"
#include "core/util_text.h"

namespace mkdeps {

namespace {

constexpr size_t first_list_size = 16;

void append_copy(name_list& list, const char* name) {
  if (list.count == list.capacity) {
    list.capacity = list.capacity ? list.capacity * 2 : first_list_size;
    list.names =
        static_cast<char**>(Util::checked_realloc(list.names, list.capacity * sizeof(char*)));
  }
  list.names[list.count++] = Util::checked_strdup(name);
}

void free_list(name_list& list) {
  for (size_t i = 0; i < list.count; ++i) free(list.names[i]);
  free(list.names);
  list = name_list{};
}

void escape_into(std::string& out, const char* text, size_t& backslashes) {
  for (; *text; ++text) {
    const char c = *text;
    switch (c) {
      case ' ':
      case '\t':
        // The run of n is already written, so n + 1 more make 2n + 1: make reads the doubled ones
        // as plain backslashes and the last as escaping the space. Two before a space become five.
        out.append(backslashes + 1, '\\');
        out.push_back(c);
        backslashes = 0;
        break;
      case '#':
        out.push_back('\\');
        out.push_back('#');
        backslashes = 0;
        break;
      case '$':
        out.append("$$");
        backslashes = 0;
        break;
      case '\\':
        // Written once for now, since only a space or tab right after the run calls for doubling.
        out.push_back('\\');
        ++backslashes;
        break;
      default:
        out.push_back(c);
        backslashes = 0;
        break;
    }
  }
}

// Writes the targets (the unquoted ones as they are) from column 0, and the
// module file after them when given; the column reached.
unsigned write_targets(const deps_record* record, FILE* stream, unsigned limit,
                       const char* module_output) {
  unsigned column = 0;
  for (size_t i = 0; i < record->target_names.count; ++i)
    column = write_wrapped_name(record->target_names.names[i], stream, column, limit,
                                i >= record->unquoted_targets, nullptr);
  if (module_output)
    column = write_wrapped_name(module_output, stream, column, limit, true, nullptr);
  return column;
}

// A rule of the targets (and the module file) on NAMES, escaped with
// SUFFIX, ended by a newline.
void write_rule(const deps_record* record, FILE* stream, unsigned limit, const char* module_output,
                const name_list& names, const char* suffix) {
  unsigned column = write_targets(record, stream, limit, module_output);
  fputc(':', stream);
  ++column;
  for (size_t i = 0; i < names.count; ++i)
    column = write_wrapped_name(names.names[i], stream, column, limit, true, suffix);
  fputc('\n', stream);
}

}  // namespace

void initialize() {}

deps_record* deps_create() { return new deps_record(); }

void deps_destroy(deps_record* record) {
  if (!record) return;
  free_list(record->target_names);
  free_list(record->prerequisites);
  free(record->primary_output_name);
  free_list(record->other_outputs);
  for (size_t i = 0; i < record->search_prefix_count; ++i) free(record->search_prefixes[i].text);
  free(record->search_prefixes);
  free_list(record->required_modules);
  free(record->provided_module);
  free(record->module_output);
  delete record;
}

// Returns a pointer into NAME rather than a copy, so the result lives no longer than NAME; the
// callers here copy it before they return. At most one prefix is removed.
const char* strip_search_prefix(const deps_record* record, const char* name) {
  for (size_t i = record->search_prefix_count; i-- > 0;) {
    const search_prefix& prefix = record->search_prefixes[i];
    // The slash test keeps "src" from matching "srcx/a.h". "src/../a.h" is left whole, because the
    // remaining "../a.h" would point to another directory.
    if (Util::compare_file_names_upto(prefix.text, name, prefix.length) == 0 &&
        name[prefix.length] == '/' && strncmp(name + prefix.length + 1, "../", 3) != 0) {
      name += prefix.length + 1;
      break;
    }
  }
  while (name[0] == '.' && name[1] == '/') {
    name += 2;
    while (*name == '/') ++name;
  }
  return name;
}

// Keeps unquoted targets in front by a swap instead of a shift: adding an unquoted u to the quoted
// q1, q2 gives u, q2, q1. Quoted targets can therefore change order. With no quoted target the new
// name swaps with itself.
void add_target_name(deps_record* record, const char* name, bool quote) {
  name_list& targets = record->target_names;
  append_copy(targets, strip_search_prefix(record, name));
  if (quote) return;
  // The new name takes the first quoted target's place, which moves to the
  // end.
  const size_t at = record->unquoted_targets;
  char* const added = targets.names[targets.count - 1];
  targets.names[targets.count - 1] = targets.names[at];
  targets.names[at] = added;
  ++record->unquoted_targets;
}

void add_object_target(deps_record* record, const char* source_name) {
  if (record->target_names.count != 0) return;
  if (source_name[0] == '\0') {
    add_target_name(record, "-", true);
    return;
  }
  const char* base = Util::base_name_of(source_name);
  // The search covers the base name only, so "a.b/c" gives "c.o", and the last dot counts:
  // "x.tar.c" gives "x.tar.o".
  const char* dot = strrchr(base, '.');
  const size_t stem = dot ? static_cast<size_t>(dot - base) : strlen(base);
  std::string object(base, stem);
  object += ".o";
  // unquoted_targets is still 0 here, so the name counts as quoted and is escaped when written.
  append_copy(record->target_names, strip_search_prefix(record, object.c_str()));
}

void add_output_name(deps_record* record, const char* name, bool is_primary) {
  name = strip_search_prefix(record, name);
  if (!is_primary) {
    append_copy(record->other_outputs, name);
    return;
  }
  if (record->primary_output_name) {
    // The old primary name moves to the other outputs by pointer. append_copy serves to grow the
    // list and open a slot; the placeholder string it stored is freed before the slot is reused.
    name_list& others = record->other_outputs;
    append_copy(others, "");
    free(others.names[others.count - 1]);
    others.names[others.count - 1] = record->primary_output_name;
  }
  record->primary_output_name = Util::checked_strdup(name);
}

void deps_add_dep(deps_record* record, const char* name) {
  CPP_CHECK(name[0] != '\0', "deps_add_dep");
  append_copy(record->prerequisites, strip_search_prefix(record, name));
}

// The end is tested after a piece is stored, so an empty TEXT still adds one empty prefix. "a::b"
// adds "a", "" and "b"; the empty one takes the leading slash off an absolute name.
void add_search_prefixes(deps_record* record, const char* text) {
  for (;;) {
    const char* end = strchr(text, ':');
    const size_t length = end ? static_cast<size_t>(end - text) : strlen(text);
    if (record->search_prefix_count == record->search_prefix_capacity) {
      record->search_prefix_capacity =
          record->search_prefix_capacity ? record->search_prefix_capacity * 2 : first_list_size;
      record->search_prefixes = static_cast<search_prefix*>(Util::checked_realloc(
          record->search_prefixes, record->search_prefix_capacity * sizeof(search_prefix)));
    }
    record->search_prefixes[record->search_prefix_count++] = {Util::checked_strndup(text, length),
                                                              length};
    if (!end) break;
    text = end + 1;
  }
}

// Works once per record, as the check fails when a module is already set. With no file name
// module_output stays null: write_make_rules then leaves out the rules for the module file, while
// the JSON still lists the module.
void deps_add_module_target(deps_record* record, const char* module_name,
                            const char* module_file_name, bool is_header_unit, bool is_exported) {
  CPP_CHECK(record->provided_module == nullptr, "deps_add_module_target");
  record->provided_module = Util::checked_strdup(module_name);
  record->module_output = module_file_name ? Util::checked_strdup(module_file_name) : nullptr;
  record->header_unit_flag = is_header_unit;
  record->interface_flag = is_exported;
}

void add_required_module(deps_record* record, const char* module_name) {
  append_copy(record->required_modules, module_name);
}

std::string escape_for_make(const char* name, const char* suffix) {
  std::string out;
  size_t backslashes = 0;
  escape_into(out, name, backslashes);
  if (suffix) escape_into(out, suffix, backslashes);
  return out;
}

unsigned write_wrapped_name(const char* name, FILE* stream, unsigned column, unsigned limit,
                            bool quote, const char* suffix) {
  const std::string escaped = quote ? escape_for_make(name, suffix) : std::string();
  const char* text = quote ? escaped.c_str() : name;
  const unsigned length = static_cast<unsigned>(strlen(text));
  // Nothing precedes a name at column 0, so it gets no separator and no break, however long it is.
  if (column == 0) {
    fputs(text, stream);
    return length;
  }
  // The sum leaves out the space before the name. At column 8 with limit 72, 64 characters stay on
  // the line and 65 move to the next one, which begins with a space.
  if (limit != 0 && column + length > limit) {
    fputs(" \\\n", stream);
    column = 1;
  } else {
    ++column;
  }
  fputc(' ', stream);
  fputs(text, stream);
  return column + length;
}

void write_make_rules(const deps_record* record, const reader::dependency_options& options,
                      FILE* stream, unsigned limit) {
  if (limit >= 1 && limit <= 33) limit = 34;
  const bool module_rules = options.json_layout == 0 && options.module_make_rules;
  const char* module_output = module_rules ? record->module_output : nullptr;
  const name_list& prerequisites = record->prerequisites;

  if (prerequisites.count != 0) {
    write_rule(record, stream, limit, module_output, prerequisites, nullptr);
    // Starts at 1 because entry 0 is the main source file. An empty rule for a header keeps make
    // from stopping when that header has been deleted.
    if (options.phony_rules)
      for (size_t i = 1; i < prerequisites.count; ++i)
        fprintf(stream, "%s:\n", escape_for_make(prerequisites.names[i], nullptr).c_str());
  } else if (options.json_layout != 0) {
    return;
  }

  // Also reached without prerequisites when JSON is off, so the module rules do not depend on
  // having any.
  if (!module_rules) return;

  const name_list& required = record->required_modules;
  if (required.count != 0) write_rule(record, stream, limit, module_output, required, ".c++m");

  // Needs both the name and the file: "M.c++m" is made to depend on "M.bmi", and .PHONY tells make
  // that the name is not a real file.
  if (record->provided_module && record->module_output) {
    unsigned column = write_wrapped_name(record->provided_module, stream, 0, limit, true, ".c++m");
    fputc(':', stream);
    ++column;
    write_wrapped_name(record->module_output, stream, column, limit, true, nullptr);
    fputc('\n', stream);

    fputs(".PHONY:", stream);
    write_wrapped_name(record->provided_module, stream, 7, limit, true, ".c++m");
    fputc('\n', stream);

    // A prerequisite after "|" is order-only: the object is built first, but a newer object does
    // not make the module file out of date. Entry 0 is a quoted target only when there are no
    // unquoted ones.
    if (!record->header_unit_flag) {
      column = write_wrapped_name(record->module_output, stream, 0, limit, true, nullptr);
      fputs(":|", stream);
      column += 2;
      if (record->target_names.count != 0)
        write_wrapped_name(record->target_names.names[0], stream, column, limit,
                           record->unquoted_targets == 0, nullptr);
      fputc('\n', stream);
    }
  }

  if (required.count != 0) {
    fputs("CXX_IMPORTS +=", stream);
    // The length of the text just written, so that wrapping takes it into account.
    unsigned column = 14;
    for (size_t i = 0; i < required.count; ++i)
      column = write_wrapped_name(required.names[i], stream, column, limit, true, ".c++m");
    fputc('\n', stream);
  }
}

void emit_json_text(const char* text, FILE* stream) {
  const size_t length = strlen(text);
  if (!charset::utf8_buffer_is_valid(reinterpret_cast<const unsigned char*>(text), length)) {
    // Nothing a reader could decode back to the name: keep the document
    // well formed.
    fputs("null", stream);
    return;
  }
  fputc('"', stream);
  for (size_t i = 0; i < length; ++i) {
    // Unsigned, so that UTF-8 bytes from 0x80 up are not negative and taken for control
    // characters; they are written unchanged.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 32 || c == 127) {
      fprintf(stream, "\\u%04x", c);
    } else {
      if (c == '"' || c == '\\') fputc('\\', stream);
      fputc(c, stream);
    }
  }
  fputc('"', stream);
}

// The optional sections end with a comma, so "requires" has to come last and be written even when
// empty, or the object would end in a comma.
void write_module_json(const deps_record* record, FILE* stream) {
  fputs("{\n\"rules\": [\n{\n", stream);
  if (record->primary_output_name) {
    fputs("\"primary-output\": ", stream);
    emit_json_text(record->primary_output_name, stream);
    fputs(",\n", stream);
  }
  const name_list& others = record->other_outputs;
  if (others.count != 0) {
    fputs("\"outputs\": [\n", stream);
    for (size_t i = 0; i < others.count; ++i) {
      emit_json_text(others.names[i], stream);
      if (i + 1 < others.count) fputc(',', stream);
      fputc('\n', stream);
    }
    fputs("],\n", stream);
  }
  if (record->provided_module) {
    fputs("\"provides\": [\n{\n\"logical-name\": ", stream);
    emit_json_text(record->provided_module, stream);
    fprintf(stream, ",\n\"is-interface\": %s\n}\n],\n", record->interface_flag ? "true" : "false");
  }
  fputs("\"requires\": [\n", stream);
  const name_list& required = record->required_modules;
  for (size_t i = 0; i < required.count; ++i) {
    if (i != 0) fputs(",\n", stream);
    fputs("{\n\"logical-name\": ", stream);
    emit_json_text(required.names[i], stream);
    fputs("\n}\n", stream);
  }
  fputs("]\n}\n],\n\"version\": 0,\n\"revision\": 0\n}\n", stream);
}

// The layout is a 64-bit count, then for each name a 64-bit length and the bytes without a
// terminator, so "a b.h" takes 13 bytes. The integers are in the host's byte order.
int save_prerequisites(const deps_record* record, FILE* stream) {
  const uint64_t count = record->prerequisites.count;
  if (fwrite(&count, sizeof count, 1, stream) != 1) return -1;
  for (size_t i = 0; i < record->prerequisites.count; ++i) {
    const char* name = record->prerequisites.names[i];
    const uint64_t length = strlen(name);
    if (fwrite(&length, sizeof length, 1, stream) != 1) return -1;
    // fwrite returns 0 for a zero size, which would look like a failure here.
    if (length != 0 && fwrite(name, length, 1, stream) != 1) return -1;
  }
  return 0;
}

// Names added before a read fails stay in the record; nothing is rolled back.
int restore_prerequisites(deps_record* record, FILE* stream, const char* own_name) {
  uint64_t count;
  if (fread(&count, sizeof count, 1, stream) != 1) return -1;
  std::string name;
  for (uint64_t i = 0; i < count; ++i) {
    uint64_t length;
    if (fread(&length, sizeof length, 1, stream) != 1) return -1;
    // Read a piece at a time, so that a length the stream does not hold
    // ends at its end rather than in one huge allocation.
    name.clear();
    while (name.size() < length) {
      char piece[4096];
      // A name of 10000 bytes arrives as 4096, 4096 and 1808. Each piece is requested as a single
      // item, so a partly read one counts as a failure.
      const uint64_t want = std::min<uint64_t>(sizeof piece, length - name.size());
      if (fread(piece, want, 1, stream) != 1) return -1;
      name.append(piece, want);
    }
    // A name saved empty (one that was all "./") stands for nothing.
    if (!own_name || name.empty() || memchr(name.data(), '\0', name.size())) continue;
    // Names holding a zero byte were skipped above because they would be cut short as C strings.
    // deps_add_dep strips the name again, with the prefixes of this record.
    if (Util::compare_file_names(name.c_str(), own_name) != 0) deps_add_dep(record, name.c_str());
  }
  return 0;
}

namespace {

// Renders what WRITE puts on a stream into TEXT.
template <typename Writer>
bool render(std::string& text, Writer write) {
  char* data = nullptr;
  size_t size = 0;
  FILE* stream = open_memstream(&data, &size);
  if (!stream) return false;
  write(stream);
  // open_memstream settles DATA and SIZE only at a flush or close, so the text is taken after
  // fclose. The buffer is the caller's to free, on failure too.
  const bool ok = fclose(stream) == 0;
  if (ok) text.assign(data, size);
  free(data);
  return ok;
}

bool replace_file(const std::string& path, const std::string& text) {
  const Atomic_File::Write_Outcome outcome = Atomic_File::Write_Whole_File(path, text);
  if (!outcome.Ok()) errno = outcome.Error;
  return outcome.Ok();
}

}  // namespace

bool write_make_rules_file(const deps_record* record, const reader::dependency_options& options,
                           const std::string& path, unsigned limit) {
  std::string text;
  return render(text, [&](FILE* stream) { write_make_rules(record, options, stream, limit); }) &&
         replace_file(path, text);
}

bool write_module_json_file(const deps_record* record, const std::string& path) {
  std::string text;
  return render(text, [&](FILE* stream) { write_module_json(record, stream); }) &&
         replace_file(path, text);
}

bool save_prerequisites_file(const deps_record* record, const std::string& path) {
  std::string text;
  int status = 0;
  // The && fixes the order: STATUS is set during rendering and read after it, so a list that
  // failed part way does not replace the file.
  return render(text, [&](FILE* stream) { status = save_prerequisites(record, stream); }) &&
         status == 0 && replace_file(path, text);
}

bool restore_prerequisites_file(deps_record* record, const std::string& path,
                                const char* own_name) {
  std::string text;
  if (!File_Services::Read_Whole_File(path, text)) return false;
  // An empty file cannot hold even the count, and fmemopen may refuse a size of zero.
  if (text.empty()) {
    errno = EINVAL;
    return false;
  }
  FILE* stream = fmemopen(text.data(), text.size(), "rb");
  if (!stream) return false;
  const int status = restore_prerequisites(record, stream, own_name);
  fclose(stream);
  // Set after fclose, which could itself change errno.
  if (status != 0) errno = EINVAL;
  return status == 0;
}

}  // namespace mkdeps
