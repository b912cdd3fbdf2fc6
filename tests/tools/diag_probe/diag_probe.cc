// diag_probe: a test client of the diagnostic engine, staged beside the
// programs (not installed).  It reports the diagnostics of a script over
// one source file and ends with the engine's status; README.md gives the
// script format.
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "compiler/cpp/line-map.h"
#include "compiler/cpp/line-map_test_support.h"
#include "compiler/cpp/multi-range-location.h"
#include "compiler/diagnostics/diagnostic-color.h"
#include "compiler/diagnostics/diagnostic-path.h"
#include "compiler/diagnostics/diagnostic.h"
#include "compiler/diagnostics/edit-context.h"
#include "compiler/diagnostics/input.h"
#include "compiler/diagnostics/intl.h"
#include "compiler/diagnostics/pretty-print.h"
#include "compiler/diagnostics/start-up.h"
#include "core/file_services.h"
#include "core/util_text.h"

namespace diag_probe {

namespace {

using diagnostic::global_engine;
using line_map::expanded_locus;
using line_map::location_t;

// Exit status for bad switches, unreadable files and script errors, kept apart from the 1 that run
// returns when errors were reported.
constexpr int Usage_Status = 2;
// The number of options the engine is set up for. Index 0 means no option, so a script can name at
// most 63 different ones.
constexpr int Option_Count = 64;

struct position {
  uint32_t line;
  uint32_t column;
};

// A range waiting for the next diagnostic. The flag tells an empty caption "" from no caption at
// all.
struct range_item {
  position start;
  position finish;
  bool has_caption;
  std::string caption;
};

// One step of the path that goes with the next diagnostic; its text is used as a message format,
// so it passes check_format first.
struct event_entry {
  position where;
  int depth;
  std::string text;
};

// A fix-it waiting for the next diagnostic. An insertion leaves finish at zero, and a removal
// leaves the text empty.
struct fixit_entry {
  enum { insert, replace, remove } kind;
  position start;
  position finish;
  std::string text;
};

// The options named in the script, by index (0 is none).
std::vector<std::string> option_names = {""};

// A caption that gives its text.
class text_caption : public line_map::range_caption {
 public:
  // The caption owns its text, and text_for_range hands out a pointer into it, so the object must
  // outlive the use of that pointer.
  explicit text_caption(std::string text) : text_(std::move(text)) {}
  line_map::caption_text text_for_range(int) const override {
    return {const_cast<char*>(text_.c_str()), false};
  }

