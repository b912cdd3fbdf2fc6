#include "tests/tools/pp_probe_output.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "compiler/cpp/line-map.h"
#include "compiler/cpp/macro-expand.h"
#include "compiler/cpp/reader.h"
#include "compiler/cpp/spelling-lines.h"
#include "compiler/cpp/spelling.h"
#include "compiler/cpp/token.h"

namespace probe_output {
namespace {

// The callbacks carry only the reader: the one printer of the process.
text_printer* active = nullptr;

// At most this many lines are skipped with newlines; a longer step
// forward gets a line marker.
constexpr uint32_t max_newline_step = 8;

// The last ordinary map when LOCATION (its locus) lies in it: where a token
// read from the current line stands, without the line maps' queries, which
// give the same line and column (nullptr: ask them, as plain_paths does).
const line_map::ordinary_map* current_map_of(const preproc_reader* reader,
                                             line_map::location_t* location) {
  const line_map::location_maps* maps = reader->line_maps;
  if (reader->plain_paths || maps->ordinary.used == 0) return nullptr;
  const line_map::location_t locus = line_map::location_locus(maps, *location);
  const line_map::ordinary_map* map = &maps->ordinary.maps[maps->ordinary.used - 1];
  if (locus < line_map::reserved_location_count || map->first_location == 0 ||
      locus < map->first_location || locus >= line_map::lowest_macro_location(maps))
    return nullptr;
  *location = locus;
  return map;
}

// A file name in a line marker: backslash and double quote escaped, other
// characters that do not print as three octal digits.
void append_quoted_name(std::string& out, const char* name) {
  out += '"';
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p != '\0'; ++p) {
    if (*p == '\\' || *p == '"') {
      out += '\\';
      out += static_cast<char>(*p);
    } else if (*p < 0x20 || *p == 0x7f) {
      char octal[8];
      std::snprintf(octal, sizeof octal, "\\%03o", *p);
      out += octal;
    } else {
      out += static_cast<char>(*p);
    }
  }
  out += '"';
}

}  // namespace

unsigned char* text_printer::text_buffer::grow(size_t count) {
  const size_t capacity = std::max(fill_ + count, 2 * capacity_ + 4096);
  std::unique_ptr<unsigned char[]> bytes(new unsigned char[capacity]);
  if (fill_ != 0) std::memcpy(bytes.get(), bytes_.get(), fill_);
  bytes_ = std::move(bytes);
  capacity_ = capacity;
  return bytes_.get() + fill_;
}

text_printer::text_buffer& text_printer::text_buffer::operator+=(std::string_view text) {
  std::memcpy(room(text.size()), text.data(), text.size());
  fill_ += text.size();
  return *this;
}

void text_printer::text_buffer::append(size_t count, char c) {
  std::memset(room(count), c, count);
  fill_ += count;
}

text_printer::text_printer(preproc_reader* reader, FILE* out, bool line_markers)
    : reader_(reader), out_(out), line_markers_(line_markers) {
  buffer_.room(flush_size + 4096);
  active = this;
  reader::reader_callbacks& callbacks = *reader::get_reader_callbacks(reader);
  callbacks.on_line_change = line_changed;
  callbacks.on_file_change = file_changed;
  callbacks.on_ident = ident_seen;
  callbacks.on_unknown_pragma = unknown_pragma;
}

text_printer::~text_printer() {
  flush();
  if (active == this) active = nullptr;
}

void text_printer::flush() {
  if (!buffer_.empty()) std::fwrite(buffer_.data(), 1, buffer_.size(), out_);
  buffer_.clear();
}

void text_printer::append_token(const preproc_token* token) {
  // The spelling a token prints as: a header name between double quotes.
  const bool header = token->kind == lex::CPP_HEADER_NAME;
  unsigned char* out = buffer_.room(spelling::token_spelling_bound(token) + 2);
  if (header) *out++ = '"';
  out = spelling::spell_token(reader_, token, out, false);
  if (header) *out++ = '"';
  buffer_.commit(out);
  if (buffer_.size() >= flush_size) flush();
}

uint32_t text_printer::line_of(uint32_t location) const {
  const line_map::location_maps* maps = reader_->line_maps;
  if (location < line_map::reserved_location_count) return line_;
  if (const line_map::ordinary_map* current = current_map_of(reader_, &location))
    return line_map::line_in_map(current, location);
  const line_map::ordinary_map* map = nullptr;
  const line_map::location_t at =
      line_map::linemap_resolve_location(maps, location, line_map::RESOLVE_TO_EXPANSION, &map);
  if (map == nullptr) return line_;
  return line_map::line_in_map(map, at);
}

void text_printer::new_line_state() {
  line_empty_ = true;
  indentation_ = 0;
  indent_as_next_ = false;
  have_previous_ = false;
  white_source_ = white_unset;
  padding_seen_ = false;
}

void text_printer::start_line() {
  if (!line_empty_) {
    buffer_ += '\n';
    ++line_;
  }
  new_line_state();
}

