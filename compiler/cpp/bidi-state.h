// The record of a lexer's open bidirectional-control contexts (bidi.h
// tracks and reports them), for the units that hold or reset it.
#pragma once

#include <cstdint>

namespace bidi {

// The kinds of control characters: those that open or close a context and
// the two marks.
enum class control_kind : uint8_t { none, lre, rle, lro, rlo, lri, rli, fsi, pdf, pdi, lrm, rlm };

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

}  // namespace bidi