 private:
  std::string text_;
};

// Never returns, which is why callers such as mode_value need no result after it. std::exit does
// not destroy local objects, so a probe alive at that moment is not torn down.
[[noreturn]] void usage_error(const std::string& message) {
  std::fprintf(stderr, "diag_probe: %s\n", message.c_str());
  std::exit(Usage_Status);
}

[[noreturn]] void usage() {
  usage_error(
      "usage: diag_probe [-fdiagnostics-color=never|always|auto] "
      "[-fdiagnostics-urls=never|always|auto] [-fdiagnostics-show-caret] "
      "[-fdiagnostics-show-line-numbers] [-fdiagnostics-column-unit=display|byte] "
      "[-fdiagnostics-column-origin=N] "
      "[-fdiagnostics-format=text|json|json-stderr|json-file|sarif-stderr|sarif-file] "
      "[-fdiagnostics-parseable-fixits] [-fmax-errors=N] [-Werror] [-Wfatal-errors] [--diff] "
      "[--edited] FILE SCRIPT");
}

// The switches.
struct settings {
  // Colour and links are off unless a switch asks for them, so that the output does not depend on
  // the terminal.
  int color_mode = diagnostic_color::color_never;
  int url_mode = diagnostic_color::color_never;
  bool show_caret = false;
  bool show_line_numbers = false;
  int column_unit = 0;
  int column_origin = 1;
  int format = diagnostic::output_text;
  bool parseable_fixits = false;
  int max_errors = 0;
  bool werror = false;
  bool fatal_errors = false;
  bool diff = false;
  bool edited = false;
  const char* file = nullptr;
  const char* script = nullptr;
};

// WHICH goes into the message alone; the three words are the same for colours and URLs.
int mode_value(const char* text, const char* which) {
  if (std::strcmp(text, "never") == 0) return diagnostic_color::color_never;
  if (std::strcmp(text, "always") == 0) return diagnostic_color::color_always;
  if (std::strcmp(text, "auto") == 0) return diagnostic_color::color_auto;
  usage_error(std::string("bad ") + which + " mode \"" + text + "\"");
}

bool parse_number(const char* text, int& value) {
  char* end = nullptr;
  errno = 0;
  const long n = std::strtol(text, &end, 10);
  // Refuses an empty text, trailing characters as in "12x", overflow and negative numbers. The
  // upper limit keeps the cast to int exact. VALUE is untouched on failure.
  if (end == text || *end != '\0' || errno != 0 || n < 0 || n > 1000000000) return false;
  value = static_cast<int>(n);
  return true;
}

// The rest of the argument after the prefix, or nullptr when it starts differently.
// "-fmax-errors=5" gives "5", while "-fmax-errors=" gives an empty text, which is not null and so
// reaches the value's own check.
const char* after(const char* argument, const char* prefix) {
  const size_t length = std::strlen(prefix);
  return std::strncmp(argument, prefix, length) == 0 ? argument + length : nullptr;
}

// Switches and operands may be mixed in any order, and a repeated switch overrides the earlier
// one. The file names kept in the result point into argv.
settings parse_switches(int argc, char** argv) {
  settings s;
  std::vector<const char*> operands;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    const char* v;
    if ((v = after(a, "-fdiagnostics-color=")) != nullptr) {
      s.color_mode = mode_value(v, "colour");
    } else if ((v = after(a, "-fdiagnostics-urls=")) != nullptr) {
      s.url_mode = mode_value(v, "URL");
    } else if (std::strcmp(a, "-fdiagnostics-show-caret") == 0) {
      s.show_caret = true;
    } else if (std::strcmp(a, "-fdiagnostics-show-line-numbers") == 0) {
      s.show_line_numbers = true;
    } else if ((v = after(a, "-fdiagnostics-column-unit=")) != nullptr) {
      if (std::strcmp(v, "display") == 0) {
        s.column_unit = 0;
      } else if (std::strcmp(v, "byte") == 0) {
        s.column_unit = 1;
      } else {
        usage_error(std::string("bad column unit \"") + v + "\"");
      }
    } else if ((v = after(a, "-fdiagnostics-column-origin=")) != nullptr) {
      if (!parse_number(v, s.column_origin))
        usage_error(std::string("bad column origin \"") + v + "\"");
    } else if ((v = after(a, "-fdiagnostics-format=")) != nullptr) {
      s.format = diagnostic::output_format_named(v);
      // A negative number is the answer for a name that is no format.
      if (s.format < 0) usage_error(std::string("bad output format \"") + v + "\"");
    } else if (std::strcmp(a, "-fdiagnostics-parseable-fixits") == 0) {
      s.parseable_fixits = true;
    } else if ((v = after(a, "-fmax-errors=")) != nullptr) {
      if (!parse_number(v, s.max_errors)) usage_error(std::string("bad error limit \"") + v + "\"");
    } else if (std::strcmp(a, "-Werror") == 0) {
      s.werror = true;
    } else if (std::strcmp(a, "-Wfatal-errors") == 0) {
      s.fatal_errors = true;
    } else if (std::strcmp(a, "--diff") == 0) {
      s.diff = true;
    } else if (std::strcmp(a, "--edited") == 0) {
      s.edited = true;
    } else if (a[0] == '-' && a[1] != '\0') {
      usage_error(std::string("unknown switch \"") + a + "\"");
    } else {
      // A lone "-" also ends up here, since the switch test above wants a second character.
      operands.push_back(a);
    }
  }
  if (operands.size() != 2) usage();
  s.file = operands[0];
  s.script = operands[1];
  return s;
}

// The script's reader: one item a line.
class script_reader {
 public:
  // The name is kept as a pointer, so the caller's string must outlive the reader; the text is the
  // reader's own.
  script_reader(const char* name, std::string text) : name_(name), text_(std::move(text)) {}

