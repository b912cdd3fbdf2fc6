// The text-art canvas: a rectangle of styled cells, (0, 0) at the top
// left, painted cell by cell, with styled text or with filled rectangles,
// and printed one line a row with the fewest escape sequences between the
// cells' styles.
#pragma once

#include <vector>

#include "compiler/diagnostics/pretty-print.h"
#include "compiler/diagnostics/text-art/types.h"

namespace text_art {

using pretty_print::pp_writer;

struct art_canvas {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<styled_unichar> cells;  // row after row
  const art_style_registry* registry = nullptr;

  // The cell at COORD, which must lie inside the canvas.
  const styled_unichar& get(canvas_coord coord) const;
};

// Makes CANVAS SIZE large with every cell a space in the default style;
// REGISTRY gives the cells' style ids their meaning and outlives it.
void init_art_canvas(art_canvas& canvas, canvas_size size, const art_style_registry& registry);

void paint_cell(art_canvas& canvas, canvas_coord coord, const styled_unichar& cell);
// Paints TEXT along the row from COORD; a wide character leaves the cell
// to its right unchanged.  The row does not wrap.
void paint_styled_text(art_canvas& canvas, canvas_coord coord, const styled_text& text);
void fill_rect(art_canvas& canvas, canvas_rect rect, const styled_unichar& cell);
void fill_with_stars(art_canvas& canvas);

// The column of the row's last cell that is not a space in style 0, or -1.
int32_t last_used_column(const art_canvas& canvas, int32_t y);

// Appends the canvas to PRINTER, each row after PREFIX (when not null),
// with the colours and hyperlinks the printer shows.
void print_canvas(const art_canvas& canvas, pp_writer* printer, const char* prefix);
// Prints the canvas to standard error, styled as the terminal allows when
// STYLED.
void print_canvas_to_stderr(const art_canvas& canvas, bool styled);

}  // namespace text_art
