/*
 * Picks the character for joints, lines, corners and arrows, and paints vertical arrows. Joints
 * come from rules in the ASCII theme and from a table in the Unicode one; other cells are looked
 * up by kind. The arrow painter asks the theme it is given for head and shaft, then writes cells
 * to the canvas.
 */
#include "compiler/diagnostics/text-art/theme.h"

#include "compiler/diagnostics/diagnostic.h"

namespace text_art {

namespace {

constexpr uint32_t last_cell_kind = cell_down_arrow_shaft;

const char ascii_cells[last_cell_kind + 1] = {'|', '~', '|', '+', '+', '|', '|', '-', '|',
                                              '+', '+', '+', '+', '^', '|', 'v', '|'};

const cppchar_t unicode_cells[last_cell_kind + 1] = {
    0x251C, 0x2500, 0x253C, 0x252C, 0x2534, 0x2502, 0x2524, 0x2500, 0x2502,
    0x256D, 0x256E, 0x2570, 0x256F, '^',    0x2502, 'v',    0x2502,
};

// By 8 times up, 4 times down, 2 times left and right.
const cppchar_t unicode_joints[16] = {
    ' ',    0x2576, 0x2574, 0x2500, 0x2577, 0x250C, 0x2510, 0x252C,
    0x2575, 0x2514, 0x2518, 0x2534, 0x2502, 0x251C, 0x2524, 0x253C,
};

}  // namespace

styled_unichar ascii_art_theme::joint_character(unsigned flags) const {
  const bool up = (flags & joint_up) != 0;
  const bool down = (flags & joint_down) != 0;
  const bool left = (flags & joint_left) != 0;
  const bool right = (flags & joint_right) != 0;
  char c;
  // Only a straight run keeps its line character: up with down gives '|', left with right gives
  // '-'. Corners, branches and lone directions give '+'.
  if (up) {
    c = down && !left && !right ? '|' : '+';
  } else if (left) {
    c = right && !down ? '-' : '+';
  } else {
    c = down || right ? '+' : ' ';
  }
  return styled_unichar(static_cast<cppchar_t>(c));
}

cppchar_t ascii_art_theme::get_cppchar(uint32_t kind) const {
  ICE_CHECK(kind <= last_cell_kind, "get_cppchar");
  return static_cast<cppchar_t>(ascii_cells[kind]);
}

styled_unichar unicode_art_theme::joint_character(unsigned flags) const {
  // The flag bits are weighted in the opposite order to the table, so each is mapped separately:
  // down and right are flags 2 + 8 = 10, but index 4 + 1 = 5, which is 0x250C.
  const unsigned index = ((flags & joint_up) != 0 ? 8 : 0) + ((flags & joint_down) != 0 ? 4 : 0) +
                         ((flags & joint_left) != 0 ? 2 : 0) + ((flags & joint_right) != 0 ? 1 : 0);
  return styled_unichar(unicode_joints[index]);
}

cppchar_t unicode_art_theme::get_cppchar(uint32_t kind) const {
  ICE_CHECK(kind <= last_cell_kind, "get_cppchar");
  return unicode_cells[kind];
}

void paint_vertical_arrow(const art_theme& theme, art_canvas& canvas, int32_t x, int32_t first_row,
                          int32_t end_row, bool pointing_down, uint32_t style_id) {
  // Checked before the loop, so a bad style stops even an arrow of no rows.
  ICE_CHECK(style_id < style_id_limit, "styled_unichar");
  const cppchar_t head =
      theme.get_cppchar(pointing_down ? cell_down_arrow_head : cell_up_arrow_head);
  const cppchar_t shaft =
      theme.get_cppchar(pointing_down ? cell_down_arrow_shaft : cell_up_arrow_shaft);
  const int32_t count = end_row - first_row;
  for (int32_t i = 0; i < count; ++i) {
    // Runs from tail to head, so the last step paints the head either way: rows 1 to 3 pointing up
    // go 3, 2, 1.
    const int32_t y = pointing_down ? first_row + i : end_row - 1 - i;
    paint_cell(canvas, {x, y}, styled_unichar(i == count - 1 ? head : shaft, false, style_id));
  }
}

}  // namespace text_art
