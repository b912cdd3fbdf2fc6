// Default hook functions and the target-hook record that holds them.
// Nothing in this system reads the record or calls its hooks; they are
// inert defaults.
#pragma once

#include <cstdint>

namespace hooks {

// The parts of an option record and a decoded option that the option
// handler looks at.
struct option_record {
  uint32_t flags;
  int64_t value;
};
struct decoded_option {
  int64_t option_index;
};

// Answers true: options 1998 and 1999 clear bit 11 of the flag word, 2000
// clears bit 10, 2039 sets the value to 0; any other changes nothing.
bool default_option_handler(option_record* options, void* ignored, const decoded_option* decoded);

// Fails its check; does not return.
[[noreturn]] void hook_int_rtx_insn_unreachable();

struct target_hook_record {
  bool (*handle_option)(option_record*, void*, const decoded_option*);
  void (*init)();
  const int64_t* option_defaults;  // only the zero terminator
  uint64_t small_constants;        // 5 in the first byte, 10 in the fourth
  int (*returns_2)();
  int (*returns_0)();
  int (*returns_0_too)();
  int64_t (*returns_third)(int64_t, int64_t, int64_t);
};

extern const target_hook_record target_hooks;

}  // namespace hooks