  // The next item's words into the line's fields; false at the end.
  bool next_line() {
    // Blank lines and lines starting with # are skipped but still counted, so that error messages
    // give the true line number.
    while (offset_ < text_.size()) {
      const size_t end = text_.find('\n', offset_);
      // A last line without a newline ends at the end of the text. The offset then moves one past
      // the size, which ends the loop on the next call.
      const size_t stop = end == std::string::npos ? text_.size() : end;
      line_ = text_.substr(offset_, stop - offset_);
      offset_ = stop + 1;
      ++line_number_;
      // A script with CR LF line ends reads the same as one with plain newlines.
      if (!line_.empty() && line_.back() == '\r') line_.pop_back();
      p_ = 0;
      skip_blanks();
      if (p_ == line_.size() || line_[p_] == '#') continue;
      return true;
    }
    return false;
  }

  // Names the line read last, so a complaint must be made before next_line is called again. After
  // the end of the script it points at the last line.
  [[noreturn]] void fail(const std::string& message) const {
    usage_error(std::string(name_) + ":" + std::to_string(line_number_) + ": " + message);
  }

  // Moves over the blanks as a side effect, so p_ then stands at the next word or at the end.
  bool at_end() {
    skip_blanks();
    return p_ == line_.size();
  }
  void expect_end() {
    if (!at_end()) fail("unexpected text \"" + line_.substr(p_) + "\"");
  }
  // Leaves p_ on the opening quote, from where text() goes on.
  bool at_text() {
    skip_blanks();
    return p_ < line_.size() && line_[p_] == '"';
  }

  // Ends at a blank or the end of the line, not at a quote. At the end of the line it returns "",
  // which the callers' own checks then refuse.
  std::string word() {
    skip_blanks();
    const size_t start = p_;
    while (p_ < line_.size() && line_[p_] != ' ' && line_[p_] != '\t') ++p_;
    return line_.substr(start, p_ - start);
  }
  // Reads a word and puts the position back, so that an optional part can be recognised before it
  // is taken. A quoted message "-Wx" is not mistaken for an option, because its word starts with
  // the quote.
  std::string peek_word() {
    const size_t saved = p_;
    std::string w = word();
    p_ = saved;
    return w;
  }

  // "TEXT" with the escapes \n, \t, \\ and \".
  std::string text() {
    if (!at_text()) fail("a double-quoted text is expected");
    ++p_;
    std::string result;
    for (;;) {
      if (p_ >= line_.size()) fail("the text has no closing double quote");
      const char c = line_[p_++];
      if (c == '"') break;
      if (c != '\\') {
        result += c;
        continue;
      }
      // A backslash as the last character of the line has nothing to escape, and the index would
      // run past the text without this test.
      if (p_ >= line_.size()) fail("the text has no closing double quote");
      const char e = line_[p_++];
      switch (e) {
        case 'n':
          result += '\n';
          break;
        case 't':
          result += '\t';
          break;
        case '\\':
          result += '\\';
          break;
        case '"':
          result += '"';
          break;
        // No break is needed after fail, which does not return. An unknown escape is an error
        // rather than a plain character, so that typing mistakes show.
        default:
          fail(std::string("unknown escape \"\\") + e + "\" in a text");
      }
    }
    return result;
  }

  static bool parse_position(const std::string& w, position& out) {
    const size_t colon = w.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == w.size()) return false;
    int line;
    int column;
    if (!parse_number(w.substr(0, colon).c_str(), line) ||
        !parse_number(w.substr(colon + 1).c_str(), column))
      return false;
    out = {static_cast<uint32_t>(line), static_cast<uint32_t>(column)};
    return true;
  }

