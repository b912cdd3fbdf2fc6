// Styled text from text with escape sequences: SGR sequences set the
// style of the characters that follow and OSC 8 sequences their hyperlink;
// combining characters and the emoji variant selector attach to the
// character before them.
#pragma once

#include <cstdarg>
#include <vector>

#include "compiler/diagnostics/pretty-print.h"
#include "compiler/diagnostics/text-art/types.h"

namespace text_art {

// The state of one parse.
struct styled_text_parser {
  enum state_type : uint32_t {
    state_text = 0,
    state_escape = 1,
    state_parameters = 2,
    state_intermediates = 3,
    state_command = 4,
  };

  explicit styled_text_parser(art_style_registry& registry) : registry(&registry) {}

  // Takes the next code point of the text, appending what it yields to
  // RESULT.
  void on_char(cppchar_t code, styled_text& result);

  art_style_registry* registry;
  art_style current_style;
  uint8_t current_id = 0;
  std::vector<uint8_t> parameter_bytes;
  std::vector<uint8_t> intermediate_bytes;
  std::vector<cppchar_t> command;
  uint32_t state = state_text;

 private:
  void emit(cppchar_t code, styled_text& result) const;
  void apply_sgr_parameters(cppchar_t final_byte);
  void end_command();
  void set_current_style(const art_style& style);
};

// Parses the UTF-8 TEXT (up to its NUL); bytes that are not valid UTF-8
// and unfinished escape sequences are dropped.
styled_text parse_sgr_styled_text(art_style_registry& registry, const char* text);

// The styled text of a message: FORMAT with its arguments formatted by a
// printer with colours and hyperlinks on and DECODER for the client's
// directives, then parsed.
styled_text styled_text_from_format(art_style_registry& registry,
                                    pretty_print::pp_format_decoder decoder, const char* format,
                                    va_list* arguments);
styled_text styled_text_from_format(art_style_registry& registry,
                                    pretty_print::pp_format_decoder decoder, const char* format,
                                    ...);

// One character in style 0.
styled_text styled_text_of_char(cppchar_t code, bool emoji = false);

// The display width of the text's characters.
int styled_text_width(const styled_text& text);

// Gives every character of TEXT its own style with LINK as the hyperlink.
void styled_text_set_link(art_style_registry& registry, styled_text& text, const char* link);

}  // namespace text_art