void text_printer::print_marker(uint32_t line, const char* flags) {
  if (!line_empty_) buffer_ += '\n';
  buffer_ += "# ";
  buffer_ += std::to_string(line);
  buffer_ += ' ';
  std::string name;
  append_quoted_name(name, file_ != nullptr ? file_ : "");
  buffer_ += name;
  buffer_ += flags;
  buffer_ += '\n';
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
    buffer_.append(line - line_, '\n');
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
  line_map::location_t locus = token->location;
  int32_t column = 0;
  if (const line_map::ordinary_map* current = current_map_of(self->reader_, &locus)) {
    const uint32_t bits = current->location_bits;
    const uint32_t mask = bits >= 32 ? ~0u : (1u << bits) - 1;
    column =
        static_cast<int32_t>(((locus - current->first_location) & mask) >> current->range_bits);
  } else {
    column = line_map::expand_location_with_aspect(self->reader_->line_maps, token->location,
                                                   line_map::ASPECT_CARET)
                 .column;
  }
  self->indentation_ = column > 1 ? static_cast<uint32_t>(column - 1) : 0;
  self->line_first_ = token;
  self->line_first_location_ = token->location;
  // A line resumed after a _Pragma that ran in its middle: the next token
  // keeps the column it stands at in the source.
  self->indent_as_next_ = token->kind == lex::CPP_PADDING;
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
  self->buffer_ += "#ident ";
  self->append_token(static_cast<const preproc_token*>(string));
  self->buffer_ += '\n';
  self->end_directive_line();
}

void text_printer::unknown_pragma(preproc_reader* reader, uint32_t location) {
  text_printer* self = active;
  if (self == nullptr) return;
  self->begin_directive_line(location);
  self->buffer_ += "#pragma ";
  self->flush();
  spelling::print_token_line(reader, self->out_);
  self->end_directive_line();
}

// A pragma the library hands over as tokens: the pragma token, the rest
// of its line and the end of the pragma.
void text_printer::print_deferred_pragma() {
  buffer_ += "#pragma";
  for (;;) {
    line_map::location_t location = 0;
    const preproc_token* token = macro_expand::expanded_token_with_location(reader_, &location);
    if (token->kind == lex::CPP_PRAGMA_EOL || token->kind == lex::CPP_EOF) break;
    if (token->kind == lex::CPP_PADDING) continue;
    buffer_ += ' ';
    append_token(token);
  }
  buffer_ += '\n';
  end_directive_line();
}

void text_printer::print_token_spaced(const preproc_token* token) {
  if (line_empty_) {
    if (indent_as_next_) {
      const line_map::location_t at = line_map::linemap_resolve_location(
          reader_->line_maps, token->location, line_map::RESOLVE_TO_EXPANSION, nullptr);
      const line_map::expanded_locus column =
          line_map::expand_location_with_aspect(reader_->line_maps, at, line_map::ASPECT_CARET);
      // A token that stands elsewhere (one of a definition's) keeps only
      // its white space.
      if (line_of(token->location) == line_)
        indentation_ = column.column > 1 ? static_cast<uint32_t>(column.column - 1) : 0;
      else
        indentation_ = (token->flags & lex::PREV_WHITE) ? 1 : 0;
      indent_as_next_ = false;
    }
    // A '#' that starts a line would read as a directive.
    buffer_.append(indentation_, ' ');
    if (token->kind == lex::CPP_HASH &&
        (token != line_first_ || token->location != line_first_location_) && indentation_ == 0)
      buffer_ += ' ';
  } else {
    // The white space before a token is the first padding's when padding
    // came before it: an expansion starts with the white space before the
    // macro's name.
    const bool white = white_source_ != white_unset ? white_source_ == white_present
                                                    : (token->flags & lex::PREV_WHITE) != 0;
    if (white || (padding_seen_ && have_previous_ &&
                  spelling::tokens_need_space(reader_, &previous_, token)))
      buffer_ += ' ';
  }
  append_token(token);
  line_empty_ = false;
  // A copy: the lexer may reuse the token's slot before the next token
  // is compared with it.
  previous_ = *token;
  have_previous_ = true;
  white_source_ = white_unset;
  padding_seen_ = false;
}

void text_printer::print_all() {
  for (;;) {
    line_map::location_t location = 0;
    const preproc_token* token = macro_expand::expanded_token_with_location(reader_, &location);
    if (token->kind == lex::CPP_EOF) break;
    if (token->kind == lex::CPP_PADDING) {
      // The first padding with a source decides the white space, unless
      // that source had none and a padding that ends an expansion
      // follows: the next token's own white space then counts.
      if (white_source_ == white_unset ||
          (white_source_ == white_absent && token->val.source == nullptr))
        white_source_ = token->val.source == nullptr                   ? white_unset
                        : (token->val.source->flags & lex::PREV_WHITE) ? white_present
                                                                       : white_absent;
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
  finish_output();
}

void text_printer::finish_output() {
  if (!line_empty_) buffer_ += '\n';
  line_empty_ = true;
  flush();
}

}  // namespace probe_output
