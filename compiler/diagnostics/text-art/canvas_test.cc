/*
 * Tests the way from styles to printed text: the escapes written between two styles, the registry
 * that turns styles into ids, and canvases that are painted and then printed. Small helpers build
 * the styles, and Printer holds a writer whose finished text is compared byte for byte. Cells
 * store style ids, so each canvas test makes a registry first and keeps it alive until printing is
 * done. Death tests cover bad coordinates, colours and style ids.
 */
#include "compiler/diagnostics/text-art/canvas.h"

#include <gtest/gtest.h>

#include <string>

#include "compiler/diagnostics/text-art/style.h"
#include "compiler/diagnostics/text-art/styled-string.h"

namespace text_art {
namespace {

// A printer without wrapping, with the given colour and URL settings.
class Printer {
 public:
  // URL_FORMAT 0 writes no hyperlinks, 1 ends them with ESC and a backslash, and 2 with BEL, as
  // the cases below expect.
  Printer(bool color, int url_format) {
    pretty_print::pw_init(&printer_, 0);
    printer_.show_color = color;
    printer_.url_format = url_format;
  }
  ~Printer() { pretty_print::pw_destroy(&printer_); }
  pp_writer* get() { return &printer_; }
  std::string text() { return pretty_print::pw_finished_text(&printer_); }

