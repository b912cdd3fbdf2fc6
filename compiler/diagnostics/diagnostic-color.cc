/*
 * Maps colour names to terminal start sequences and decides, from a mode, the environment and
 * standard error, whether colour and which hyperlink form are used. Lookups read one mutable table
 * for the whole process; colorize_init puts the user's replacements into it, so a sequence asked
 * for before that is the default. Replaced sequences live on the heap, and a later override or
 * reset_color_table frees them, which ends the life of pointers handed out earlier. The hyperlink
 * choice leaves the table alone.
 */
#include "compiler/diagnostics/diagnostic-color.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "compiler/diagnostics/diagnostic.h"
#include "core/util.h"

namespace diagnostic_color {

namespace {

// Adjacent literals join at compile time: "01;31" becomes ESC[01;31m followed by ESC[K.
#define SGR_START(parameters) "\033[" parameters "m\033[K"
#define COLOR_ENTRY(name, parameters) \
  { name, SGR_START(parameters), sizeof(name) - 1, false }

constexpr color_entry default_colors[color_count + 1] = {
    COLOR_ENTRY("error", "01;31"),      COLOR_ENTRY("warning", "01;35"),
    COLOR_ENTRY("note", "01;36"),       COLOR_ENTRY("range1", "32"),
    COLOR_ENTRY("range2", "34"),        COLOR_ENTRY("locus", "01"),
    COLOR_ENTRY("quote", "01"),         COLOR_ENTRY("path", "01;36"),
    COLOR_ENTRY("fnname", "01;32"),     COLOR_ENTRY("targs", "35"),
    COLOR_ENTRY("fixit-insert", "32"),  COLOR_ENTRY("fixit-delete", "31"),
    COLOR_ENTRY("diff-filename", "01"), COLOR_ENTRY("diff-hunk", "36"),
    COLOR_ENTRY("diff-delete", "31"),   COLOR_ENTRY("diff-insert", "32"),
    COLOR_ENTRY("type-diff", "01;32"),  COLOR_ENTRY("valid", "01;32"),
    COLOR_ENTRY("invalid", "01;31"),    {nullptr, nullptr, 0, false},
};

#undef COLOR_ENTRY
#undef SGR_START

// The working copy; its last element is the null name that ends the search in find_color.
color_entry colors[color_count + 1] = {
    default_colors[0],  default_colors[1],  default_colors[2],  default_colors[3],
    default_colors[4],  default_colors[5],  default_colors[6],  default_colors[7],
    default_colors[8],  default_colors[9],  default_colors[10], default_colors[11],
    default_colors[12], default_colors[13], default_colors[14], default_colors[15],
    default_colors[16], default_colors[17], default_colors[18], default_colors[19],
};

color_entry* find_color(const char* name, size_t length) {
  for (color_entry* entry = colors; entry->name != nullptr; ++entry) {
    // Lengths are compared first, so "err" does not match error and memcmp stays inside both
    // names.
    if (entry->name_length == length && std::memcmp(entry->name, name, length) == 0) return entry;
  }
  return nullptr;
}

void set_sequence(color_entry* entry, const char* value, size_t length) {
  // Two bytes for ESC[, then after the value m, ESC[K and the terminating zero make 7. A value of
  // "01;33" takes 12.
  char* sequence = static_cast<char*>(Util::checked_malloc(length + 7));
  char* out = sequence;
  *out++ = '\033';
  *out++ = '[';
  std::memcpy(out, value, length);
  out += length;
  std::memcpy(out, "m\033[K", 5);
  // Only sequences made here are freed; the defaults are string literals.
  if (entry->sequence_owned) std::free(const_cast<char*>(entry->sequence));
  entry->sequence = sequence;
  entry->sequence_owned = true;
}

bool is_equal(const char* text, const char* expected) {
  return text != nullptr && std::strcmp(text, expected) == 0;
}

// TERM unset or "dumb", or standard error not a terminal.
bool no_capable_terminal() {
  const char* term = std::getenv("TERM");
  return term == nullptr || std::strcmp(term, "dumb") == 0 || !isatty(STDERR_FILENO);
}

}  // namespace

const char* color_start_sequence(bool show_color, const char* name, size_t length) {
  if (!show_color) return "";
  const color_entry* entry = find_color(name, length);
  return entry == nullptr ? "" : entry->sequence;
}

const char* color_stop_sequence(bool show_color) { return show_color ? "\033[m\033[K" : ""; }

bool colorize_init(int mode) {
  switch (mode) {
    case color_never:
      return false;
    case color_always:
      return parse_color_overrides();
    case color_auto:
      // Leaves before the variable is read, so the table keeps its state when colour is off.
      if (no_capable_terminal()) return false;
      return parse_color_overrides();
    default:
      ICE_FAIL("colorize_init");
  }
}

// Works through NAME=VALUE entries separated by ':'. An entry takes effect when its end is
// reached, so the first malformed one stops the parsing while those before it stay applied:
// "warning=35:error=1x" changes warning only.
bool parse_color_overrides() {
  const char* text = std::getenv("ZQL_COLORS");
  if (text == nullptr) return true;
  if (*text == '\0') return false;
  const char* name = text;      // start of the entry's name
  const char* value = nullptr;  // start of its value, once past '='
  for (const char* p = text;; ++p) {
    const char c = *p;
    if (c == '=') {
      if (p == name || value != nullptr) return true;
      value = p + 1;
    } else if (c == ':' || c == '\0') {
      if (value != nullptr) {
        // VALUE points past the '=', so in "error=31" the name has 6 - 1 = 5 bytes.
        color_entry* entry = find_color(name, static_cast<size_t>(value - 1 - name));
        if (entry != nullptr) set_sequence(entry, value, static_cast<size_t>(p - value));
      }
      // Tested after the entry is applied, as the last one may have no ':' behind it.
      if (c == '\0') return true;
      name = p + 1;
      value = nullptr;
    } else if (value != nullptr && !(c >= '0' && c <= '9') && c != ';') {
      return true;
    }
  }
}

int determine_url_format(int mode) {
  switch (mode) {
    case color_never:
      return url_none;
    case color_always:
      return url_format_from_env();
    case color_auto: {
      if (no_capable_terminal()) return url_none;
      const char* colorterm = std::getenv("COLORTERM");
      // These two win over the URL variables asked below.
      if (is_equal(colorterm, "xfce4-terminal") || is_equal(colorterm, "gnome-terminal")) {
        return url_none;
      }
      if (std::getenv("ZQL_URLS") != nullptr || std::getenv("TERM_URLS") != nullptr) {
        return url_format_from_env();
      }
      if (colorterm != nullptr) return url_format_from_env();
      const char* term = std::getenv("TERM");
      // Reached only with COLORTERM and both URL variables unset.
      if (is_equal(term, "xterm") || is_equal(term, "linux")) return url_none;
      return url_format_from_env();
    }
    default:
      ICE_FAIL("determine_url_format");
  }
}

int url_format_from_env() {
  const char* value = std::getenv("ZQL_URLS");
  // TERM_URLS counts only when ZQL_URLS is unset; an empty ZQL_URLS hides it and gives no links.
  if (value == nullptr) value = std::getenv("TERM_URLS");
  if (value == nullptr) return url_bel;
  if (*value == '\0' || std::strcmp(value, "no") == 0) return url_none;
  if (std::strcmp(value, "st") == 0) return url_st;
  return url_bel;
}

const color_entry* color_table() { return colors; }

void reset_color_table() {
  for (int i = 0; i < color_count; ++i) {
    if (colors[i].sequence_owned) std::free(const_cast<char*>(colors[i].sequence));
    // The copy also clears sequence_owned, so a second reset frees nothing twice.
    colors[i] = default_colors[i];
  }
}

}  // namespace diagnostic_color
