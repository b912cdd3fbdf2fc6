// Text art: character cells with a style, colours and styles, the registry
// that numbers the distinct styles of a drawing, and the canvas, a
// rectangle of cells that is painted and then printed.
#pragma once

#include <cstdint>
#include <vector>

namespace text_art {

using cppchar_t = uint32_t;

// The character that asks for the emoji presentation of the one before it.
inline constexpr cppchar_t emoji_variant_selector = 0xFE0F;

// The highest style id a cell can hold, plus one.
inline constexpr uint32_t style_id_limit = 128;

// One character cell: the code point, whether it is printed with the emoji
// variant selector after it, its style id, and the combining characters
// that belong to it.
class styled_unichar {
 public:
  // A space in the default style.
  styled_unichar() = default;
  // STYLE_ID must be below 128.
  explicit styled_unichar(cppchar_t code, bool emoji = false, uint32_t style_id = 0);

  cppchar_t get_code() const { return word_ & code_mask; }
  bool emoji_variant_p() const { return (word_ >> emoji_shift & 1) != 0; }
  uint8_t get_style_id() const { return static_cast<uint8_t>(word_ >> style_shift); }
  void set_emoji_variant() { word_ |= 1u << emoji_shift; }
  void set_style_id(uint32_t style_id);

  void add_combining_char(cppchar_t code) { combining_.push_back(code); }
  const std::vector<cppchar_t>& get_combining_chars() const { return combining_; }

  // Whether the character takes two columns; its width must be 1 or 2.
  bool double_width_p() const;

  bool operator==(const styled_unichar& other) const = default;

 private:
  static constexpr uint32_t code_mask = 0xFFFFFF;
  static constexpr int emoji_shift = 24;
  static constexpr int style_shift = 25;
  uint32_t word_ = ' ';
  std::vector<cppchar_t> combining_;
};

// The columns a cell's character advances painting and printing by: 2 for
// a wide character, otherwise 1 (a character of no width, such as a
// combining mark that begins a text, takes a cell of its own).
int cell_advance(const styled_unichar& cell);

// The named colours of SGR.
enum named_color : uint32_t {
  color_default = 0,
  color_black = 1,
  color_red = 2,
  color_green = 3,
  color_yellow = 4,
  color_blue = 5,
  color_magenta = 6,
  color_cyan = 7,
  color_white = 8,
};

// A colour: named (with a bright flag), of the 256-colour palette, or true
// colour.
struct sgr_color {
  enum kind_type : uint32_t { kind_named = 0, kind_palette = 1, kind_true_color = 2 };

  uint32_t kind = kind_named;
  uint32_t index = color_default;  // named
  bool bright = false;             // named
  uint8_t palette_index = 0;       // palette
  uint8_t red = 0, green = 0, blue = 0;

  static sgr_color named(uint32_t index, bool bright = false);
  static sgr_color palette(uint8_t index);
  static sgr_color true_color(uint8_t red, uint8_t green, uint8_t blue);
};

// Equal kinds with equal values of that kind; an unknown kind is an
// internal error.
bool operator==(const sgr_color& a, const sgr_color& b);

struct art_style {
  bool bold = false;
  bool underscore = false;
  bool blink = false;
  sgr_color foreground;
  sgr_color background;
  std::vector<cppchar_t> link_target;  // empty: no hyperlink

  bool operator==(const art_style& other) const = default;
};

// Replaces STYLE's link target with TEXT, one code point per byte (bytes
// taken as unsigned).
void set_link_target(art_style& style, const char* text);

// The distinct styles of a drawing; a style's id is its index.  Id 0 is
// the default style; at most 127 styles are held.
struct art_style_registry {
  art_style_registry();
  const art_style& get_style(uint8_t id) const;
  uint32_t size() const { return static_cast<uint32_t>(styles.size()); }

  std::vector<art_style> styles;
};

inline constexpr uint32_t registry_capacity = 127;

// The id of an equal style, else of a new copy of STYLE; 0 when the
// registry is full.
uint8_t register_style(art_style_registry& registry, const art_style& style);

// Styled text: cells in reading order.
struct styled_text {
  std::vector<styled_unichar> chars;

  uint32_t size() const { return static_cast<uint32_t>(chars.size()); }
  bool operator==(const styled_text& other) const = default;
};

struct canvas_coord {
  int32_t x;
  int32_t y;
};

struct canvas_size {
  int32_t width;
  int32_t height;
};

struct canvas_rect {
  canvas_coord top_left;
  canvas_size size;
};

}  // namespace text_art