  position parse_position_word() {
    const std::string w = word();
    position p{};
    if (!parse_position(w, p)) fail("\"" + w + "\" is not a position L:C");
    return p;
  }

  void parse_range_word(position& start, position& finish) {
    const std::string w = word();
    // Numbers have no sign, so the first dash separates the two positions: "3:1-3:8" gives 3:1 and
    // 3:8.
    const size_t dash = w.find('-');
    if (dash == std::string::npos || !parse_position(w.substr(0, dash), start) ||
        !parse_position(w.substr(dash + 1), finish))
      fail("\"" + w + "\" is not a range L:C-L:C");
  }

 private:
  void skip_blanks() {
    while (p_ < line_.size() && (line_[p_] == ' ' || line_[p_] == '\t')) ++p_;
  }

  const char* name_;
  std::string text_;
  size_t offset_ = 0;
  std::string line_;
  size_t p_ = 0;
  int line_number_ = 0;
};

// The line maps of the file: one ordinary map with room for every column.
class file_maps {
 public:
  // Measures the text first, since the map must be given its width before locations are made in
  // it.
  file_maps(const char* file, const std::string& text) {
    line_map::init_location_maps(&maps_, line_map::builtin_location);
    maps_.default_range_bits = 5;
    uint32_t lines = 1;
    size_t longest = 0;
    size_t start = 0;
    // Runs one step past the last character, so that a last line without a newline is measured
    // too. "ab\ncde" gives 2 lines and a longest line of 3.
    for (size_t i = 0; i <= text.size(); ++i) {
      if (i == text.size() || text[i] == '\n') {
        longest = std::max(longest, i - start);
        start = i + 1;
        if (i < text.size()) ++lines;
      }
    }
    line_map::add_ordinary_map(&maps_, line_map::LC_ENTER, 0, file, 1);
    line_map::start_line(&maps_, lines + 1,
                         static_cast<uint32_t>(std::min<size_t>(longest + 2, 1000)));
    // The engine's global line table now points into this object, so the object must stay where it
    // is; copying is deleted for that reason.
    input::line_table = &maps_;
  }
  location_t at(const position& p) {
    if (p.line == 0) return line_map::unknown_location;
    // The map added in the constructor is expected to be the last ordinary one, so no other may be
    // added while this object is in use.
    return line_map::location_for_line_and_column(&maps_, line_map::last_ordinary_map(&maps_),
                                                  p.line, p.column);
  }
  line_map::location_maps* maps() { return &maps_; }

  ~file_maps() {
    // Clears the global pointer before the maps are released, but leaves it alone when something
    // else has been installed meanwhile.
    if (input::line_table == &maps_) input::line_table = nullptr;
    line_map::release_test_maps(&maps_);
  }
  file_maps(const file_maps&) = delete;
  file_maps& operator=(const file_maps&) = delete;

 private:
  line_map::location_maps maps_;
};

// The script's directives that the engine's decoder handles: "%E" reports
// a note while the message is formatted, "%I" fails an internal check.
bool probe_decoder(pretty_print::pp_writer*, pretty_print::message_text* message,
                   const char* directive, int, bool, bool, bool, bool*, const char**) {
  // True tells the formatter that the directive was handled. The note goes to the location of the
  // message being formatted, so one report runs inside another.
  if (*directive == 'E') {
    diagnostic::inform(message->location, "reported while formatting");
    return true;
  }
  if (*directive == 'I') {
    ICE_FAIL("probe_decoder");
  }
  return false;
}

// A script text as a message format: only directives without arguments.
void check_format(script_reader& reader, const std::string& format) {
  // The texts are passed on as formats with no arguments behind them, so a directive such as %d
  // would read an argument that is not there.
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    const char c = i + 1 < format.size() ? format[i + 1] : '\0';
    // strchr also finds the terminating zero of its text, so a percent sign at the very end needs
    // the separate test.
    if (std::strchr("%'<>Rm}EI", c) == nullptr || c == '\0')
      reader.fail(std::string("the directive \"%") + c + "\" takes an argument or is unknown");
    // Steps over the directive's letter, so that "%%d" is a percent sign followed by a plain d and
    // not the directive %d.
    ++i;
  }
}

