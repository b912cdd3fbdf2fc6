// The object reader as it stands: the executable is found and opened, but
// nothing of it is read yet, so every address resolves to itself alone (no
// file, line or function) and every symbol lookup finds nothing.
#include "compiler/diagnostics/stack-trace/pellory.h"

namespace pellory {

namespace {

int address_only_location(pellory_state*, uintptr_t pc, frame_handler on_frame, error_handler,
                          void* data) {
  return on_frame(data, pc, nullptr, 0, nullptr);
}

void no_symbol(pellory_state*, uintptr_t pc, symbol_handler on_symbol, error_handler, void* data) {
  on_symbol(data, pc, nullptr, 0, 0);
}

}  // namespace

int scan_loaded_objects(pellory_state* state, const char*, int descriptor, error_handler on_error,
                        void* data, location_lookup_function* lookup) {
  if (pellory_close_file(descriptor, on_error, data) == 0) return 0;
  if (state->multi_threaded)
    __atomic_store_n(&state->symbol_lookup, &no_symbol, __ATOMIC_RELEASE);
  else
    state->symbol_lookup = &no_symbol;
  *lookup = &address_only_location;
  return 1;
}

}  // namespace pellory
