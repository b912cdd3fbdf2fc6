/*
 * Defines the constant target_hooks record and the small functions it points to. The option
 * handler edits the caller's option record in place, and the other hooks do nothing or return a
 * fixed value or their third argument.
 */
#include "compiler/diagnostics/hooks.h"

#include "compiler/diagnostics/diagnostic.h"

namespace hooks {

bool default_option_handler(option_record* options, void*, const decoded_option* decoded) {
  switch (decoded->option_index) {
    case 1998:
    case 1999:
      // Only this bit is cleared: 0xffffffff becomes 0xfffff7ff.
      options->flags &= ~uint32_t{0x800};
      break;
    case 2000:
      options->flags &= ~uint32_t{0x400};
      break;
    case 2039:
      options->value = 0;
      break;
    default:
      break;
  }
  return true;
}

void hook_int_rtx_insn_unreachable() { ICE_FAIL("hook_int_rtx_insn_unreachable"); }

namespace {

constexpr int64_t Option_Defaults[] = {0};

void hook_void_void() {}
int hook_int_void_2() { return 2; }
int hook_int_void_0() { return 0; }
int64_t hook_third_argument(int64_t, int64_t, int64_t third) { return third; }

}  // namespace

// With constinit the record is filled in before any dynamic initialization runs.
constinit const target_hook_record target_hooks = {
    default_option_handler, hook_void_void,  Option_Defaults, uint64_t{5} | (uint64_t{10} << 24),
    hook_int_void_2,        hook_int_void_0, hook_int_void_0, hook_third_argument,
};

}  // namespace hooks
