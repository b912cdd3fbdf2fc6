#include "tests/tools/pp_probe_output.h"

#include <string>

#include "compiler/cpp/expr.h"
#include "compiler/cpp/lex.h"
#include "compiler/cpp/line-map.h"
#include "compiler/cpp/reader.h"
#include "compiler/cpp/spelling.h"

namespace probe_output {
namespace {

// The callbacks carry only the reader: the one printer of the process.
text_printer* active = nullptr;

// At most this many lines are skipped with newlines; a longer step
// forward gets a line marker.
constexpr uint32_t max_newline_step = 8;

// A file name in a line marker: backslash and double quote escaped, other
// characters that do not print as three octal digits.
void print_quoted_name(FILE* out, const char* name) {
  std::fputc('"', out);
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p != '\0'; ++p) {
    if (*p == '\\' || *p == '"') {
      std::fputc('\\', out);
      std::fputc(*p, out);
    } else if (*p < 0x20 || *p == 0x7f) {
      std::fprintf(out, "\\%03o", *p);
    } else {
      std::fputc(*p, out);
    }
  }
  std::fputc('"', out);
}

}  // namespace

text_printer::text_printer(preproc_reader* reader, FILE* out, bool line_markers)
    : reader_(reader), out_(out), line_markers_(line_markers) {
  active = this;
  reader::reader_callbacks& callbacks = *reader::get_reader_callbacks(reader);
  callbacks.on_line_change = line_changed;
  callbacks.on_file_change = file_changed;
  callbacks.on_ident = ident_seen;
  callbacks.on_unknown_pragma = unknown_pragma;
}

text_printer::~text_printer() {
  if (active == this) active = nullptr;
}

uint32_t text_printer::line_of(uint32_t location) const {
  const line_map::location_maps* maps = reader_->line_maps;
  if (location < line_map::reserved_location_count) return line_;
  const line_map::ordinary_map* map = nullptr;
  const line_map::location_t at =
      line_map::linemap_resolve_location(maps, location, line_map::RESOLVE_TO_EXPANSION, &map);
  if (map == nullptr) return line_;
  return line_map::line_in_map(map, at);
}

void text_printer::new_line_state() {
  line_empty_ = true;
  indented_ = false;
  previous_ = nullptr;
  white_source_ = nullptr;
  padding_seen_ = false;
}

void text_printer::start_line() {
  if (!line_empty_) {
    std::fputc('\n', out_);
    ++line_;
  }
  new_line_state();
}

void text_printer::print_marker(uint32_t line, const char* flags) {
  if (!line_empty_) std::fputc('\n', out_);
  std::fprintf(out_, "# %u ", line);
  print_quoted_name(out_, file_ != nullptr ? file_ : "");
  std::fputs(flags, out_);
  std::fputc('\n', out_);
  line_ = line;
  new_line_state();
}

void text_printer::move_to_line(uint32_t line) {
  if (line == line_) {
    return;
  } else if (!line_markers_) {
    start_line();
  } else if (line > line_ && line - line_ <= max_newline_step) {
    // Ending the current line is the first of the newlines; on an empty
    // line every newline is a blank line.
    for (uint32_t i = line_; i < line; ++i) std::fputc('\n', out_);
    new_line_state();
  } else {
    print_marker(line, system_flags_);
  }
  line_ = line;
}

void text_printer::line_changed(preproc_reader*, const preproc_token* token, int collecting) {
  text_printer* self = active;
  // A line read while a macro's arguments are collected continues the
  // output line of the macro's name.
  if (self == nullptr || collecting != 0 || token->kind == lex::CPP_EOF) return;
  const uint32_t line = self->line_of(token->location);
  self->move_to_line(line);
  if (!self->line_empty_) self->start_line();
  self->line_ = line;
  // The first token keeps its column: as many blanks as it had columns
  // before it.
  const line_map::expanded_locus at = line_map::expand_location_with_aspect(
      self->reader_->line_maps, token->location, line_map::ASPECT_CARET);
  for (int32_t column = 1; column < at.column; ++column) std::fputc(' ', self->out_);
  self->line_first_ = token;
  self->indented_ = at.column > 1;
}

