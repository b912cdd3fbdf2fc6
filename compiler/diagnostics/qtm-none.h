// The allocation stubs that the compiler support containers use where a
// collected heap would serve: no collector exists here, so a request for
// collected memory is a checked allocation, and one that asks for a
// finaliser is an internal error.
#pragma once

#include <cstddef>

namespace qtm_none {

using finaliser = void (*)(void*);

// ELEMENT_SIZE and COUNT are ignored.
void* qtm_internal_alloc(size_t size, finaliser finalise, size_t element_size, size_t count);
void* qtm_internal_cleared_alloc(size_t size, finaliser finalise, size_t element_size,
                                 size_t count);
void* qtm_resize(void* memory, size_t size);
void qtm_release(void* memory);
size_t qtm_size_identity(size_t size);
void qtm_no_op();
void qtm_no_op_collect();

}  // namespace qtm_none
