// pp_probe's preprocessed text: the macro-expanded tokens of a translation
// unit printed so that they lex the same again, each source line's tokens
// on their own output line, with line markers for changes of file and long
// gaps (or, without markers, only the line breaks).  #pragma lines that no
// handler claims and #ident lines are printed as directives again.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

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
  std::string buffer_;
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
  uint32_t indentation_ = 0;
  // The indentation is the column of the line's first printed token.
  bool indent_as_next_ = false;
  // The last token printed, and the spacing the padding since then asks
  // for: the padding's source token and whether there was any.
  preproc_token previous_{};
  bool have_previous_ = false;
  const preproc_token* white_source_ = nullptr;
  bool padding_seen_ = false;
};

}  // namespace probe_output