// The engine's callback for the name shown with a diagnostic. The index is the one option_index
// gave out; index 0 or one out of range yields nullptr. The result is a fresh copy on each call.
char* option_name(diagnostic::diagnostic_engine*, int option, int initial_kind, int kind) {
  if (option <= 0 || option >= static_cast<int>(option_names.size())) return nullptr;
  const std::string& name = option_names[static_cast<size_t>(option)];
  std::string shown = name;
  // A warning raised to an error shows how: "-Wfoo" becomes "-Werror=foo". Cutting two characters
  // is possible because report refuses names without anything after -W.
  if (initial_kind == diagnostic::kind_warning && kind == diagnostic::kind_error)
    shown = "-Werror=" + name.substr(2);
  return Util::checked_strdup(shown.c_str());
}

int option_index(script_reader& reader, const std::string& name) {
  // The same name gets the same index again, so repeated use does not fill the table. Indexes
  // start at 1, leaving 0 for no option.
  for (size_t i = 1; i < option_names.size(); ++i)
    if (option_names[i] == name) return static_cast<int>(i);
  if (option_names.size() >= Option_Count) reader.fail("too many options");
  option_names.push_back(name);
  return static_cast<int>(option_names.size() - 1);
}

struct kind_word {
  const char* word;
  int kind;
};

// The words that start a diagnostic. run tests its own words first, so a kind named "range",
// "fixit", "event", "group" or "end" would never be reached.
constexpr kind_word Kinds[] = {
    {"error", diagnostic::kind_error},         {"warning", diagnostic::kind_warning},
    {"note", diagnostic::kind_note},           {"pedwarn", diagnostic::kind_pedwarn},
    {"permerror", diagnostic::kind_permerror}, {"fatal", diagnostic::kind_fatal},
    {"ice", diagnostic::kind_internal_error},  {"sorry", diagnostic::kind_sorry},
};

// Carries out the script. Ranges, fix-its and events are queued as they are read; the next
// diagnostic item takes them all and empties the queues. Groups are opened and closed at once, and
// groups_ counts those still open.
class probe {
 public:
  probe(const settings& s, const std::string& file_text) : maps_(s.file, file_text) {
    pretty_print::pw_init(&path_printer_, 0);
  }
  ~probe() { pretty_print::pw_destroy(&path_printer_); }

  void run(script_reader& reader) {
    while (reader.next_line()) {
      const std::string w = reader.word();
      if (w == "range") {
        range_item r{};
        reader.parse_range_word(r.start, r.finish);
        // Positions are checked as they are read, so that the message names the line of the range
        // and not that of the later diagnostic.
        check_position(reader, r.start);
        check_position(reader, r.finish);
        if (reader.at_text()) {
          r.has_caption = true;
          r.caption = reader.text();
        }
        reader.expect_end();
        ranges_.push_back(r);
      } else if (w == "fixit") {
        fixits_.push_back(parse_fixit(reader));
        check_position(reader, fixits_.back().start);
        if (fixits_.back().kind != fixit_entry::insert)
          check_position(reader, fixits_.back().finish);
      } else if (w == "event") {
        event_entry e{};
        e.where = reader.parse_position_word();
        check_position(reader, e.where);
        const std::string depth = reader.word();
        // The depth word is read before the text, and an absent depth fails here too, since an
        // empty word is no number.
        if (!parse_number(depth.c_str(), e.depth)) reader.fail("\"" + depth + "\" is not a depth");
        e.text = reader.text();
        reader.expect_end();
        check_format(reader, e.text);
        events_.push_back(e);
      } else if (w == "group") {
        reader.expect_end();
        diagnostic::open_diagnostic_group(global_engine);
        // Groups may be nested: each "group" adds one and each "end" takes one away, and the count
        // must be back at zero when the script ends.
        ++groups_;
      } else if (w == "end") {
        reader.expect_end();
        if (groups_ == 0) reader.fail("\"end\" without \"group\"");
        diagnostic::close_diagnostic_group(global_engine);
        --groups_;
      } else {
        // Any other word has to be the kind of a diagnostic; report refuses the unknown ones.
        report(reader, w);
      }
    }
    // Queued items go with the diagnostic that follows them, so leftovers would be lost without a
    // word.
    if (!ranges_.empty() || !fixits_.empty() || !events_.empty())
      reader.fail("ranges, fix-its or events after the last diagnostic");
    if (groups_ != 0) reader.fail("a group is not ended");
  }

