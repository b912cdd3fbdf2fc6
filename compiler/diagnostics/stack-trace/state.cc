// The stack-trace state, the stack walk over the platform's unwinder, and
// the one-time preparation that finds the running executable and hands it
// to the object reader.
#include <unistd.h>
#include <unwind.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "compiler/diagnostics/stack-trace/pellory.h"

namespace pellory {

namespace {

// One walk.
struct walk_context {
  int skip;  // frames still to skip
  pellory_state* state;
  frame_handler on_frame;
  error_handler on_error;
  void* data;
  int result;
  // Set when a trial allocation succeeded; 0 makes the walk report bare addresses, since lookups
  // need memory.
  int may_allocate;
};

constexpr size_t Allocation_Probe = 4096;
constexpr int Candidate_Passes = 10;

location_lookup_function load_lookup(pellory_state* state) {
  // The acquire load pairs with the release store after the scan: a thread that sees the pointer
  // also sees the tables the scan wrote before it.
  if (state->multi_threaded) return __atomic_load_n(&state->location_lookup, __ATOMIC_ACQUIRE);
  return state->location_lookup;
}

bool has_failed(pellory_state* state) {
  if (state->multi_threaded) return __atomic_load_n(&state->init_failed, __ATOMIC_ACQUIRE) != 0;
  return state->init_failed != 0;
}

void mark_failed(pellory_state* state) {
  if (state->multi_threaded)
    __atomic_store_n(&state->init_failed, 1, __ATOMIC_RELEASE);
  else
    state->init_failed = 1;
}

// Finds the executable and reads it once: true when the lookups are ready.
bool prepare_location_lookup(pellory_state* state, error_handler on_error, void* data) {
  // Checked first because a failure is final: later calls get this short message and do not open
  // files again.
  if (has_failed(state)) {
    on_error(data, "failed to read executable information", -1);
    return false;
  }
  if (load_lookup(state) != nullptr) return true;

  // Declared outside the loop because opened may point into it until the scan ends.
  char process_object[64];
  const char* opened = nullptr;
  int descriptor = -1;
  // Candidates are tried in order until one opens: the caller's path, then /proc names of
  // different systems. Passes without a candidate are skipped.
  for (int pass = 0; pass < Candidate_Passes && descriptor < 0; ++pass) {
    const char* candidate = nullptr;
    switch (pass) {
      case 0:
        candidate = state->executable_path;
        break;
      case 3:
        candidate = "/proc/self/exe";
        break;
      case 4:
        candidate = "/proc/curproc/file";
        break;
      case 5:
        std::snprintf(process_object, sizeof process_object, "/proc/%ld/object/a.out",
                      static_cast<long>(::getpid()));
        candidate = process_object;
        break;
      default:
        break;
    }
    if (candidate == nullptr) continue;
    bool missing = false;
    descriptor = pellory_open_file(candidate, on_error, data, &missing);
    // Only a missing or unreadable candidate lets the search go on. Another failure, such as
    // ENOTDIR, was already reported by the open and marks the state failed, even if a later name
    // would have worked.
    if (descriptor < 0 && !missing) {
      mark_failed(state);
      return false;
    }
    if (descriptor >= 0) opened = candidate;
  }
  if (descriptor < 0) {
    if (state->executable_path != nullptr)
      on_error(data, state->executable_path, ENOENT);
    else
      on_error(data, "pellory could not find executable to open", 0);
    mark_failed(state);
    return false;
  }
  location_lookup_function lookup = nullptr;
  // The scan takes the descriptor over, so no path here closes it.
  if (scan_loaded_objects(state, opened, descriptor, on_error, data, &lookup) == 0) {
    mark_failed(state);
    return false;
  }
  // Stored last, since a non-null lookup tells other threads that the preparation is complete.
  if (state->multi_threaded)
    __atomic_store_n(&state->location_lookup, lookup, __ATOMIC_RELEASE);
  else
    state->location_lookup = lookup;
  return true;
}

_Unwind_Reason_Code unwind_step(struct _Unwind_Context* frame, void* context_pointer) {
  walk_context* context = static_cast<walk_context*>(context_pointer);
  int before_instruction = 0;
  uintptr_t pc = _Unwind_GetIPInfo(frame, &before_instruction);
  if (context->skip > 0) {
    --context->skip;
    return _URC_NO_REASON;
  }
  // An ordinary frame's pc is the return address, one past the call. When the call is a function's
  // last instruction, that address may already belong to the next function, so one is subtracted
  // to land inside the call. In a signal frame the pc is the interrupted instruction itself and
  // stays.
  if (before_instruction == 0) --pc;
  if (context->may_allocate)
    context->result = pellory_describe_pc(context->state, pc, context->on_frame, context->on_error,
                                          context->data);
  else
    context->result = context->on_frame(context->data, pc, nullptr, 0, nullptr);
  // _Unwind_Backtrace goes on for _URC_NO_REASON alone, so another code ends the walk.
  return context->result != 0 ? _URC_END_OF_STACK : _URC_NO_REASON;
}

}  // namespace

pellory_state* pellory_new_state(const char* executable_path, int multi_threaded,
                                 error_handler on_error, void* data) {
  // The allocator works on a state, so a temporary one on the stack serves to allocate the real
  // one.
  pellory_state initial{};
  initial.executable_path = executable_path;
  initial.multi_threaded = multi_threaded;
  void* block = pellory_allocate(&initial, sizeof(pellory_state), on_error, data);
  if (block == nullptr) return nullptr;
  // The record's page is shared with later allocations: the free list that
  // this first allocation left on the stack copy goes with it.
  std::memcpy(block, &initial, sizeof initial);
  return static_cast<pellory_state*>(block);
}

__attribute__((noinline)) int pellory_walk_stack(pellory_state* state, int skip,
                                                 frame_handler on_frame, error_handler on_error,
                                                 void* data) {
  walk_context context{};
  // The walk also meets this function's own frame; the extra one skips it, so a SKIP of 0 starts
  // at the caller. Inlining would remove that frame and hide the caller instead.
  context.skip = skip + 1;
  context.state = state;
  context.on_frame = on_frame;
  context.on_error = on_error;
  context.data = data;
  context.result = 0;
  void* probe = pellory_allocate(state, Allocation_Probe, nullptr, nullptr);
  if (probe != nullptr) {
    pellory_release(state, probe, Allocation_Probe, nullptr, nullptr);
    context.may_allocate = 1;
  }
  _Unwind_Backtrace(unwind_step, &context);
  return context.result;
}

int pellory_describe_pc(pellory_state* state, uintptr_t pc, frame_handler on_frame,
                        error_handler on_error, void* data) {
  if (!prepare_location_lookup(state, on_error, data)) return 0;
  return load_lookup(state)(state, pc, on_frame, on_error, data);
}

int pellory_symbolize_pc(pellory_state* state, uintptr_t pc, symbol_handler on_symbol,
                         error_handler on_error, void* data) {
  if (!prepare_location_lookup(state, on_error, data)) return 0;
  symbol_lookup_function lookup = state->multi_threaded
                                      ? __atomic_load_n(&state->symbol_lookup, __ATOMIC_ACQUIRE)
                                      : state->symbol_lookup;
  lookup(state, pc, on_symbol, on_error, data);
  return 1;
}

void symbol_to_frame_adapter(void* data, uintptr_t pc, const char* symbol, uintptr_t, uintptr_t) {
  symbol_to_frame_record* record = static_cast<symbol_to_frame_record*>(data);
  // A symbol handler returns nothing, so the result is kept in the record, where the code that
  // started the lookup can read it.
  record->result = record->on_frame(record->data, pc, nullptr, 0, symbol);
}

void symbol_error_adapter(void* data, const char* message, int error_number) {
  symbol_to_frame_record* record = static_cast<symbol_to_frame_record*>(data);
  // The caller's handler expects its own data, so the record is unwrapped first.
  record->on_error(record->data, message, error_number);
}

}  // namespace pellory
