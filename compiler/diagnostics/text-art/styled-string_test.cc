/*
 * Checks the parser by writing its result as one line: describe gives the characters with their
 * style ids, then the registered styles, and each case compares that line. Styles that no
 * character uses are listed too, so the cases also fix the order in which ids are handed out.
 * Other tests cover a full registry, display width, links laid over existing styles, and formatted
 * messages with a client directive.
 */
#include "compiler/diagnostics/text-art/styled-string.h"

#include <gtest/gtest.h>

#include <string>

namespace text_art {
namespace {

// The text as code points, each followed by "@<style id>" when not 0, "!"
// with the emoji flag and "+<code>" for each combining character; the
// registered styles described after a "|".
std::string describe(const art_style_registry& registry, const styled_text& text) {
  std::string out;
  for (const styled_unichar& cell : text.chars) {
    // Characters outside ASCII are shown by their decimal code, so U+65E5 becomes <26085>.
    if (cell.get_code() < 0x80) {
      out += static_cast<char>(cell.get_code());
    } else {
      out += "<" + std::to_string(cell.get_code()) + ">";
    }
    if (cell.get_style_id() != 0) out += "@" + std::to_string(cell.get_style_id());
    if (cell.emoji_variant_p()) out += "!";
    for (cppchar_t c : cell.get_combining_chars()) out += "+" + std::to_string(c);
  }
  out += "|";
  // Id 0 is the default style and is left out.
  for (uint32_t id = 1; id < registry.size(); ++id) {
    const art_style& style = registry.get_style(static_cast<uint8_t>(id));
    out += std::to_string(id) + ":";
    if (style.bold) out += "b";
    if (style.underscore) out += "u";
    if (style.blink) out += "k";
    // The loop runs over pointers so that the address tells foreground from background.
    for (const sgr_color* color : {&style.foreground, &style.background}) {
      out += color == &style.foreground ? " fg" : " bg";
      switch (color->kind) {
        case sgr_color::kind_named:
          // A trailing + marks the bright form, so =2+ is bright red.
          out += "=" + std::to_string(color->index) + (color->bright ? "+" : "");
          break;
        case sgr_color::kind_palette:
          out += "#" + std::to_string(color->palette_index);
          break;
        default:
          out += "(" + std::to_string(color->red) + "," + std::to_string(color->green) + "," +
                 std::to_string(color->blue) + ")";
      }
    }
    if (!style.link_target.empty()) {
      out += " ";
      // Narrowing to char loses nothing for the ASCII targets used here.
      for (cppchar_t c : style.link_target) out += static_cast<char>(c);
    }
    out += ";";
  }
  return out;
}

std::string parse(const char* text) {
  // A new registry for each text makes the ids in the expected strings start at 1.
  art_style_registry registry;
  const styled_text result = parse_sgr_styled_text(registry, text);
  return describe(registry, result);
}

// In the third case 01;31 registers bold as 1 and bold red as 2, so x has style 2. The reset puts
// y in style 0, and the later lone 1 finds bold again, so z gets id 1 and no third style appears.
TEST(ParseStyledTextTest, Cases) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"plain\ttab", "plain\ttab|"},
      {"a\033[31mb\033[mc", "ab@1c|1: fg=2 bg=0;"},
      {"\033[01;31mx\033[00my\033[1mz", "x@2yz@1|1:b fg=0 bg=0;2:b fg=2 bg=0;"},
      {"\033[1;;4;5mx", "x@3|1:b fg=0 bg=0;2:bu fg=0 bg=0;3:buk fg=0 bg=0;"},
      {"\033[91;107mx", "x@2|1: fg=2+ bg=0;2: fg=2+ bg=8+;"},
      {"\033[37;40mx", "x@2|1: fg=8 bg=0;2: fg=8 bg=1;"},
      {"\033[38;5;202mx", "x@1|1: fg#202 bg=0;"},
      {"\033[48;2;1;2;3mx", "x@1|1: fg=0 bg(1,2,3);"},
      {"\033[38;5;258mx", "x@1|1: fg#2 bg=0;"},
      {"\033[38mx\033[48;5mx\033[38;2;1;2mx", "xxx|"},
      {"\033[38;9;31mx", "x@1|1: fg=2 bg=0;"},
      {"\033[2;3;7;22;39;49mx", "x|"},
      {"\033[31m\033[Kx\033[1;2Hy", "x@1y@1|1: fg=2 bg=0;"},
      {"\033[31 qx\033[32 mx", "xx@1|1: fg=3 bg=0;"},
      // A lone ESC is dropped; the parser stays after it.
      {"\033xy[31mz", "xyz@1|1: fg=2 bg=0;"},
      // Characters inside a control sequence are kept.
      {"\033[3\001;1mx", "\001x@1|1:b fg=0 bg=0;"},
      // Hyperlinks, ended by ST or BEL; an empty target ends one.
      {"\033]8;;http://a\033\\ln\033]8;;\033\\k", "l@1n@1k|1: fg=0 bg=0 http://a;"},
      {"\033[1m\033]8;;u\ax\033[0my", "x@2y|1:b fg=0 bg=0;2:b fg=0 bg=0 u;"},
      {"\033]8;id=1;u\ax", "x|"},
      {"\033]0;title\ax", "x|"},
      // Combining characters and the emoji variant selector.
      {"e\xcc\x81", "e+769|"},
      {"\xcc\x81"
       "e",
       "<769>e|"},
      {"\xe2\x9d\xa4\xef\xb8\x8f", "<10084>!|"},
      {"\xef\xb8\x8f"
       "a",
       "a|"},
      // Bytes that are not UTF-8 and unfinished sequences are dropped.
      {"a\xff\xc3"
       "b",
       "ab|"},
      {"a\033[31", "a|"},
      {"a\033]8;;u", "a|"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse(c.text), c.expected) << c.text;
}

