// Drawing themes: the characters of lines, joints, corners and arrows in
// ASCII, in Unicode box drawing, and in Unicode with emoji.
#pragma once

#include "compiler/diagnostics/text-art/canvas.h"
#include "compiler/diagnostics/text-art/types.h"

namespace text_art {

// The directions a joint's lines go from its cell.
enum joint_direction : unsigned {
  joint_up = 1,
  joint_down = 2,
  joint_left = 4,
  joint_right = 8,
};

// The kinds of cell a drawing asks a theme for.
enum art_cell_kind : uint32_t {
  cell_branch_right = 0,
  cell_axis_line = 1,
  cell_axis_cross = 2,
  cell_branch_down = 3,
  cell_branch_up = 4,
  cell_axis_vertical = 5,
  cell_branch_left = 6,
  cell_horizontal_line = 7,
  cell_vertical_line = 8,
  cell_corner_down_right = 9,
  cell_corner_down_left = 10,
  cell_corner_up_right = 11,
  cell_corner_up_left = 12,
  cell_up_arrow_head = 13,
  cell_up_arrow_shaft = 14,
  cell_down_arrow_head = 15,
  cell_down_arrow_shaft = 16,
};

class art_theme {
 public:
  virtual ~art_theme() = default;
  virtual bool uses_unicode() const = 0;
  virtual bool uses_emoji() const = 0;
  // The character joining lines in the directions FLAGS (joint_direction
  // bits), in style 0.
  virtual styled_unichar joint_character(unsigned flags) const = 0;
  // The character of KIND, which must be 16 or below.
  virtual cppchar_t get_cppchar(uint32_t kind) const = 0;
};

class ascii_art_theme : public art_theme {
 public:
  bool uses_unicode() const override { return false; }
  bool uses_emoji() const override { return false; }
  styled_unichar joint_character(unsigned flags) const override;
  cppchar_t get_cppchar(uint32_t kind) const override;
};

class unicode_art_theme : public art_theme {
 public:
  bool uses_unicode() const override { return true; }
  bool uses_emoji() const override { return false; }
  styled_unichar joint_character(unsigned flags) const override;
  cppchar_t get_cppchar(uint32_t kind) const override;
};

class emoji_art_theme : public unicode_art_theme {
 public:
  bool uses_emoji() const override { return true; }
};

// Paints an arrow in column X over the rows FIRST_ROW to END_ROW - 1, its
// head in the last row when pointing down, else in the first.
void paint_vertical_arrow(const art_theme& theme, art_canvas& canvas, int32_t x, int32_t first_row,
                          int32_t end_row, bool pointing_down, uint32_t style_id);

}  // namespace text_art
