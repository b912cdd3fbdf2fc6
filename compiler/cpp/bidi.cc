#include "compiler/cpp/bidi.h"

#include <cstdlib>

namespace bidi {

bidi_state context_stack = {};

void reset_at_start_up() {
  context_stack.count = 0;
  context_stack.heap_capacity = 0;
  context_stack.heap = nullptr;
}

void release_at_exit() {
  std::free(context_stack.heap);
  context_stack.heap = nullptr;
  context_stack.heap_capacity = 0;
  context_stack.count = 0;
}

}  // namespace bidi