void text_printer::file_changed(preproc_reader*, const line_map::ordinary_map* map) {
  text_printer* self = active;
  if (self == nullptr || map == nullptr) return;
  self->file_ = map->file_name;
  // A system header's lines are marked " 3", and " 3 4" when its
  // declarations are implicitly extern "C".
  self->system_flags_ = map->system_header == 0 ? "" : map->system_header == 1 ? " 3" : " 3 4";
  std::string flags;
  if (map->reason == line_map::LC_ENTER && map->includer != 0)
    flags = " 1";
  else if (map->reason == line_map::LC_LEAVE)
    flags = " 2";
  flags += self->system_flags_;
  if (self->line_markers_) {
    self->print_marker(map->first_line, flags.c_str());
  } else {
    self->start_line();
    self->line_ = map->first_line;
  }
}

void text_printer::begin_directive_line(uint32_t location) {
  const uint32_t line = line_of(location);
  move_to_line(line);
  if (!line_empty_) start_line();
  line_ = line;
}

void text_printer::end_directive_line() {
  // print_token_line ended the line.
  ++line_;
  new_line_state();
}

void text_printer::ident_seen(preproc_reader*, uint32_t location, const void* string) {
  text_printer* self = active;
  if (self == nullptr) return;
  self->begin_directive_line(location);
  std::fputs("#ident ", self->out_);
  spelling::print_token(static_cast<const preproc_token*>(string), self->out_);
  std::fputc('\n', self->out_);
  self->end_directive_line();
}

void text_printer::unknown_pragma(preproc_reader* reader, uint32_t location) {
  text_printer* self = active;
  if (self == nullptr) return;
  self->begin_directive_line(location);
  std::fputs("#pragma ", self->out_);
  spelling::print_token_line(reader, self->out_);
  self->end_directive_line();
}

// A pragma the library hands over as tokens: the pragma token, the rest
// of its line and the end of the pragma.
void text_printer::print_deferred_pragma() {
  std::fputs("#pragma", out_);
  for (;;) {
    line_map::location_t location = 0;
    const preproc_token* token = expr::expanded_token_with_location(reader_, &location);
    if (token->kind == lex::CPP_PRAGMA_EOL || token->kind == lex::CPP_EOF) break;
    if (token->kind == lex::CPP_PADDING) continue;
    std::fputc(' ', out_);
    spelling::print_token(token, out_);
  }
  std::fputc('\n', out_);
  end_directive_line();
}

void text_printer::print_token_spaced(const preproc_token* token) {
  if (line_empty_) {
    // A '#' that starts a line would read as a directive.
    if (token->kind == lex::CPP_HASH && token != line_first_ && !indented_) std::fputc(' ', out_);
  } else {
    // The white space before a token is the first padding's when padding
    // came before it: an expansion starts with the white space before the
    // macro's name.
    const preproc_token* source = white_source_ != nullptr ? white_source_ : token;
    if ((source->flags & lex::PREV_WHITE) ||
        (padding_seen_ && previous_ != nullptr &&
         spelling::tokens_need_space(reader_, previous_, token)))
      std::fputc(' ', out_);
  }
  spelling::print_token(token, out_);
  line_empty_ = false;
  previous_ = token;
  white_source_ = nullptr;
  padding_seen_ = false;
}

void text_printer::print_all() {
  for (;;) {
    line_map::location_t location = 0;
    const preproc_token* token = expr::expanded_token_with_location(reader_, &location);
    if (token->kind == lex::CPP_EOF) break;
    if (token->kind == lex::CPP_PADDING) {
      // The first padding decides the white space, unless it had none and
      // a padding that ends an expansion follows: the next token's own
      // white space then counts.
      if (!padding_seen_ ||
          (white_source_ != nullptr && !(white_source_->flags & lex::PREV_WHITE) &&
           token->val.source == nullptr))
        white_source_ = token->val.source;
      padding_seen_ = true;
      continue;
    }
    if (token->kind == lex::CPP_PRAGMA) {
      begin_directive_line(location);
      print_deferred_pragma();
      continue;
    }
    if (token->kind == lex::CPP_PRAGMA_EOL) continue;
    print_token_spaced(token);
  }
  if (!line_empty_) std::fputc('\n', out_);
}

}  // namespace probe_output
