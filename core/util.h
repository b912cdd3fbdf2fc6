// The utility library: allocation that ends the program when memory runs
// out, and string helpers.  Strings are NUL-terminated; every allocated
// result belongs to the caller, who releases it with free.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace Util {

void* checked_malloc(size_t size);
void* checked_calloc(size_t count, size_t size);
void* checked_realloc(void* block, size_t size);
char* checked_strdup(const char* text);

// The concatenation of a null-terminated list of strings, in one checked
// allocation of exactly the total length plus 1 (no string: the empty one).
char* concat_strings(const char* first, ...);
// The same, after which BLOCK (null or a block of the caller's, which may
// be one of the strings) is freed: text = concat_strings_freeing(text,
// text, "more", nullptr) grows a text.
char* concat_strings_freeing(char* block, const char* first, ...);
// The summed length of a null-terminated list of strings.
size_t concat_length(const char* first, ...);
// The concatenation of a null-terminated list of strings, with its NUL,
// into BUFFER, which the caller made large enough: BUFFER.
char* concat_into(char* buffer, const char* first, ...);
// The same into the buffer concat_shared_buffer points at (the caller sets
// it): that buffer.
char* concat_into_shared(const char* first, ...);
extern char* concat_shared_buffer;

// Compares at most N characters of two file names (a byte comparison on
// this host, with the sign convention of strncmp).
int compare_file_names_upto(const char* a, const char* b, size_t n);

// Keeps the blocks of this thread's heap, large ones too, in one region of
// at least ROOM bytes that the system may back with large pages: a tool
// that builds tens of megabytes of tables then takes a page fault, and a
// translation entry, for every two megabytes instead of every four
// kilobytes.  Memory freed stays with the heap until the program ends.
void prefer_large_pages(size_t room);

// Never return.
[[noreturn]] void report_out_of_memory(size_t size);
[[noreturn]] void exit_with_cleanup(int status);

// The program name of the out-of-memory message (empty until set) and the
// clean-up hook called by exit_with_cleanup (none until set).
void set_out_of_memory_name(const char* name);
void set_cleanup_hook(void (*hook)());

}  // namespace Util
