/*
 * Turns text with escape sequences into cells that carry style ids. parse_sgr_styled_text decodes
 * the UTF-8 and feeds each code point to on_char, a state machine that either emits a cell or
 * gathers the bytes of a sequence. When a sequence ends, the current style may change and is
 * registered, and the cells that follow take its id. Formatted messages go the same way: they are
 * printed with colours and links on, then parsed. The registry belongs to the caller, so several
 * texts can share its ids.
 */
#include "compiler/diagnostics/text-art/styled-string.h"

#include <cerrno>
#include <cstring>

#include "compiler/cpp/charset.h"
#include "compiler/diagnostics/diagnostic.h"

namespace text_art {

namespace {

constexpr cppchar_t escape = 27;
constexpr cppchar_t bell = 7;

// The numbers of SGR parameter bytes: each run of digits is one, every
// other byte separates.
std::vector<uint32_t> parameter_numbers(const std::vector<uint8_t>& bytes) {
  // Empty parameters yield no number, so 1;;4;5 gives 1, 4 and 5 with no 0 between them.
  std::vector<uint32_t> numbers;
  bool in_number = false;
  for (uint8_t byte : bytes) {
    if (byte >= '0' && byte <= '9') {
      if (!in_number) numbers.push_back(0);
      numbers.back() = numbers.back() * 10 + (byte - '0');
      in_number = true;
    } else {
      in_number = false;
    }
  }
  return numbers;
}

}  // namespace

// Registers at once, even if no character follows. A full registry gives id 0, but current_style
// keeps the real style, so later changes still build on it.
void styled_text_parser::set_current_style(const art_style& style) {
  current_style = style;
  current_id = register_style(*registry, current_style);
}

// Leaves the parser state alone, so a character met inside a sequence can be kept while the
// sequence goes on.
void styled_text_parser::emit(cppchar_t code, styled_text& result) const {
  if (code == emoji_variant_selector) {
    // With no character before it, the selector is dropped.
    if (!result.chars.empty()) result.chars.back().set_emoji_variant();
    return;
  }
  // A combining character at the start of the text has nothing to attach to and becomes a cell of
  // its own.
  if (charset::codepoint_is_combining(code) && !result.chars.empty()) {
    result.chars.back().add_combining_char(code);
    return;
  }
  result.chars.emplace_back(code, false, current_id);
}

void styled_text_parser::on_char(cppchar_t code, styled_text& result) {
  switch (state) {
    case state_text:
      if (code == escape) {
        state = state_escape;
      } else {
        emit(code, result);
      }
      return;
    case state_escape:
      if (code == '[') {
        state = state_parameters;
      } else if (code == ']') {
        state = state_command;
      } else {
        emit(code, result);
      }
      return;
    case state_parameters:
      // Parameter bytes run from '0' to '?', intermediate bytes from space to '/', and a byte from
      // '@' to '~' ends the sequence.
      if (code >= 0x30 && code <= 0x3F) {
        parameter_bytes.push_back(static_cast<uint8_t>(code));
      } else if (code >= 0x20 && code <= 0x2F) {
        intermediate_bytes.push_back(static_cast<uint8_t>(code));
        state = state_intermediates;
      } else if (code >= 0x40 && code <= 0x7E) {
        apply_sgr_parameters(code);
      } else {
        emit(code, result);
      }
      return;
    case state_intermediates:
      if (code >= 0x20 && code <= 0x2F) {
        intermediate_bytes.push_back(static_cast<uint8_t>(code));
      } else if (code >= 0x40 && code <= 0x7E) {
        apply_sgr_parameters(code);
      } else {
        emit(code, result);
      }
      return;
    case state_command:
      // ESC and a backslash end a command. The ESC was stored when it came, so it is taken off
      // before the command is read.
      if (code == '\\' && !command.empty() && command.back() == escape) {
        command.pop_back();
        end_command();
      } else if (code == bell) {
        end_command();
      } else {
        command.push_back(code);
      }
      return;
    default:
      ICE_FAIL("on_char");
  }
}

void styled_text_parser::end_command() {
  // The size check comes first to keep the indexes in range. A command such as 8;id=1;u fails at
  // its third character and changes nothing.
  if (command.size() >= 3 && command[0] == '8' && command[1] == ';' && command[2] == ';') {
    art_style style = current_style;
    // A command of just 8;; gives an empty target, which ends the link; colours and attributes
    // stay.
    style.link_target.assign(command.begin() + 3, command.end());
    set_current_style(style);
  }
  command.clear();
  state = state_text;
}

void styled_text_parser::apply_sgr_parameters(cppchar_t final_byte) {
  // Sequences with another final byte, such as K or H, are swallowed without effect.
  if (final_byte == 'm') {
    if (parameter_bytes.empty()) {
      // The default style has no link, so a reset ends an open hyperlink too.
      set_current_style(art_style());
    } else {
      const std::vector<uint32_t> numbers = parameter_numbers(parameter_bytes);
      for (size_t i = 0; i < numbers.size(); ++i) {
        const uint32_t number = numbers[i];
        // Copied anew for each number, so every one builds on those before it.
        art_style style = current_style;
        if (number == 0) {
          style = art_style();
        } else if (number == 1) {
          style.bold = true;
        } else if (number == 4) {
          style.underscore = true;
        } else if (number == 5) {
          style.blink = true;
        } else if (number >= 30 && number <= 37) {
          // Index 0 is the default colour, so 30 to 37 become 1 to 8: 31 gives 2, red.
          style.foreground = sgr_color::named(number - 29);
        } else if (number >= 40 && number <= 47) {
          style.background = sgr_color::named(number - 39);
        } else if (number >= 90 && number <= 97) {
          style.foreground = sgr_color::named(number - 89, true);
        } else if (number >= 100 && number <= 107) {
          style.background = sgr_color::named(number - 99, true);
        } else if (number == 38 || number == 48) {
          sgr_color& color = number == 38 ? style.foreground : style.background;
          // A colour that is cut short ends the whole list, but what earlier numbers set remains.
          if (i + 1 >= numbers.size()) break;
          const uint32_t selector = numbers[i + 1];
          if (selector == 5) {
            if (i + 2 >= numbers.size()) break;
            // The cast keeps the low eight bits, so 258 becomes 2.
            color = sgr_color::palette(static_cast<uint8_t>(numbers[i + 2]));
            // Passes the selector and the index; the loop's own step then moves to the next
            // number.
            i += 2;
          } else if (selector == 2) {
            if (i + 4 >= numbers.size()) break;
            color = sgr_color::true_color(static_cast<uint8_t>(numbers[i + 2]),
                                          static_cast<uint8_t>(numbers[i + 3]),
                                          static_cast<uint8_t>(numbers[i + 4]));
            i += 4;
          } else {
            // Just the unknown selector is skipped: in 38;9;31 the 31 is then read as a red
            // foreground.
            i += 1;
            continue;
          }
        } else {
          continue;
        }
        set_current_style(style);
      }
    }
  }
  // Runs for every final byte, so an ignored sequence leaves nothing behind for the next.
  parameter_bytes.clear();
  intermediate_bytes.clear();
  state = state_text;
}

styled_text parse_sgr_styled_text(art_style_registry& registry, const char* text) {
  styled_text result;
  styled_text_parser parser(registry);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  // Serves as the UTF-8 decoder here; the column count is not read.
  charset::cpp_display_width_computation walker(bytes, static_cast<ptrdiff_t>(std::strlen(text)),
                                                charset::default_column_policy(8, 1));
  while (!walker.done()) {
    charset::decoded_char decoded;
    walker.advance_one_codepoint(&decoded);
    // Values beyond what a cell holds are not characters either.
    if (!decoded.decoded || decoded.code_point > 0xFFFFFF) continue;
    parser.on_char(decoded.code_point, result);
  }
  // A sequence still open at the end of the text stays in the parser and is lost with it.
  return result;
}

styled_text styled_text_from_format(art_style_registry& registry,
                                    pretty_print::pp_format_decoder decoder, const char* format,
                                    va_list* arguments) {
  pretty_print::pp_writer printer;
  pretty_print::pw_init(&printer, 0);
  // Both settings are needed, as the styles reach the parser through the escapes in the printed
  // text.
  printer.show_color = true;
  printer.url_format = 2;
  printer.format_decoder = decoder;
  pretty_print::message_text message{format, arguments, errno, nullptr, nullptr};
  pretty_print::pp_format(&printer, &message);
  pretty_print::pp_output_formatted_text(&printer);
  // Parsed before pw_destroy, while the printer still holds the text.
  styled_text result = parse_sgr_styled_text(registry, pretty_print::pw_finished_text(&printer));
  pretty_print::pw_destroy(&printer);
  return result;
}

styled_text styled_text_from_format(art_style_registry& registry,
                                    pretty_print::pp_format_decoder decoder, const char* format,
                                    ...) {
  va_list arguments;
  va_start(arguments, format);
  // A va_list pointer fits the other overload better than the ellipsis, so this does not call
  // itself.
  styled_text result = styled_text_from_format(registry, decoder, format, &arguments);
  va_end(arguments);
  return result;
}

styled_text styled_text_of_char(cppchar_t code, bool emoji) {
  styled_text result;
  result.chars.emplace_back(code, emoji, 0);
  return result;
}

// Combining characters sit inside cells and add nothing: 'a', a wide character and an accented 'e'
// come to 1 + 2 + 1 = 4.
int styled_text_width(const styled_text& text) {
  int width = 0;
  for (const styled_unichar& cell : text.chars)
    width += charset::codepoint_display_width(cell.get_code());
  return width;
}

void styled_text_set_link(art_style_registry& registry, styled_text& text, const char* link) {
  for (styled_unichar& cell : text.chars) {
    // A copy, because other cells may use the registered style.
    art_style style = registry.get_style(cell.get_style_id());
    set_link_target(style, link);
    // Cells that shared an id share the new one as well, and a full registry gives them id 0.
    cell.set_style_id(register_style(registry, style));
  }
}

}  // namespace text_art