 private:
  // A position the line maps cannot hold (its column too wide for them, or
  // its line too far) is a script error.
  void check_position(script_reader& reader, const position& p) {
    if (p.line == 0) return;
    // Makes the location and expands it back to a line and column. If the map could not represent
    // the position, the two differ.
    const expanded_locus back = input::expand_location_at_expansion_point(maps_.at(p));
    if (static_cast<uint32_t>(back.line) != p.line ||
        static_cast<uint32_t>(back.column) != p.column)
      reader.fail("the position " + std::to_string(p.line) + ":" + std::to_string(p.column) +
                  " is beyond the line maps of the file");
  }

  fixit_entry parse_fixit(script_reader& reader) {
    fixit_entry f{};
    const std::string how = reader.word();
    if (how == "insert") {
      f.kind = fixit_entry::insert;
      f.start = reader.parse_position_word();
      f.text = reader.text();
    } else if (how == "replace") {
      f.kind = fixit_entry::replace;
      reader.parse_range_word(f.start, f.finish);
      f.text = reader.text();
    } else if (how == "remove") {
      f.kind = fixit_entry::remove;
      reader.parse_range_word(f.start, f.finish);
    } else {
      reader.fail("\"fixit\" is followed by insert, replace or remove");
    }
    // Text left over on the line is refused for all three forms, such as a replacement text after
    // a removal's range.
    reader.expect_end();
    return f;
  }

