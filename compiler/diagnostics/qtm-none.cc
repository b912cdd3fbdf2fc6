/*
 * Hands every request to the C heap and ignores the two size hints, so memory lives until it is
 * passed to qtm_release.
 */
#include "compiler/diagnostics/qtm-none.h"

#include <cstdlib>

#include "compiler/diagnostics/diagnostic.h"
#include "core/util.h"

namespace qtm_none {

void* qtm_internal_alloc(size_t size, finaliser finalise, size_t, size_t) {
  ICE_CHECK(finalise == nullptr, "qtm_internal_alloc");
  return Util::checked_malloc(size);
}

void* qtm_internal_cleared_alloc(size_t size, finaliser finalise, size_t, size_t) {
  ICE_CHECK(finalise == nullptr, "qtm_internal_cleared_alloc");
  return Util::checked_calloc(size, 1);
}

// The block may move, so callers must go on with the returned pointer only.
void* qtm_resize(void* memory, size_t size) { return Util::checked_realloc(memory, size); }

void qtm_release(void* memory) { std::free(memory); }

size_t qtm_size_identity(size_t size) { return size; }

void qtm_no_op() {}

void qtm_no_op_collect() {}

}  // namespace qtm_none
