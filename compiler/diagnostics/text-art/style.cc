/*
 * Writes the escape sequences that take a terminal from one text style to another.
 * print_any_style_changes looks up two ids and hands their styles to print_changes, which writes
 * one SGR sequence for attributes and colours, using print_sgr for each colour, and then handles
 * the hyperlink. A separator flag is passed along so that a ';' stands just between parameters.
 * get_style_from_color_cap_name goes the other way, from an escape sequence to a style, by way of
 * the parser.
 */
#include "compiler/diagnostics/text-art/style.h"

#include <cstdio>
#include <cstring>

#include "compiler/diagnostics/diagnostic-color.h"
#include "compiler/diagnostics/diagnostic.h"
#include "compiler/diagnostics/text-art/styled-string.h"

namespace text_art {

namespace {

// The SGR parameters of the named colours 0 to 8: foreground, bright
// foreground, background and bright background.
const char* const named_parameters[9][4] = {
    {"", "", "", ""},          {"30", "90", "40", "100"}, {"31", "91", "41", "101"},
    {"32", "92", "42", "102"}, {"33", "93", "43", "103"}, {"34", "94", "44", "104"},
    {"35", "95", "45", "105"}, {"36", "96", "46", "106"}, {"37", "97", "47", "107"},
};

// Sets the flag even when it writes nothing, so the caller must write a parameter right after this
// call.
void put_separator(pp_writer* printer, bool* separator) {
  if (*separator) pretty_print::pw_put_char(printer, ';');
  *separator = true;
}

}  // namespace

void print_sgr(const sgr_color& color, pp_writer* printer, bool foreground, bool* separator) {
  char text[32];
  switch (color.kind) {
    case sgr_color::kind_palette:
      put_separator(printer, separator);
      pretty_print::pw_put_text(printer, foreground ? "38" : "48");
      std::snprintf(text, sizeof text, ";5;%i", color.palette_index);
      pretty_print::pw_put_text(printer, text);
      return;
    case sgr_color::kind_true_color:
      put_separator(printer, separator);
      pretty_print::pw_put_text(printer, foreground ? "38" : "48");
      // With channels up to 255 the longest text, ;2;255;255;255, takes 15 bytes with its NUL.
      std::snprintf(text, sizeof text, ";2;%i;%i;%i", color.red, color.green, color.blue);
      pretty_print::pw_put_text(printer, text);
      return;
    case sgr_color::kind_named: {
      ICE_CHECK(color.index <= color_white, "print_sgr");
      // Bright red as a background is row 2, column 2 + 1, which is 101.
      const char* parameter = named_parameters[color.index][(foreground ? 0 : 2) + color.bright];
      // The default colour has no parameter; returning before put_separator keeps a stray ';' out
      // of the sequence.
      if (*parameter == '\0') return;
      put_separator(printer, separator);
      pretty_print::pw_put_text(printer, parameter);
      return;
    }
    default:
      ICE_FAIL("print_sgr");
  }
}

void print_changes(pp_writer* printer, const art_style& old_style, const art_style& new_style) {
  const bool attributes_differ = old_style.bold != new_style.bold ||
                                 old_style.underscore != new_style.underscore ||
                                 old_style.blink != new_style.blink;
  if (printer->show_color &&
      (attributes_differ || !(old_style.foreground == new_style.foreground) ||
       !(old_style.background == new_style.background))) {
    pretty_print::pw_put_text(printer, "\033[");
    bool separator = false;
    // Attributes are turned off by starting over: 00 clears everything, then the new attributes
    // and colours are written again. Bold to bold with underscore gives 00;01;04.
    if (old_style.bold || old_style.underscore || old_style.blink || new_style.bold ||
        new_style.underscore || new_style.blink) {
      pretty_print::pw_put_text(printer, "00");
      if (new_style.bold) pretty_print::pw_put_text(printer, ";01");
      if (new_style.underscore) pretty_print::pw_put_text(printer, ";04");
      if (new_style.blink) pretty_print::pw_put_text(printer, ";05");
      separator = true;
    }
    print_sgr(new_style.foreground, printer, true, &separator);
    print_sgr(new_style.background, printer, false, &separator);
    pretty_print::pw_put_text(printer, "m\033[K");
  }
  // Links are compared apart from colours, so a colour change inside a link does not close and
  // reopen it.
  if (old_style.link_target == new_style.link_target) return;
  // The old link is closed before a new one opens; with an empty new target nothing more is
  // written.
  if (!old_style.link_target.empty()) pretty_print::pp_finish_url(printer);
  if (printer->url_format == diagnostic_color::url_none || new_style.link_target.empty()) return;
  if (printer->url_format != diagnostic_color::url_st &&
      printer->url_format != diagnostic_color::url_bel)
    ICE_FAIL("print_changes");
  pretty_print::pw_put_text(printer, "\033]8;;");
  // Targets are held as code points, so each one is encoded as UTF-8 on the way out.
  for (cppchar_t code : new_style.link_target) pretty_print::pw_put_code_point(printer, code);
  pretty_print::pw_put_text(printer,
                            printer->url_format == diagnostic_color::url_st ? "\033\\" : "\a");
}

void print_any_style_changes(const art_style_registry& registry, pp_writer* printer, uint8_t old_id,
                             uint8_t new_id) {
  ICE_CHECK(printer != nullptr, "print_any_style_changes");
  if (old_id == new_id) return;
  const art_style& old_style = registry.get_style(old_id);
  const art_style& new_style = registry.get_style(new_id);
  // The registry gives equal styles one id, so different ids must stand for different styles.
  ICE_CHECK(!(old_style == new_style), "print_any_style_changes");
  print_changes(printer, old_style, new_style);
}

art_style get_style_from_color_cap_name(const char* name) {
  const char* sequence = diagnostic_color::color_start_sequence(true, name, std::strlen(name));
  ICE_CHECK(sequence != nullptr, "get_style_from_color_cap_name");
  art_style_registry registry;
  parse_sgr_styled_text(registry, sequence);
  // Each SGR number that is understood registers the style reached so far: 01;31 adds bold, then
  // bold red, and the last entry is the result. A sequence that sets nothing leaves the default
  // style at the back.
  return registry.styles.back();
}

}  // namespace text_art
