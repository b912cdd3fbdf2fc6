// The escape output of text-art styles: SGR sequences for the changes of
// attributes and colours between two styles, and OSC 8 sequences for their
// hyperlinks.
#pragma once

#include "compiler/diagnostics/pretty-print.h"
#include "compiler/diagnostics/text-art/types.h"

namespace text_art {

using pretty_print::pp_writer;

// Writes what turns the style OLD_ID of REGISTRY into NEW_ID; nothing when
// the ids are equal.
void print_any_style_changes(const art_style_registry& registry, pp_writer* printer, uint8_t old_id,
                             uint8_t new_id);
// Writes the change from OLD to NEW: colours and attributes when the
// printer shows colour, hyperlinks when it has a URL format.
void print_changes(pp_writer* printer, const art_style& old_style, const art_style& new_style);
// Writes the SGR parameters of COLOR as a foreground or background, with a
// ';' first when *SEPARATOR is set; sets it once something is written.
void print_sgr(const sgr_color& color, pp_writer* printer, bool foreground, bool* separator);

// The style that the colour NAME of the colour table stands for.
art_style get_style_from_color_cap_name(const char* name);

}  // namespace text_art
