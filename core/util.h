// Checked allocation: allocation that ends the program when memory runs out.
// (The rest of the utility library joins this unit as its users arrive.)
#pragma once

#include <cstddef>

namespace Util {

void* checked_malloc(size_t size);
void* checked_calloc(size_t count, size_t size);
void* checked_realloc(void* block, size_t size);
char* checked_strdup(const char* text);

// Never return.
[[noreturn]] void report_out_of_memory(size_t size);
[[noreturn]] void exit_with_cleanup(int status);

// The program name of the out-of-memory message (empty until set) and the
// clean-up hook called by exit_with_cleanup (none until set).
void set_out_of_memory_name(const char* name);
void set_cleanup_hook(void (*hook)());

}  // namespace Util
