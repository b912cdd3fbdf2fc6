// The stack-trace library: walks the calling thread's stack and resolves
// return addresses to files, lines and functions read from the program's
// own object files.  It never calls the process's allocator: every block it
// needs comes from anonymous pages that it maps itself, recycled through a
// free list of at most 16 blocks, and no state is ever destroyed.
//
// Failures reach the caller's error handler and give a 0 result; nothing
// throws and nothing aborts.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pellory {

struct pellory_state;

// Handlers take the caller's opaque data first.  A non-zero result of a
// frame handler stops the walk or lookup and is handed back to the caller.
using frame_handler = int (*)(void* data, uintptr_t pc, const char* file, int line,
                              const char* function);
using symbol_handler = void (*)(void* data, uintptr_t pc, const char* symbol, uintptr_t value,
                                uintptr_t size);
// ERROR_NUMBER: an errno value when positive, 0 when there is none, -1 when
// the message only says that some information is absent (the caller should
// carry on without it).  MESSAGE lives only during the call.
using error_handler = void (*)(void* data, const char* message, int error_number);

// The lookups that the object reader installs in a state.
using location_lookup_function = int (*)(pellory_state* state, uintptr_t pc, frame_handler on_frame,
                                         error_handler on_error, void* data);
using symbol_lookup_function = void (*)(pellory_state* state, uintptr_t pc,
                                        symbol_handler on_symbol, error_handler on_error,
                                        void* data);

// A free block keeps its bookkeeping in its own first 16 bytes.
struct free_block {
  free_block* next;
  uint64_t size;
};

struct pellory_state {
  const char* executable_path;               // given by the creator, not copied; may be null
  int multi_threaded;                        // several threads may use the state at once
  location_lookup_function location_lookup;  // null until the preparation succeeds
  void* location_data;                       // the object reader's module list
  symbol_lookup_function symbol_lookup;      // null until the object reader sets one
  void* symbol_data;                         // the object reader's symbol tables
  int init_failed;                           // set for good once the executable fails
  int allocator_busy;                        // the allocator's try-lock (0 free)
  free_block* free_list;
};

// A growable byte array carved from the allocator.  Readers that append
// fixed-size records keep a record count beside it.
struct pellory_vector {
  void* base;
  size_t size;  // bytes in use
  size_t alc;   // spare bytes allocated after the used part
};

// A read-only mapping of part of a file.
struct file_window {
  const void* data;  // the first requested byte
  void* base;        // the whole mapping
  size_t length;     // of the whole mapping
};

// A new state, or null after the error handler received "mmap" and errno.
pellory_state* pellory_new_state(const char* executable_path, int multi_threaded,
                                 error_handler on_error, void* data);

// Walks the stack from the caller outward, skipping SKIP frames: the last
// frame handler result (a non-zero one stopped the walk).
int pellory_walk_stack(pellory_state* state, int skip, frame_handler on_frame,
                       error_handler on_error, void* data);
// Resolves one address: 0 when the executable could not be read, else what
// the location lookup answered.
int pellory_describe_pc(pellory_state* state, uintptr_t pc, frame_handler on_frame,
                        error_handler on_error, void* data);
// Resolves one address to a symbol: 0 when the executable could not be
// read, else 1 after one call of the symbol lookup.
int pellory_symbolize_pc(pellory_state* state, uintptr_t pc, symbol_handler on_symbol,
                         error_handler on_error, void* data);

// Answers a location lookup from a symbol lookup: DATA points to this
// record for both adapters.
struct symbol_to_frame_record {
  frame_handler on_frame;
  error_handler on_error;
  void* data;
  int result;
};
void symbol_to_frame_adapter(void* data, uintptr_t pc, const char* symbol, uintptr_t value,
                             uintptr_t size);
void symbol_error_adapter(void* data, const char* message, int error_number);

// Memory.  A null error handler makes failures silent.  A block is released
// with the size that was asked for (or that the caller knows it to have).
void* pellory_allocate(pellory_state* state, size_t size, error_handler on_error, void* data);
void pellory_release(pellory_state* state, void* block, size_t size, error_handler on_error,
                     void* data);

// N fresh bytes at the end of the vector, or null.
void* pellory_vector_extend(pellory_state* state, size_t n, error_handler on_error, void* data,
                            pellory_vector* vector);
// The vector's data; the vector goes on right behind it with nothing in use
// and its spare room kept.
void* pellory_vector_detach(pellory_state* state, pellory_vector* vector, error_handler on_error,
                            void* data);
// Gives the spare room back; answers 1.
int pellory_vector_trim(pellory_state* state, pellory_vector* vector, error_handler on_error,
                        void* data);

// Sorts COUNT records of SIZE bytes in place, with no memory beyond a stack
// of logarithmic depth.  Not stable.
void pellory_sort(void* base, size_t count, size_t size, int (*compare)(const void*, const void*));

// Files: a descriptor or -1.  When MISSING is given, a file that does not
// exist or may not be read only sets it; every other failure is reported.
int pellory_open_file(const char* path, error_handler on_error, void* data, bool* missing);
// 1, or 0 after reporting "close".
int pellory_close_file(int descriptor, error_handler on_error, void* data);
// Whether PATH names a symbolic link.
bool pellory_is_symbolic_link(const char* path);
// The target of the link PATH in BUFFER of SIZE bytes, unterminated: its
// length (SIZE or more when it may not fit), or -1.
int64_t pellory_read_link(const char* path, char* buffer, size_t size);
// The size of the open file DESCRIPTOR: 1, or 0 after reporting "fstat".
int pellory_file_size(int descriptor, error_handler on_error, void* data, int64_t* size);
// Maps SIZE bytes from OFFSET read-only: 1, or 0 after reporting "mmap".
int pellory_map_window(pellory_state* state, int descriptor, int64_t offset, size_t size,
                       error_handler on_error, void* data, file_window* window);
void pellory_unmap_window(pellory_state* state, file_window* window, error_handler on_error,
                          void* data);

// The system's page size.
size_t pellory_page_size();

// What the object reader provides: reads the executable open on DESCRIPTOR
// (and takes the descriptor over), installs the symbol lookup, and sets
// LOOKUP to the location lookup to install.  0 on failure.
int scan_loaded_objects(pellory_state* state, const char* executable_path, int descriptor,
                        error_handler on_error, void* data, location_lookup_function* lookup);

}  // namespace pellory
