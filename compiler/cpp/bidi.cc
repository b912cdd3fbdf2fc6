/*
 * Follows the bidirectional controls in the lexed text with a stack of open contexts and warns of
 * their misuse. check_extended_char recognises controls spelled as UTF-8 bytes and check_escape
 * those spelled as escapes; both pass the kind and its range to bidi_on_char, which picks its
 * warning from the stack before on_char changes it. bidi_on_close reports what is still open at
 * the end of a stretch of text and empties the stack. The stack sits in the reader's lexer state,
 * so contexts not cleared there would carry over into the next stretch. The same character check
 * also reports invalid UTF-8.
 */
#include "compiler/cpp/bidi.h"

#include <libintl.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "compiler/cpp/buffers-state.h"
#include "compiler/cpp/charset.h"
#include "compiler/cpp/errors.h"
#include "compiler/cpp/internal-error.h"
#include "compiler/cpp/lexer-state.h"
#include "compiler/cpp/multi-range-location.h"
#include "compiler/cpp/reader.h"
#include "core/util.h"

namespace bidi {

void release(bidi_state& stack) {
  std::free(stack.heap);
  // Zeroing the whole record also drops the heap pointer and capacity, so a later push past the
  // inline contexts allocates afresh, and a second release frees a null pointer, which does
  // nothing.
  stack = bidi_state{};
}

namespace {

constexpr uint8_t closed_by_pdf = 1;
constexpr uint8_t opened_by_ucn = 2;
// Must equal the length of bidi_state::inline_contexts, since entry chooses the array by it.
constexpr uint32_t inline_count = 16;

// Bits of the reader's bidi_warning_level.
constexpr uint8_t warn_unpaired = 1;
constexpr uint8_t warn_any = 2;
// Extends the other two bits to controls spelled as escapes. Alone it turns on no warning, because
// warnings_enabled does not test it.
constexpr uint8_t warn_ucn = 4;

constexpr int reason_bidirectional = 28;
constexpr int reason_invalid_utf8 = 29;

// Index 15 is the last inline context and index 16 is heap[0]. There is no bounds check: INDEX
// must be below the count, or be the slot that push has just made room for. The reference is good
// until the heap array is next reallocated.
bidi_context& entry(bidi_state& stack, uint32_t index) {
  return index < inline_count ? stack.inline_contexts[index] : stack.heap[index - inline_count];
}

void push(bidi_state& stack, const bidi_context& context) {
  const uint32_t index = stack.count;
  // The heap is full when the new index lies just past it. Index 16 finds capacity 0 and allocates
  // 16 contexts; index 32 finds 32 - 16 == 16 and doubles the capacity to 32.
  if (index >= inline_count && index - inline_count == stack.heap_capacity) {
    stack.heap_capacity = stack.heap_capacity == 0 ? 16 : stack.heap_capacity * 2;
    stack.heap = static_cast<bidi_context*>(
        Util::checked_realloc(stack.heap, stack.heap_capacity * sizeof(bidi_context)));
  }
  // The slot is filled before the count covers it, and after any reallocation, so entry sees the
  // new heap pointer.
  entry(stack, index) = context;
  stack.count++;
}

// The captions of a warning's ranges: the end of the context, then the
// opener of each context of STACK.
class bidi_range_caption : public line_map::range_caption {
 public:
  explicit bidi_range_caption(bidi_state& stack) : stack_(stack) {}
  line_map::caption_text text_for_range(int range_index) const override {
    if (range_index == 0)
      return {const_cast<char*>(dgettext("morvet-14", "end of bidirectional context")), false};
    return {const_cast<char*>(to_str(entry(stack_, static_cast<uint32_t>(range_index - 1)).opener)),
            false};
  }