 private:
  pp_writer printer_;
};

art_style bold_red() {
  art_style style;
  style.bold = true;
  style.foreground = sgr_color::named(color_red);
  return style;
}

art_style with_background(sgr_color color) {
  art_style style;
  style.background = color;
  return style;
}

art_style with_foreground(sgr_color color) {
  art_style style;
  style.foreground = color;
  return style;
}

art_style with_link(const char* target) {
  art_style style;
  set_link_target(style, target);
  return style;
}

// An attribute in the old or the new style makes the sequence start at 00, with the new attributes
// and colours after it: default to bold red gives 00;01;31. With colours alone there is no 00, and
// the default colour writes no parameter, so red to default leaves the bare ESC [ m, which is a
// reset.
TEST(PrintChangesTest, WritesTheFewestParametersForEachChange) {
  art_style underscored_blinking;
  underscored_blinking.underscore = true;
  underscored_blinking.blink = true;
  underscored_blinking.background = sgr_color::named(color_white, true);
  const struct {
    art_style from, to;
    const char* expected;
  } cases[] = {
      {art_style(), bold_red(), "\033[00;01;31m\033[K"},
      {bold_red(), art_style(), "\033[00m\033[K"},
      {art_style(), with_background(sgr_color::palette(202)), "\033[48;5;202m\033[K"},
      {with_foreground(sgr_color::named(color_red)), art_style(), "\033[m\033[K"},
      {art_style(), with_foreground(sgr_color::true_color(1, 2, 255)), "\033[38;2;1;2;255m\033[K"},
      {art_style(), with_foreground(sgr_color::named(color_black, true)), "\033[90m\033[K"},
      {with_foreground(sgr_color::named(color_cyan)),
       with_background(sgr_color::named(color_green)), "\033[42m\033[K"},
      {art_style(), underscored_blinking, "\033[00;04;05;107m\033[K"},
      {art_style(), art_style(), ""},
  };
  for (const auto& c : cases) {
    Printer printer(true, 0);
    print_changes(printer.get(), c.from, c.to);
    EXPECT_EQ(printer.text(), c.expected) << c.expected;
  }
}

// Going from link x to link y closes x before it opens y, so two sequences come out; going from a
// link to none writes the closing one alone.
TEST(PrintChangesTest, LinksAreWrittenWithoutColourAndColoursOnlyWithIt) {
  const struct {
    bool color;
    int url_format;
    art_style from, to;
    const char* expected;
  } cases[] = {
      {false, 1, art_style(), with_link("http://a"), "\033]8;;http://a\033\\"},
      {false, 2, art_style(), with_link("http://a"), "\033]8;;http://a\a"},
      {false, 2, with_link("http://a"), art_style(), "\033]8;;\a"},
      {false, 1, with_link("x"), with_link("y"), "\033]8;;\033\\\033]8;;y\033\\"},
      {true, 0, art_style(), with_link("http://a"), ""},
      {false, 0, art_style(), bold_red(), ""},
  };
  for (const auto& c : cases) {
    Printer printer(c.color, c.url_format);
    print_changes(printer.get(), c.from, c.to);
    EXPECT_EQ(printer.text(), c.expected) << c.expected;
  }
}

// The byte 0xE9 is held as code point U+00E9 and so comes out as the two bytes C3 A9.
TEST(PrintChangesTest, LinkBytesAreCodePointsEncodedInUtf8) {
  Printer printer(false, 2);
  print_changes(printer.get(), art_style(), with_link("a\xe9"));
  EXPECT_EQ(printer.text(), "\033]8;;a\xc3\xa9\a");
}

TEST(StyleRegistryTest, SameStyleSameIdAndAFullRegistryGivesTheDefault) {
  art_style_registry registry;
  EXPECT_EQ(register_style(registry, art_style()), 0);
  EXPECT_EQ(register_style(registry, bold_red()), 1);
  EXPECT_EQ(register_style(registry, with_link("u")), 2);
  EXPECT_EQ(register_style(registry, bold_red()), 1);
  // Ids 0 to 2 are taken above, so palette colour i gets id i, and 126 fills the registry.
  for (int i = 3; i < 127; ++i)
    EXPECT_EQ(register_style(registry, with_foreground(sgr_color::palette(i))), i);
  // A 128th style finds no room and gets id 0 without growing the registry, while styles already
  // held are still found.
  EXPECT_EQ(register_style(registry, with_foreground(sgr_color::palette(200))), 0);
  EXPECT_EQ(registry.size(), 127u);
  EXPECT_EQ(register_style(registry, with_foreground(sgr_color::palette(126))), 126);
}

TEST(ColourTest, EqualityComparesTheFieldsOfTheKind) {
  EXPECT_TRUE(sgr_color::named(color_red) == sgr_color::named(color_red));
  EXPECT_FALSE(sgr_color::named(color_red) == sgr_color::named(color_red, true));
  // Red is index 2 among the named colours, so this pair differs in kind and not in number.
  EXPECT_FALSE(sgr_color::named(color_red) == sgr_color::palette(2));
  EXPECT_TRUE(sgr_color::palette(7) == sgr_color::palette(7));
  EXPECT_FALSE(sgr_color::true_color(1, 2, 3) == sgr_color::true_color(1, 2, 4));
}

TEST(ColourDeathTest, UnknownKindsAndIndexesAreInternalErrors) {
  sgr_color odd;
  // Kind 3 is none of the kinds that print_sgr handles, so it ends in the default case there.
  odd.kind = 3;
  EXPECT_DEATH((void)(odd == odd), "in operator==, at text-art/types.cc:");
  Printer printer(true, 0);
  bool separator = false;
  EXPECT_DEATH(print_sgr(odd, printer.get(), true, &separator), "in print_sgr");
  // Index 9 is one past color_white, the last row of the parameter table.
  EXPECT_DEATH(print_sgr(sgr_color::named(9), printer.get(), true, &separator), "in print_sgr");
}

TEST(StyleFromColourNameTest, ParsesTheColourSequence) {
  // The sequence for this name is parsed into a style, here bold red; a name the table lacks gives
  // the default style.
  const art_style error = get_style_from_color_cap_name("error");
  EXPECT_TRUE(error.bold);
  EXPECT_TRUE(error.foreground == sgr_color::named(color_red));
  EXPECT_TRUE(get_style_from_color_cap_name("no-such-colour") == art_style());
}

// Paints each row as styled text parsed from its escapes and prints the
// canvas.
std::string paint_and_print(const std::vector<const char*>& rows, int32_t width, bool color,
                            int url_format, const char* prefix) {
  // Declared before the canvas, so it is destroyed after the canvas that points to it.
  art_style_registry registry;
  art_canvas canvas;
  init_art_canvas(canvas, {width, static_cast<int32_t>(rows.size())}, registry);
  for (size_t y = 0; y < rows.size(); ++y)
    paint_styled_text(canvas, {0, static_cast<int32_t>(y)},
                      parse_sgr_styled_text(registry, rows[y]));
  Printer printer(color, url_format);
  print_canvas(canvas, printer.get(), prefix);
  return printer.text();
}

// The canvas is 6 columns wide and each row here is shorter, so every row ends in unpainted cells
// and the expected text shows where printing stops.
TEST(PrintCanvasTest, Goldens) {
  const struct {
    std::vector<const char*> rows;
    bool color;
    int url_format;
    const char* prefix;
    const char* expected;
  } cases[] = {
      // Trailing blanks of style 0 are cut; a blank row is an empty line.
      {{"ab  ", "", " c"}, false, 0, nullptr, "ab\n\n c\n"},
      {{"ab", ""}, false, 0, "> ", "> ab\n> \n"},
      // Styles change only where the style id changes, and each row ends
      // in the default style.
      {{"a\033[01;31mbc\033[md", "\033[32mx"},
       true,
       0,
       nullptr,
       "a\033[00;01;31m\033[Kbc\033[00m\033[Kd\n\033[32m\033[Kx\033[m\033[K\n"},
      // Styled trailing blanks are printed, then the return to the default.
      {{"a\033[44m  "}, true, 0, nullptr, "a\033[44m\033[K  \033[m\033[K\n"},
      {{"a\033[44m  "}, false, 0, nullptr, "a\n"},
      // Without colour, hyperlinks are still written.
      {{"\033[01m\033]8;;http://x\033\\ln\033]8;;\033\\k"},
       false,
       1,
       nullptr,
       "\033]8;;http://x\033\\ln\033]8;;\033\\k\n"},
      {{"\033]8;;u\aln\033]8;;\ak"}, true, 2, nullptr, "\033]8;;u\aln\033]8;;\ak\n"},
      // A wide character is printed once; the emoji flag adds U+FE0F.
      {{"\xe6\x97\xa5"
        "b",
        "\xe2\x9d\xa4\xef\xb8\x8f!"},
       false,
       0,
       nullptr,
       "\xe6\x97\xa5"
       "b\n\xe2\x9d\xa4\xef\xb8\x8f!\n"},
      // Combining characters stay in their cell and are not printed.
      {{"e\xcc\x81x"}, false, 0, nullptr, "ex\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(paint_and_print(c.rows, 6, c.color, c.url_format, c.prefix), c.expected)
        << c.expected;
  }
}

// Cells covered by the right half of a wide character hold a '.' that must not appear. In row 0
// these are columns 1 and 4, which leaves columns 0, 2 and 3 to print.
TEST(PrintCanvasTest, TheCellUnderAWideCharacterIsNotPrinted) {
  art_style_registry registry;
  art_canvas canvas;
  init_art_canvas(canvas, {5, 2}, registry);
  fill_rect(canvas, {{0, 0}, {5, 2}}, styled_unichar('.'));
  paint_cell(canvas, {0, 0}, styled_unichar(0x65E5));
  paint_cell(canvas, {3, 0}, styled_unichar(0x672C));
  // A wide character under the right half is skipped with the cell after.
  paint_cell(canvas, {0, 1}, styled_unichar(0x65E5));
  // Columns 1 and 2 both drop out, so row 1 prints columns 0, 3 and 4: the wide character, 'a' and
  // '.'.
  paint_cell(canvas, {1, 1}, styled_unichar(0x672C));
  paint_cell(canvas, {3, 1}, styled_unichar('a'));
  Printer printer(false, 0);
  print_canvas(canvas, printer.get(), nullptr);
  EXPECT_EQ(printer.text(),
            "\xe6\x97\xa5.\xe6\x9c\xac\n\xe6\x97\xa5"
            "a.\n");
}

TEST(CanvasTest, PaintingFillingAndTheLastUsedColumn) {
  art_style_registry registry;
  const uint8_t red = register_style(registry, with_foreground(sgr_color::named(color_red)));
  art_canvas canvas;
  init_art_canvas(canvas, {4, 3}, registry);
  EXPECT_EQ(last_used_column(canvas, 0), -1);
  // A rectangle is a corner and a size: this one covers columns 1 and 2 of rows 1 and 2.
  fill_rect(canvas, {{1, 1}, {2, 2}}, styled_unichar('#'));
  // A width of 0 fills nothing, so no '!' appears in the output below.
  fill_rect(canvas, {{0, 0}, {0, 3}}, styled_unichar('!'));
  // A space in a style other than 0 counts as used, which makes column 0 the last used one of row
  // 0.
  paint_cell(canvas, {0, 0}, styled_unichar(' ', false, red));
  styled_unichar accented('e');
  accented.add_combining_char(0x301);
  paint_cell(canvas, {3, 2}, accented);
  EXPECT_EQ(last_used_column(canvas, 0), 0);
  EXPECT_EQ(last_used_column(canvas, 1), 2);
  EXPECT_EQ(last_used_column(canvas, 2), 3);
  EXPECT_EQ(canvas.get({3, 2}).get_combining_chars().size(), 1u);
  Printer printer(false, 0);
  print_canvas(canvas, printer.get(), "|");
  // With colour off the red space is not printed, so row 0 is the bare prefix although its last
  // used column is 0.
  EXPECT_EQ(printer.text(), "|\n| ##\n| ##e\n");
  fill_with_stars(canvas);
  Printer stars(false, 0);
  print_canvas(canvas, stars.get(), nullptr);
  EXPECT_EQ(stars.text(), "****\n****\n****\n");
}

// One empty line follows the canvas rows on standard error. The third column is never painted and
// is cut, and the styled form closes the bold of 'b' before the line ends.
TEST(CanvasTest, PrintedToStandardErrorPlainOrStyled) {
  art_style_registry registry;
  art_canvas canvas;
  init_art_canvas(canvas, {3, 1}, registry);
  paint_styled_text(canvas, {0, 0}, parse_sgr_styled_text(registry, "a\033[1mb"));
  testing::internal::CaptureStderr();
  print_canvas_to_stderr(canvas, false);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "ab\n\n");
  testing::internal::CaptureStderr();
  print_canvas_to_stderr(canvas, true);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "a\033[00;01m\033[Kb\033[00m\033[K\n\n");
}

TEST(CanvasDeathTest, PaintedTextDoesNotWrap) {
  art_style_registry registry;
  art_canvas canvas;
  init_art_canvas(canvas, {3, 2}, registry);
  // Two characters from column 1 just fill the row. In the next call the third one would be in
  // column 3, which stops in get_idx instead of moving on to another row.
  paint_styled_text(canvas, {1, 0}, parse_sgr_styled_text(registry, "xy"));
  EXPECT_DEATH(paint_styled_text(canvas, {1, 1}, parse_sgr_styled_text(registry, "xyz")),
               "in get_idx, at text-art/canvas.cc:");
}

TEST(CanvasDeathTest, OutOfRangeCellsAndStyleIdsAreInternalErrors) {
  art_style_registry registry;
  art_canvas canvas;
  init_art_canvas(canvas, {2, 2}, registry);
  // Each coordinate is one step outside the 2 by 2 canvas, on a different side.
  for (canvas_coord coord :
       {canvas_coord{-1, 0}, canvas_coord{2, 0}, canvas_coord{0, -1}, canvas_coord{0, 2}})
    EXPECT_DEATH(paint_cell(canvas, coord, styled_unichar('x')), "in get_idx");
  EXPECT_DEATH(styled_unichar('x', false, 128), "in styled_unichar, at text-art/types.cc:");
  // U+0301 is a combining mark without a column of its own, so asking whether it is double width
  // is an internal error.
  EXPECT_DEATH(styled_unichar(0x301).double_width_p(), "in double_width_p");
}

TEST(StyledUnicharTest, FieldsShareOneWord) {
  // The highest code point, the flag and style id 127 together would show a field that spills into
  // its neighbour; setting the id again must leave the code as it was.
  styled_unichar cell(0x10FFFF, true, 127);
  EXPECT_EQ(cell.get_code(), 0x10FFFFu);
  EXPECT_TRUE(cell.emoji_variant_p());
  EXPECT_EQ(cell.get_style_id(), 127);
  cell.set_style_id(3);
  EXPECT_EQ(cell.get_code(), 0x10FFFFu);
  EXPECT_EQ(cell.get_style_id(), 3);
  EXPECT_TRUE(styled_unichar(0x65E5).double_width_p());
  EXPECT_FALSE(styled_unichar('a').double_width_p());
}

}  // namespace
}  // namespace text_art
