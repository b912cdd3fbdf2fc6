// pp_probe's preprocessed text: the macro-expanded tokens of a translation
// unit printed so that they lex the same again, each source line's tokens
// on their own output line, with line markers for changes of file and long
// gaps (or, without markers, only the line breaks).  #pragma lines that no
// handler claims and #ident lines are printed as directives again.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "compiler/cpp/token.h"

struct preproc_reader;

namespace line_map {
struct ordinary_map;
}

namespace probe_output {

class text_printer {
 public:
  // Installs the reader callbacks the printer follows; create it before
  // the main file is read, so that its first change of file is seen.
  text_printer(preproc_reader* reader, FILE* out, bool line_markers);
  ~text_printer();
  text_printer(const text_printer&) = delete;
  text_printer& operator=(const text_printer&) = delete;

  // Prints every token up to the end of the translation unit.
  void print_all();
  // Ends the line in progress and writes out what the printer holds: at
  // the end of the unit, and when a fatal error ends the process before.
  void finish_output();

 private:
  static void line_changed(preproc_reader* reader, const preproc_token* token, int collecting);
  static void file_changed(preproc_reader* reader, const line_map::ordinary_map* map);
  static void ident_seen(preproc_reader* reader, uint32_t location, const void* string);
  static void unknown_pragma(preproc_reader* reader, uint32_t location);

  // Nothing on the output line yet.
  void new_line_state();
  // Ends the current output line unless nothing is on it.
  void start_line();
  // Brings the output to source line LINE of the current file: newlines
  // for a short step forward, a line marker otherwise (a single line break
  // without markers).
  void move_to_line(uint32_t line);
  void print_marker(uint32_t line, const char* flags);
  // A directive line the client prints again: at its own line, with the
  // output on the next line afterwards.
  void begin_directive_line(uint32_t location);
  void end_directive_line();
  uint32_t line_of(uint32_t location) const;
  // The output goes through a buffer of the printer's own, written out
  // when it is full, before the library prints a line itself and at the
  // end.
  void append_token(const preproc_token* token);
  void flush();
  void print_token_spaced(const preproc_token* token);
  void print_deferred_pragma();

  preproc_reader* reader_;
  FILE* out_;
  bool line_markers_;
  static constexpr size_t flush_size = 1 << 16;
  // The bytes not yet written: a plain array, filled without the clearing
  // and bookkeeping of a string.
  class text_buffer {
   public:
    bool empty() const { return fill_ == 0; }
    size_t size() const { return fill_; }
    const unsigned char* data() const { return bytes_.get(); }
    void clear() { fill_ = 0; }
    // Room for COUNT more bytes at the end; commit() says where they end.
    unsigned char* room(size_t count) {
      return fill_ + count <= capacity_ ? bytes_.get() + fill_ : grow(count);
    }
    void commit(const unsigned char* end) { fill_ = static_cast<size_t>(end - bytes_.get()); }
    text_buffer& operator+=(char c) {
      *room(1) = static_cast<unsigned char>(c);
      ++fill_;
      return *this;
    }
    text_buffer& operator+=(std::string_view text);
    void append(size_t count, char c);

   private:
    unsigned char* grow(size_t count);
    std::unique_ptr<unsigned char[]> bytes_;
    size_t fill_ = 0;
    size_t capacity_ = 0;
  };
  text_buffer buffer_;
  const char* file_ = nullptr;
  // The flags of the current file's markers after the first.
  const char* system_flags_ = "";
  // The source line the output is on, and whether anything was written
  // on it.
  uint32_t line_ = 1;
  bool line_empty_ = true;
  // The first token of a source line, and the blanks before its column
  // that go out with the line's first token printed (a line whose tokens
  // all vanish stays empty); its own preceding white space is not printed.
  const preproc_token* line_first_ = nullptr;
  // Its location: on a long line the lexer may give its slot to a later
  // token.
  uint32_t line_first_location_ = 0;
  uint32_t indentation_ = 0;
  // The indentation is the column of the line's first printed token.
  bool indent_as_next_ = false;
  // The last token printed, and the spacing the padding since then asks
  // for: whether the padding's source token had white space before it (or
  // there was no source), and whether there was any padding.  The source's
  // flag is kept rather than the token, whose slot the lexer may reuse.
  preproc_token previous_{};
  bool have_previous_ = false;
  enum white_state : uint8_t { white_unset, white_present, white_absent };
  white_state white_source_ = white_unset;
  bool padding_seen_ = false;
};

}  // namespace probe_output
