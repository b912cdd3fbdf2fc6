// Opening and closing the files that the stack-trace library reads, and
// read-only mappings of byte ranges of them.  The library runs on the way
// to an abort and may not use the process's allocator, so it calls the
// system directly.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "compiler/diagnostics/stack-trace/pellory.h"

namespace pellory {

int pellory_open_file(const char* path, error_handler on_error, void* data, bool* missing) {
  if (missing != nullptr) *missing = false;
  const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    if (missing != nullptr && (errno == ENOENT || errno == EACCES))
      *missing = true;
    else
      on_error(data, path, errno);
    return -1;
  }
  // Kept closed on exec where the open's flag is not honoured.
  ::fcntl(descriptor, F_SETFD, FD_CLOEXEC);
  return descriptor;
}

int pellory_close_file(int descriptor, error_handler on_error, void* data) {
  if (::close(descriptor) < 0) {
    on_error(data, "close", errno);
    return 0;
  }
  return 1;
}

bool pellory_is_symbolic_link(const char* path) {
  struct stat status;
  return ::lstat(path, &status) == 0 && S_ISLNK(status.st_mode);
}

int64_t pellory_read_link(const char* path, char* buffer, size_t size) {
  return ::readlink(path, buffer, size);
}

int pellory_file_size(int descriptor, error_handler on_error, void* data, int64_t* size) {
  struct stat status;
  if (::fstat(descriptor, &status) < 0) {
    on_error(data, "fstat", errno);
    return 0;
  }
  *size = status.st_size;
  return 1;
}

int pellory_map_window(pellory_state*, int descriptor, int64_t offset, size_t size,
                       error_handler on_error, void* data, file_window* window) {
  const size_t page = pellory_page_size();
  const size_t in_page = static_cast<size_t>(offset) % page;
  const int64_t start = offset - static_cast<int64_t>(in_page);
  const size_t length = (size + in_page + page - 1) & ~(page - 1);
  void* base = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, descriptor, start);
  if (base == MAP_FAILED) {
    on_error(data, "mmap", errno);
    return 0;
  }
  window->data = static_cast<const char*>(base) + in_page;
  window->base = base;
  window->length = length;
  return 1;
}

void pellory_unmap_window(pellory_state*, file_window* window, error_handler on_error, void* data) {
  if (::munmap(window->base, window->length) < 0) on_error(data, "munmap", errno);
}

}  // namespace pellory
