/*
 * Keeps a grid of styled characters, stored row by row, that is painted cell by cell and then
 * printed as lines of text. A canvas must be initialised first, which sets its size, blank cells
 * and style registry. All painting and reading goes through one bounds-checked index, so drawing
 * outside the grid is an internal error and is not clipped. Printing walks each row up to its last
 * used column, emitting style changes only where the style differs.
 */
#include "compiler/diagnostics/text-art/canvas.h"

#include <cstdio>
#include <cstring>

#include "compiler/diagnostics/diagnostic-color.h"
#include "compiler/diagnostics/diagnostic.h"
#include "compiler/diagnostics/text-art/style.h"

namespace text_art {

namespace {

// Row-major: on a canvas 10 wide, {3, 2} is cell 3 + 2 * 10 = 23.
size_t get_idx(const art_canvas& canvas, canvas_coord coord) {
  ICE_CHECK(coord.x >= 0 && coord.x < canvas.width && coord.y >= 0 && coord.y < canvas.height,
            "get_idx");
  return static_cast<size_t>(coord.x) + static_cast<size_t>(coord.y) * canvas.width;
}

}  // namespace

const styled_unichar& art_canvas::get(canvas_coord coord) const {
  return cells[get_idx(*this, coord)];
}

void init_art_canvas(art_canvas& canvas, canvas_size size, const art_style_registry& registry) {
  ICE_CHECK(size.width >= 0 && size.height >= 0, "init_art_canvas");
  canvas.width = size.width;
  canvas.height = size.height;
  canvas.cells.assign(static_cast<size_t>(size.width) * size.height, styled_unichar());
  // Only the address is kept, so the registry must outlive the canvas.
  canvas.registry = &registry;
}

void paint_cell(art_canvas& canvas, canvas_coord coord, const styled_unichar& cell) {
  canvas.cells[get_idx(canvas, coord)] = cell;
}

// A double-width character moves on by two, leaving the cell under its right half as it was. Text
// that runs past the right edge fails the index check.
void paint_styled_text(art_canvas& canvas, canvas_coord coord, const styled_text& text) {
  for (const styled_unichar& cell : text.chars) {
    paint_cell(canvas, coord, cell);
    coord.x += cell_advance(cell);
  }
}

void fill_rect(art_canvas& canvas, canvas_rect rect, const styled_unichar& cell) {
  for (int32_t y = rect.top_left.y; y < rect.top_left.y + rect.size.height; ++y)
    for (int32_t x = rect.top_left.x; x < rect.top_left.x + rect.size.width; ++x)
      paint_cell(canvas, {x, y}, cell);
}

void fill_with_stars(art_canvas& canvas) {
  fill_rect(canvas, {{0, 0}, {canvas.width, canvas.height}}, styled_unichar('*'));
}

// A space with a style counts as used, since it may be visible. A blank row gives -1, so printing
// skips its cells.
int32_t last_used_column(const art_canvas& canvas, int32_t y) {
  for (int32_t x = canvas.width - 1; x >= 0; --x) {
    const styled_unichar& cell = canvas.get({x, y});
    if (cell.get_code() != ' ' || cell.get_style_id() != 0) return x;
  }
  return -1;
}

void print_canvas(const art_canvas& canvas, pp_writer* printer, const char* prefix) {
  for (int32_t y = 0; y < canvas.height; ++y) {
    if (prefix != nullptr) pretty_print::pw_put_text(printer, prefix);
    // Each row is built in its own writer so that trailing spaces can be cut without touching the
    // prefix.
    pp_writer row;
    pretty_print::pw_init(&row, 0);
    row.show_color = printer->show_color;
    row.url_format = printer->url_format;
    uint8_t current = 0;
    const int32_t end = last_used_column(canvas, y);
    int32_t x = 0;
    while (x <= end) {
      const styled_unichar& cell = canvas.get({x, y});
      if (cell.get_style_id() != current) {
        print_any_style_changes(*canvas.registry, &row, current, cell.get_style_id());
        current = cell.get_style_id();
      }
      pretty_print::pw_put_code_point(&row, cell.get_code());
      if (cell.emoji_variant_p()) pretty_print::pw_put_code_point(&row, emoji_variant_selector);
      ++x;
      // The cell under the right half of a wide character is not printed,
      // nor the one after a wide character standing there.
      if (cell_advance(cell) == 2) {
        while (x < end && cell_advance(canvas.get({x, y})) == 2) ++x;
        // When a wide character is in the last used column, x is already past end, and the x < end
        // test above prevents reading beyond the row.
        ++x;
      }
    }
    // Back to the plain style, so none carries over into the next line or its prefix.
    print_any_style_changes(*canvas.registry, &row, current, 0);
    const char* text = pretty_print::pw_finished_text(&row);
    size_t length = std::strlen(text);
    while (length > 0 && text[length - 1] == ' ') --length;
    pretty_print::pw_append_raw(printer, text, text + length);
    pretty_print::pw_end_line(printer);
    pretty_print::pw_destroy(&row);
  }
}

void print_canvas_to_stderr(const art_canvas& canvas, bool styled) {
  pp_writer printer;
  pretty_print::pw_init(&printer, 0);
  if (styled) {
    printer.show_color = true;
    printer.url_format = diagnostic_color::determine_url_format(diagnostic_color::color_auto);
  }
  print_canvas(canvas, &printer, nullptr);
  std::fprintf(stderr, "%s\n", pretty_print::pw_finished_text(&printer));
  pretty_print::pw_destroy(&printer);
}

}  // namespace text_art
