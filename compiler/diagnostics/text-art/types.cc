/*
 * Packs character, emoji flag and style id into one word per cell, builds and compares colours,
 * and numbers distinct styles. A style is registered first, and the id returned is what cells
 * carry and what get_style turns back into the style. Ids are vector indexes, so they hold only
 * while styles are appended and not reordered.
 */
#include "compiler/diagnostics/text-art/types.h"

#include "compiler/cpp/charset.h"
#include "compiler/diagnostics/diagnostic.h"

namespace text_art {

styled_unichar::styled_unichar(cppchar_t code, bool emoji, uint32_t style_id) {
  ICE_CHECK(style_id < style_id_limit, "styled_unichar");
  // The code takes bits 0-23, the emoji flag bit 24 and the style bits 25-31: 'A' in style 5 is
  // 0x0A000041. A style of 128 would be shifted out of the word, hence the check.
  word_ = (code & code_mask) | (emoji ? 1u << emoji_shift : 0) | style_id << style_shift;
}

void styled_unichar::set_style_id(uint32_t style_id) {
  ICE_CHECK(style_id < style_id_limit, "styled_unichar");
  word_ = (word_ & ~(0x7Fu << style_shift)) | style_id << style_shift;
}

bool styled_unichar::double_width_p() const {
  const int width = charset::codepoint_display_width(get_code());
  // Stricter than cell_advance, which counts a character of width 0 as one column; here it is an
  // internal error.
  ICE_CHECK(width == 1 || width == 2, "double_width_p");
  return width == 2;
}

int cell_advance(const styled_unichar& cell) {
  return charset::codepoint_display_width(cell.get_code()) == 2 ? 2 : 1;
}

sgr_color sgr_color::named(uint32_t index, bool bright) {
  sgr_color color;
  color.index = index;
  color.bright = bright;
  return color;
}

sgr_color sgr_color::palette(uint8_t index) {
  sgr_color color;
  color.kind = kind_palette;
  color.palette_index = index;
  return color;
}

sgr_color sgr_color::true_color(uint8_t red, uint8_t green, uint8_t blue) {
  sgr_color color;
  color.kind = kind_true_color;
  color.red = red;
  color.green = green;
  color.blue = blue;
  return color;
}

bool operator==(const sgr_color& a, const sgr_color& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case sgr_color::kind_named:
      return a.index == b.index && a.bright == b.bright;
    case sgr_color::kind_palette:
      return a.palette_index == b.palette_index;
    case sgr_color::kind_true_color:
      return a.red == b.red && a.green == b.green && a.blue == b.blue;
    default:
      ICE_FAIL("operator==");
  }
}

void set_link_target(art_style& style, const char* text) {
  style.link_target.clear();
  // Without the cast, a byte such as 0xC3 would become 0xFFFFFFC3 where char is signed.
  for (const char* p = text; *p != '\0'; ++p)
    style.link_target.push_back(static_cast<unsigned char>(*p));
}

// Puts the default style at id 0, so cells that were given no style have an entry to look up.
art_style_registry::art_style_registry() { styles.emplace_back(); }

const art_style& art_style_registry::get_style(uint8_t id) const {
  ICE_CHECK(id < styles.size(), "get_style");
  return styles[id];
}

uint8_t register_style(art_style_registry& registry, const art_style& style) {
  for (uint32_t id = 0; id < registry.size(); ++id)
    if (registry.styles[id] == style) return static_cast<uint8_t>(id);
  // Tested after the search, so a full registry still finds the styles it holds. The last id given
  // out is 126, which fits a cell's seven bits.
  if (registry.size() >= registry_capacity) return 0;
  registry.styles.push_back(style);
  return static_cast<uint8_t>(registry.size() - 1);
}

}  // namespace text_art