  void report(script_reader& reader, const std::string& word) {
    // Stays negative when no word of the table matches.
    int kind = -1;
    for (const kind_word& k : Kinds)
      if (word == k.word) kind = k.kind;
    if (kind < 0) reader.fail("unknown item \"" + word + "\"");
    const position where = reader.parse_position_word();
    check_position(reader, where);
    int option = 0;
    // The optional parts have a fixed order: the option, then cwe=, then the message. In another
    // order, the word left over is refused where the quoted text is expected.
    if (reader.peek_word().rfind("-W", 0) == 0) {
      const std::string name = reader.word();
      if (name.size() <= 2) reader.fail("an option needs a name after -W");
      option = option_index(reader, name);
    }
    int cwe = 0;
    if (reader.peek_word().rfind("cwe=", 0) == 0) {
      const std::string text = reader.word().substr(4);
      // Zero is refused because further down it means that no number was given.
      if (!parse_number(text.c_str(), cwe) || cwe == 0)
        reader.fail("\"cwe=" + text + "\" needs a positive number");
    }
    // A deque does not move its elements when it grows at the end, so the pointers to earlier
    // formats stay valid while new ones are added.
    static std::deque<std::string> formats;  // live until the process ends
    formats.push_back(reader.text());
    reader.expect_end();
    check_format(reader, formats.back());
    const char* format = formats.back().c_str();

    const location_t caret = maps_.at(where);
    location_t primary = caret;
    // A deque again, because the location is given pointers to the captions while more are added.
    // They live until this function returns, after the report.
    std::deque<text_caption> captions;
    if (!ranges_.empty()) {
      const range_item& first = ranges_.front();
      const location_t start = maps_.at(first.start);
      primary = input::build_range_location(where.line == 0 ? start : caret, start,
                                            maps_.at(first.finish));
    }
    if (!ranges_.empty() && ranges_.front().has_caption) captions.emplace_back(ranges_[0].caption);
    line_map::multi_range_location location(maps_.maps(), primary,
                                            captions.empty() ? nullptr : &captions.back());
    // Starts at 1 because the first range is already in the primary location. The others are shown
    // without a caret of their own.
    for (size_t i = 1; i < ranges_.size(); ++i) {
      const range_item& r = ranges_[i];
      const line_map::range_caption* caption = nullptr;
      if (r.has_caption) {
        captions.emplace_back(r.caption);
        caption = &captions.back();
      }
      const location_t start = maps_.at(r.start);
      location.add_location_range(input::build_range_location(start, start, maps_.at(r.finish)),
                                  line_map::SHOW_RANGE_WITHOUT_CARET, caption);
    }
    // Fix-its are added in the order of the script.
    for (const fixit_entry& f : fixits_) {
      const location_t start = maps_.at(f.start);
      switch (f.kind) {
        case fixit_entry::insert:
          location.fixit_insert_before_location(start, f.text.c_str());
          break;
        case fixit_entry::replace:
          location.fixit_replace_span({start, maps_.at(f.finish)}, f.text.c_str());
          break;
        case fixit_entry::remove:
          location.fixit_remove_span({start, maps_.at(f.finish)});
          break;
      }
    }
    // A local object, which the location points to; it has to last until the report below is done.
    diagnostic_path::recorded_event_path path(&path_printer_);
    for (const event_entry& e : events_) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
      // The event's text is itself the format. check_format has let through none that needs an
      // argument, which is why the compiler warning is switched off here.
      path.append_event(maps_.at(e.where), nullptr, e.depth, e.text.c_str());
#pragma GCC diagnostic pop
    }
    // Without events the location keeps no path, rather than being given an empty one.
    if (!events_.empty()) location.path = &path;
    diagnostic_metadata metadata;
    metadata.add_cwe(cwe);
    // The queued items are used up; the next diagnostic starts with empty queues.
    ranges_.clear();
    fixits_.clear();
    events_.clear();
    diagnostic::current_location = primary;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
    // A number given with cwe= decides first, so a permerror that has one goes this way and not
    // through permerror_opt.
    if (cwe != 0) {
      report_with_metadata(kind, &location, &metadata, option, format);
    } else if (kind == diagnostic::kind_permerror) {
      // Here a missing option is passed as -1, where the other calls pass 0.
      diagnostic::permerror_opt(&location, option != 0 ? option : -1, format);
    } else {
      diagnostic::report_at(kind, &location, option, format);
    }
#pragma GCC diagnostic pop
  }

  // Variadic so that it can build the argument list that the called function wants; the caller
  // passes nothing after the format, so the list is empty. The group around the report is closed
  // again before returning.
  static void report_with_metadata(int kind, line_map::multi_range_location* location,
                                   const diagnostic_metadata* metadata, int option,
                                   const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    diagnostic::open_diagnostic_group(global_engine);
    diagnostic::report_with_metadata_va(kind, location, metadata, option, format, &arguments);
    diagnostic::close_diagnostic_group(global_engine);
    va_end(arguments);
  }

  file_maps maps_;
  std::vector<range_item> ranges_;
  std::vector<fixit_entry> fixits_;
  std::vector<event_entry> events_;
  // Set up once and lent to the path of each diagnostic in turn.
  pretty_print::pp_writer path_printer_;
  int groups_ = 0;
};

// The client's printing of a path: each event a note, "(N) TEXT".
void print_path(diagnostic::diagnostic_engine*, const event_path* path) {
  for (int i = 0; i < path->event_count(); ++i) {
    const diagnostic_event& event = path->event_at(i);
    const int32_t id = i;
    // The event's text goes through %s, so a percent sign in it is printed as it stands and not
    // formatted again.
    diagnostic::inform_loc(event.event_location(), "%@ %s", &id, event.event_text());
  }
}