TEST(ParseStyledTextTest, AFullRegistryDrawsInTheDefaultStyle) {
  art_style_registry registry;
  std::string text;
  // These are more colours than fit beside the default style. The one at index 125 takes the last
  // id, 126, and from index 126 on the characters fall back to style 0.
  for (int i = 0; i < 130; ++i) text += "\033[38;5;" + std::to_string(i) + "mx";
  const styled_text result = parse_sgr_styled_text(registry, text.c_str());
  ASSERT_EQ(result.size(), 130u);
  EXPECT_EQ(result.chars[125].get_style_id(), 126);
  EXPECT_EQ(result.chars[126].get_style_id(), 0);
  EXPECT_EQ(result.chars[129].get_style_id(), 0);
}

TEST(StyledTextTest, WidthOfCharAndLinks) {
  art_style_registry registry;
  styled_text text = parse_sgr_styled_text(registry,
                                           "a\xe6\x97\xa5"
                                           "e\xcc\x81\033[31mr");
  // The sum is 1 + 2 + 1 + 1: the wide character counts twice and the accent not at all.
  EXPECT_EQ(styled_text_width(text), 5);
  // The three cells in style 0 come to share style 2, while the red 'r' gets style 3, which keeps
  // its colour.
  styled_text_set_link(registry, text, "http://z");
  EXPECT_EQ(describe(registry, text),
            "a@2<26085>@2e@2+769r@3|1: fg=2 bg=0;2: fg=0 bg=0 http://z;3: fg=2 bg=0 http://z;");
  const styled_text one = styled_text_of_char(0x2764, true);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one.chars[0].get_code(), 0x2764u);
  EXPECT_TRUE(one.chars[0].emoji_variant_p());
  EXPECT_EQ(one.chars[0].get_style_id(), 0);
}

// %D prints its int argument in brackets.
bool decode_d(pretty_print::pp_writer* printer, pretty_print::message_text* message,
              const char* directive, int, bool, bool, bool, bool*, const char**) {
  if (*directive != 'D') return false;
  // The message holds a pointer to the argument list, so va_arg moves the shared list on, and the
  // %{ after %D gets its link instead of the 7 again.
  pretty_print::pw_put_text(printer,
                            ("[" + std::to_string(va_arg(*message->arguments, int)) + "]").c_str());
  return true;
}

TEST(StyledTextTest, FromFormatKeepsColoursAndLinks) {
  art_style_registry registry;
  // %r and %R put 'y' in the colour for error, [7] falls in style 0, and %{ and %} put 'k' in a
  // link. Style 1, bold alone, is the step passed on the way to bold red.
  const styled_text text = styled_text_from_format(registry, decode_d, "%r%s%R%D%{%s%}", "error",
                                                   "y", 7, "http://h", "k");
  EXPECT_EQ(describe(registry, text),
            "y@2[7]k@3|1:b fg=0 bg=0;2:b fg=2 bg=0;3: fg=0 bg=0 http://h;");
}

TEST(StyledTextTest, LinkBytesAreUnsigned) {
  art_style style;
  // Where char is signed, 0xE9 would widen to 0xFFFFFFE9 unless it is first taken as unsigned.
  set_link_target(style, "a\xe9");
  ASSERT_EQ(style.link_target.size(), 2u);
  EXPECT_EQ(style.link_target[1], 0xE9u);
}

}  // namespace
}  // namespace text_art
