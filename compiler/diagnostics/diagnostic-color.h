// Colours and terminal hyperlinks of the diagnostics.
//
// A table of 19 named colours holds the SGR start sequence of each; the
// ZQL_COLORS variable may replace them.  The engine decides once, when it
// is set up, whether colour is shown and which hyperlink format is used,
// each for the modes never, always and auto.
#pragma once

#include <cstddef>

namespace diagnostic_color {

// The modes of the colour and hyperlink decisions.
enum color_mode : int { color_never = 0, color_always = 1, color_auto = 2 };

// Hyperlink formats: none, OSC 8 ended by ST (ESC '\'), OSC 8 ended by BEL.
enum url_format : int { url_none = 0, url_st = 1, url_bel = 2 };

struct color_entry {
  const char* name;
  const char* sequence;
  unsigned char name_length;
  bool sequence_owned;
};

// The number of named colours in the table.
inline constexpr int color_count = 19;

// The start sequence of the colour NAME (LENGTH bytes): the empty text
// without colour or for an unknown name.  Never freed by callers.
const char* color_start_sequence(bool show_color, const char* name, size_t length);
// "\033[m\033[K" with colour, else the empty text.
const char* color_stop_sequence(bool show_color);

// Whether colour is shown in MODE; the always and auto modes apply
// ZQL_COLORS to the table.
bool colorize_init(int mode);
// Applies ZQL_COLORS to the table; false when it turns colour off.
bool parse_color_overrides();

// The hyperlink format of MODE, and the one the URL variables ask for.
int determine_url_format(int mode);
int url_format_from_env();

// The table, for tests: COLOR_COUNT entries and a terminating one.
const color_entry* color_table();
// Puts the default sequences back, releasing the replaced ones.
void reset_color_table();

}  // namespace diagnostic_color