// Initialises the engine first and sets its fields afterwards, so that the switches have the last
// word. Called before any item of the script is carried out.
void set_up_engine(const settings& s) {
  diagnostic::set_program_name("diag_probe");
  intl::init_message_catalogue();
  diagnostic::diagnostic_engine* engine = global_engine;
  diagnostic::diagnostic_engine_initialize(engine, Option_Count);
  diagnostic::set_color_mode(engine, s.color_mode);
  diagnostic::set_url_mode(engine, s.url_mode);
  engine->show_column = true;
  engine->source_quoting.enabled = s.show_caret;
  engine->source_quoting.show_line_numbers = s.show_line_numbers;
  engine->source_quoting.show_labels = true;
  engine->column_unit = s.column_unit;
  engine->column_origin = s.column_origin;
  if (s.parseable_fixits) engine->extra_output = 1;
  engine->max_errors = s.max_errors;
  engine->warning_as_error_requested = s.werror;
  engine->fatal_errors = s.fatal_errors;
  engine->show_option_requested = true;
  // Turns the indexes that report passes on into names, so the callback and option_index must
  // agree on the table option_names.
  engine->option_name_callback = option_name;
  engine->show_cwe = true;
  engine->print_path_callback = print_path;
  engine->printer->format_decoder = probe_decoder;
  // Edits are collected for the two switches that print them; otherwise write_edits finds no
  // workspace and prints nothing.
  if (s.diff || s.edited) diagnostic::create_edit_context(engine);
  if (s.format != diagnostic::output_text) {
    // Text output needs no further set-up. The other formats are given the source file's name
    // without its directory.
    diagnostic::diagnostic_output_format_init(engine, Util::base_name_of(s.file), s.format, false);
  }
}

// The edit workspace's diff of every edited file, and the edited text of
// the file, on standard output.
void write_edits(const settings& s, edit_context::edit_workspace* workspace) {
  if (workspace == nullptr) return;
  if (s.diff) {
    pretty_print::pp_writer printer;
    pretty_print::pw_init(&printer, 0);
    // The diff goes to standard output through a printer of its own, with the colour setting of
    // the engine's printer.
    printer.buffer->stream = stdout;
    printer.show_color = global_engine->printer->show_color;
    workspace->write_unified_diff(&printer, true);
    // Flushed before the edited text is written, so that with both switches the diff comes first.
    pretty_print::pw_flush_now(&printer);
    pretty_print::pw_destroy(&printer);
  }
  if (s.edited) {
    // The caller owns the text and frees it. A null result prints nothing, and free accepts it.
    char* text = workspace->edited_text(s.file);
    if (text != nullptr) std::fputs(text, stdout);
    std::free(text);
  }
  std::fflush(stdout);
}

}  // namespace

// Reads both files before the engine is set up, so an unreadable one ends with the usage status.
// Then the script runs, the edits are written and the engine is finished, in that order.
int run(int argc, char** argv) {
  compiler_support::initialize();
  const settings s = parse_switches(argc, argv);
  std::string file_text;
  if (!File_Services::Read_Whole_File(s.file, file_text))
    usage_error(std::string("cannot read \"") + s.file + "\"");
  std::string script_text;
  if (!File_Services::Read_Whole_File(s.script, script_text))
    usage_error(std::string("cannot read \"") + s.script + "\"");
  set_up_engine(s);
  script_reader reader(s.script, script_text);
  // Lives until the end of this function, so the line table it installs is still there while the
  // edits are written and the engine is finished.
  probe p(s, file_text);
  p.run(reader);
  diagnostic::diagnostic_engine* engine = global_engine;
  // Warnings turned into errors have a count of their own, which is tested as well, so that they
  // too give status 1.
  const bool failed =
      diagnostic::errors_were_reported(engine) || engine->kind_counts[diagnostic::kind_werror] > 0;
  write_edits(s, engine->edit_workspace);
  diagnostic::diagnostic_engine_finish(engine);
  return failed ? 1 : 0;
}

}  // namespace diag_probe

int main(int argc, char** argv) { return diag_probe::run(argc, argv); }
