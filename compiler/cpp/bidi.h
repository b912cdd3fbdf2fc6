// The lexer's process-wide stack of open bidirectional-control contexts:
// 16 contexts held inline, more in a heap array whose capacity starts at 16
// and doubles.  The heap array is released at exit.
#pragma once

#include <cstdint>

namespace bidi {

// The kinds of control characters that open or close a context.
enum class control_kind : uint8_t { none, lre, rle, lro, rlo, lri, rli, fsi, pdf, pdi };

struct bidi_context {
  uint32_t opened_at;  // the location of the opening character
  control_kind opener;
  uint8_t flags;  // bit 0: closed by U+202C; bit 1: opened by a UCN
};

struct bidi_state {
  uint32_t count;
  uint32_t heap_capacity;
  bidi_context* heap;  // beyond the inline contexts
  bidi_context inline_contexts[16];
};

extern bidi_state context_stack;

// Start-up: the stack emptied (its counts and storage pointer zero); the
// exit-time routine frees the heap array.
void reset_at_start_up();
void release_at_exit();

}  // namespace bidi