 private:
  // A reference, not a copy: the stack must keep its entries until the warning has been issued.
  bidi_state& stack_;
};

buffers::input_buffer* top(preproc_reader* reader) { return reader->lexer.buffers.top; }

// The invalid UTF-8 report at COLUMN of the current line: a pedantic
// warning without reason when PEDANTIC.
bool report_utf8(preproc_reader* reader, bool pedantic, unsigned column, const char* message_id,
                 ...) {
  va_list arguments;
  va_start(arguments, message_id);
  // The format's values travel as a pointer to the va_list, which therefore stays open until the
  // call returns. The location names the line; the column is passed separately.
  const bool issued = errors::cpp_diagnostic_with_line(
      reader, pedantic ? errors::level_pedwarn : errors::level_warning,
      pedantic ? 0 : reason_invalid_utf8, reader->line_maps->top_line_location, column, message_id,
      &arguments);
  va_end(arguments);
  return issued;
}

inline bool is_hex(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The kind of U+20xy from its last two hexadecimal digits.
control_kind kind_of_low_digits(unsigned char x, unsigned char y) {
  // Both digits must have passed is_hex. Subtracting 32 maps 'a' to 'f' onto 'A' to 'F' and leaves
  // the decimal digits alone, so "2a" and "2A" both give lre.
  const auto upper = [](unsigned char c) -> unsigned char { return c >= 'a' ? c - 32 : c; };
  x = upper(x);
  y = upper(y);
  if (x == '2') {
    switch (y) {
      case 'A':
        return control_kind::lre;
      case 'B':
        return control_kind::rle;
      case 'C':
        return control_kind::pdf;
      case 'D':
        return control_kind::lro;
      case 'E':
        return control_kind::rlo;
      default:
        return control_kind::none;
    }
  }
  if (x == '6') {
    switch (y) {
      case '6':
        return control_kind::lri;
      case '7':
        return control_kind::rli;
      case '8':
        return control_kind::fsi;
      case '9':
        return control_kind::pdi;
      default:
        return control_kind::none;
    }
  }
  if (x == '0') {
    if (y == 'E') return control_kind::lrm;
    if (y == 'F') return control_kind::rlm;
  }
  return control_kind::none;
}

}  // namespace

const char* to_str(control_kind kind) {
  switch (kind) {
    case control_kind::lre:
      return "U+202A (LEFT-TO-RIGHT EMBEDDING)";
    case control_kind::rle:
      return "U+202B (RIGHT-TO-LEFT EMBEDDING)";
    case control_kind::lro:
      return "U+202D (LEFT-TO-RIGHT OVERRIDE)";
    case control_kind::rlo:
      return "U+202E (RIGHT-TO-LEFT OVERRIDE)";
    case control_kind::lri:
      return "U+2066 (LEFT-TO-RIGHT ISOLATE)";
    case control_kind::rli:
      return "U+2067 (RIGHT-TO-LEFT ISOLATE)";
    case control_kind::fsi:
      return "U+2068 (FIRST STRONG ISOLATE)";
    case control_kind::pdf:
      return "U+202C (POP DIRECTIONAL FORMATTING)";
    case control_kind::pdi:
      return "U+2069 (POP DIRECTIONAL ISOLATE)";
    case control_kind::lrm:
      return "U+200E (LEFT-TO-RIGHT MARK)";
    case control_kind::rlm:
      return "U+200F (RIGHT-TO-LEFT MARK)";
    default:
      CPP_FAIL("to_str");
  }
}

// Openers push a context that records which control closes it; closers remove contexts, and the
// two marks leave the stack as it is. A closer with nothing to close is ignored here, since
// reporting it is the work of bidi_on_char, which must look at the stack first.
void on_char(bidi_state& stack, control_kind kind, bool by_ucn, line_map::location_t location) {
  switch (kind) {
    case control_kind::none:
    case control_kind::lrm:
    case control_kind::rlm:
      return;
    case control_kind::lre:
    case control_kind::rle:
    case control_kind::lro:
    case control_kind::rlo:
      push(stack,
           {location, kind, static_cast<uint8_t>(closed_by_pdf | (by_ucn ? opened_by_ucn : 0))});
      return;
    case control_kind::lri:
    case control_kind::rli:
    case control_kind::fsi:
      push(stack, {location, kind, static_cast<uint8_t>(by_ucn ? opened_by_ucn : 0)});
      return;
    case control_kind::pdf:
      // U+202C closes an embedding or override on top of the stack. With an isolate on top it does
      // nothing, even when an embedding lies below, because it cannot reach out of an isolate.
      if (stack.count != 0 && (entry(stack, stack.count - 1).flags & closed_by_pdf)) pop(stack);
      return;
    case control_kind::pdi:
      // U+2069 looks down for the innermost isolate. The test comes before the decrement, so an
      // empty stack ends the loop at once without wrapping the unsigned index.
      for (uint32_t i = stack.count; i-- > 0;) {
        if (!(entry(stack, i).flags & closed_by_pdf)) {
          stack.count = i;
          return;
        }
      }
      return;
  }
  CPP_FAIL("on_char");
}

// The heap array is kept for later contexts; release is what frees it.
void reset(bidi_state& stack) { stack.count = 0; }
// The stack must not be empty, as the unsigned count would wrap. on_char tests this before its
// call.
void pop(bidi_state& stack) { stack.count--; }

// INDEX must be below the count. Whatever the opener, the flag alone decides between the two
// closers.
control_kind closing_kind_at(bidi_state& stack, uint32_t index) {
  return (entry(stack, index).flags & closed_by_pdf) ? control_kind::pdf : control_kind::pdi;
}

// An empty stack gives none, which is not the kind of any control, so a closer compared with it
// does not match.
control_kind closing_kind_of_top(bidi_state& stack) {
  return stack.count == 0 ? control_kind::none : closing_kind_at(stack, stack.count - 1);
}

bool top_opened_by_ucn(bidi_state& stack) {
  return stack.count != 0 && (entry(stack, stack.count - 1).flags & opened_by_ucn);
}

// Location 0 stands for an empty stack.
line_map::location_t top_location(bidi_state& stack) {
  return stack.count == 0 ? 0 : entry(stack, stack.count - 1).opened_at;
}

// Columns count bytes from 1. An escape of six characters that starts one byte into the line gets
// column 2 for its start and 2 + 6 - 1 = 7 for its end, with the caret on the start. LENGTH must
// be at least 1; a single byte needs no combined range.
line_map::location_t range_location_in_line(preproc_reader* reader, const unsigned char* start,
                                            unsigned length) {
  line_map::location_maps* maps = reader->line_maps;
  const uint32_t column = static_cast<uint32_t>(start - top(reader)->line_start + 1);
  const line_map::location_t first = line_map::location_for_column(maps, column);
  if (length == 1) return first;
  const line_map::location_t last = line_map::location_for_column(maps, column + length - 1);
  return line_map::combine_location_with_range(maps, first, {first, last}, nullptr, 0);
}

control_kind bidi_kind_of_utf8(preproc_reader* reader, const unsigned char* bytes,
                               line_map::location_t* location) {
  control_kind kind = control_kind::none;
  // The second byte is read after the first has matched, and the third after the second, so a
  // sequence cut short by the line's newline is not read past it. U+202E, for example, is E2 80
  // AE.
  if (bytes[0] == 0xE2 && bytes[1] == 0x80) {
    switch (bytes[2]) {
      case 0x8E:
        kind = control_kind::lrm;
        break;
      case 0x8F:
        kind = control_kind::rlm;
        break;
      case 0xAA:
        kind = control_kind::lre;
        break;
      case 0xAB:
        kind = control_kind::rle;
        break;
      case 0xAC:
        kind = control_kind::pdf;
        break;
      case 0xAD:
        kind = control_kind::lro;
        break;
      case 0xAE:
        kind = control_kind::rlo;
        break;
      default:
        break;
    }
  } else if (bytes[0] == 0xE2 && bytes[1] == 0x81) {
    switch (bytes[2]) {
      case 0xA6:
        kind = control_kind::lri;
        break;
      case 0xA7:
        kind = control_kind::rli;
        break;
      case 0xA8:
        kind = control_kind::fsi;
        break;
      case 0xA9:
        kind = control_kind::pdi;
        break;
      default:
        break;
    }
  }
  // LOCATION is left untouched when the bytes are not a control, so callers must test the kind
  // first.
  if (kind != control_kind::none) *location = range_location_in_line(reader, bytes, 3);
  return kind;
}

control_kind bidi_kind_of_ucn(const unsigned char* digits, bool is_long,
                              const unsigned char** end) {
  // END is written once the digits read as a complete U+20xy, even when that is not a control; on
  // the earlier returns it keeps its old value. The result, not END, tells whether a control was
  // found.
  const unsigned char* p = digits;
  bool braced = false;
  if (is_long) {
    // The long form has eight digits. With the upper four zero, the lower four are read like those
    // of the short form: "00002068" gives fsi, while "00012068" is another character.
    if (std::memcmp(p, "0000", 4) != 0) return control_kind::none;
    p += 4;
  } else if (*p == '{') {
    braced = true;
    ++p;
    // The four digits start with 2, which the zeros cannot take.
    while (*p == '0') ++p;
  }
  // The tests run from left to right and stop at the first mismatch, so a short escape is not read
  // beyond the character that ends it.
  if (p[0] != '2' || p[1] != '0' || !is_hex(p[2]) || !is_hex(p[3])) return control_kind::none;
  const control_kind kind = kind_of_low_digits(p[2], p[3]);
  p += 4;
  if (braced) {
    // A further digit or a missing brace means that the escape is not this character: "{2069"
    // without its brace gives none.
    if (*p != '}') return control_kind::none;
    ++p;
  }
  *end = p;
  return kind;
}

control_kind bidi_kind_of_named(preproc_reader* reader, const unsigned char* text,
                                line_map::location_t* location) {
  struct row {
    const char* name;
    control_kind kind;
  };
  // The names include the closing brace, so a match covers the whole name and a longer name that
  // merely begins the same way is rejected.
  static const row rows[] = {
      {"LEFT-TO-RIGHT MARK}", control_kind::lrm},
      {"RIGHT-TO-LEFT MARK}", control_kind::rlm},
      {"LEFT-TO-RIGHT EMBEDDING}", control_kind::lre},
      {"RIGHT-TO-LEFT EMBEDDING}", control_kind::rle},
      {"LEFT-TO-RIGHT OVERRIDE}", control_kind::lro},
      {"RIGHT-TO-LEFT OVERRIDE}", control_kind::rlo},
      {"LEFT-TO-RIGHT ISOLATE}", control_kind::lri},
      {"RIGHT-TO-LEFT ISOLATE}", control_kind::rli},
      {"POP DIRECTIONAL FORMATTING}", control_kind::pdf},
      {"POP DIRECTIONAL ISOLATE}", control_kind::pdi},
      {"FIRST STRONG ISOLATE}", control_kind::fsi},
  };
  // TEXT must have the backslash and the N directly before it, as the location is counted back
  // from here.
  if (*text != '{') return control_kind::none;
  for (const row& r : rows) {
    const size_t length = std::strlen(r.name);
    if (std::strncmp(reinterpret_cast<const char*>(text + 1), r.name, length) == 0) {
      // From the backslash two before the brace to the closing brace.
      *location = range_location_in_line(reader, text - 2, static_cast<unsigned>(length + 3));
      return r.kind;
    }
  }
  return control_kind::none;
}

// Callers need not test this before bidi_on_char, which does so itself and still keeps the stack
// up to date.
bool warnings_enabled(const preproc_reader* reader) {
  return (reader->options.bidi_warning_level & (warn_unpaired | warn_any)) != 0;
}

void bidi_on_char(preproc_reader* reader, control_kind kind, bool by_ucn,
                  line_map::location_t location) {
  bidi_state& stack = reader->lexer.bidi_contexts;
  const uint8_t level = reader->options.bidi_warning_level;
  // With the warnings off the contexts are still tracked, but no diagnostic location is built.
  if (!warnings_enabled(reader)) {
    on_char(stack, kind, by_ucn, location);
    return;
  }
  line_map::multi_range_location where(reader->line_maps, location);
  where.escape_on_output = true;
  // A closer that matches the top is not reported as a problematic character, even under warn_any:
  // for LRE then PDF at level 2, the LRE alone is reported.
  if (stack.count != 0 && kind == closing_kind_of_top(stack)) {
    // The mismatch is reported at level 5 exactly, unpaired plus UCN. Level 7 does not reach it,
    // because the comparison is an equality and not a bit test.
    if (level == (warn_unpaired | warn_ucn) && by_ucn != top_opened_by_ucn(stack)) {
      where.add_location_range(top_location(stack), line_map::SHOW_RANGE_WITHOUT_CARET, nullptr);
      errors::preproc_warning_at_range(reader, reason_bidirectional, &where,
                                       "UTF-8 vs UCN mismatch when closing a context by \"%s\"",
                                       to_str(kind));
    }
  } else if ((level & warn_any) && (!by_ucn || (level & warn_ucn))) {
    if (kind == control_kind::pdf || kind == control_kind::pdi)
      errors::preproc_warning_at_range(reader, reason_bidirectional, &where,
                                       "\"%s\" is closing an unopened context", to_str(kind));
    else
      errors::preproc_warning_at_range(reader, reason_bidirectional, &where,
                                       "found problematic Unicode character \"%s\"", to_str(kind));
  }
  // The stack changes last, as the tests above compare the control with the context that it is
  // about to close.
  on_char(stack, kind, by_ucn, location);
}

// Does nothing when no context is open. Otherwise the stack is emptied whether or not a warning is
// given, so that the next comment, literal or identifier starts clean.
void bidi_on_close(preproc_reader* reader, const unsigned char* position) {
  bidi_state& stack = reader->lexer.bidi_contexts;
  if (stack.count == 0) return;
  const uint8_t level = reader->options.bidi_warning_level;
  // The spelling of the innermost opener decides for the whole stack. If it was an escape, the UCN
  // bit is needed as well, even when an outer context was opened by UTF-8 bytes.
  if ((level & warn_unpaired) && (!top_opened_by_ucn(stack) || (level & warn_ucn))) {
    const bidi_range_caption caption(stack);
    // Without the usual added 1, this is the column of the last byte before POSITION. In a literal
    // whose closing quote is at offset 7, the warning points to column 7, the last byte of the
    // contents.
    const uint32_t column = static_cast<uint32_t>(position - top(reader)->line_start);
    line_map::multi_range_location where(
        reader->line_maps, line_map::location_for_column(reader->line_maps, column), &caption);
    where.escape_on_output = true;
    for (uint32_t i = 0; i < stack.count; ++i)
      where.add_location_range(entry(stack, i).opened_at, line_map::SHOW_RANGE_WITHOUT_CARET,
                               &caption);
    errors::preproc_warning_at_range(
        reader, reason_bidirectional, &where,
        stack.count == 1 ? "unpaired UTF-8 bidirectional control character detected"
                         : "unpaired UTF-8 bidirectional control characters detected");
  }
  // Must follow the warning, because the caption and the ranges read the entries.
  reset(stack);
}

// Takes the byte at the position and, if it could lead a sequence, up to three continuation bytes.
// The buffer's position itself does not move; the caller goes on from the result.
const unsigned char* warn_invalid_utf8(preproc_reader* reader) {
  buffers::input_buffer* buffer = top(reader);
  const unsigned char* p = buffer->position;
  // This is the offset from the start of the line, without an added 1: an invalid byte that begins
  // the line is reported at column 0.
  const unsigned column = static_cast<unsigned>(p - buffer->line_start);
  const bool pedantic =
      reader->options.pedantic_warnings && reader->options.invalid_utf8_warning == 2;
  const auto continuation = [](unsigned char c) { return c >= 0x80 && c <= 0xBF; };
  // Each byte is looked at after the one before it proved to be a continuation byte, so the scan
  // stops at a newline. C3 28 reports C3 alone and leaves the parenthesis to the lexer; F8 88 80
  // 80 80 reports four bytes, and the last 80 is left for another call.
  if (p[0] >= 0xC0 && continuation(p[1])) {
    if (!continuation(p[2])) {
      report_utf8(reader, pedantic, column, "invalid UTF-8 character <%x><%x>", p[0], p[1]);
      return p + 2;
    }
    if (continuation(p[3])) {
      report_utf8(reader, pedantic, column, "invalid UTF-8 character <%x><%x><%x><%x>", p[0], p[1],
                  p[2], p[3]);
      return p + 4;
    }
    report_utf8(reader, pedantic, column, "invalid UTF-8 character <%x><%x><%x>", p[0], p[1], p[2]);
    return p + 3;
  }
  report_utf8(reader, pedantic, column, "invalid UTF-8 character <%x>", p[0]);
  return p + 1;
}

const unsigned char* check_extended_char(preproc_reader* reader, const unsigned char* p,
                                         bool bidi) {
  // Every control recognised here has the lead byte E2, so other characters skip the lookup.
  if (bidi && p[0] == 0xE2) {
    line_map::location_t location = 0;
    const control_kind kind = bidi_kind_of_utf8(reader, p, &location);
    if (kind != control_kind::none) bidi_on_char(reader, kind, false, location);
  }
  // Without the validity check the character is not measured: the caller moves by one byte and
  // meets the continuation bytes one at a time. None of them is E2, so the control is not counted
  // twice.
  if (reader->options.invalid_utf8_warning == 0) return p + 1;
  buffers::input_buffer* buffer = top(reader);
  // A byte from 80 to BF cannot begin a character and goes straight to the report. A sequence that
  // decodes to a value above 10FFFF is reported too.
  if (p[0] >= 0xC0) {
    uint32_t code_point = 0;
    size_t bytes = 0;
    if (charset::decode_utf8_char(p, 8, code_point, bytes) && code_point <= 0x10FFFF)
      return p + bytes;
  }
  unsigned char* saved = buffer->position;
  // warn_invalid_utf8 reads the place from the buffer, so the position is lent to it for the call
  // and then put back; P may be ahead of what the lexer has consumed.
  buffer->position = const_cast<unsigned char*>(p);
  const unsigned char* next = warn_invalid_utf8(reader);
  buffer->position = saved;
  return next;
}

void check_escape(preproc_reader* reader, const unsigned char* p) {
  // P is the backslash; p[1] is u, U or N.
  line_map::location_t location = 0;
  control_kind kind = control_kind::none;
  // A named escape counts as a UCN as well: both branches end in the call that passes true for
  // BY_UCN.
  if (p[1] == 'N') {
    kind = bidi_kind_of_named(reader, p + 2, &location);
  } else {
    const unsigned char* end = nullptr;
    kind = bidi_kind_of_ucn(p + 2, p[1] == 'U', &end);
    // END is meaningful here because a control was found. The range runs from the backslash to the
    // end of the escape, closing brace included.
    if (kind != control_kind::none)
      location = range_location_in_line(reader, p, static_cast<unsigned>(end - p));
  }
  if (kind != control_kind::none) bidi_on_char(reader, kind, true, location);
}

}  // namespace bidi
