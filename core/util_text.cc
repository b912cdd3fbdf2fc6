#include "core/util_text.h"

#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/util.h"

namespace Util {

void* checked_memdup(const void* source, size_t copied, size_t total) {
  if (copied > total) copied = total;
  char* block = static_cast<char*>(checked_malloc(total));
  if (copied > 0) std::memcpy(block, source, copied);
  if (total > copied) std::memset(block + copied, 0, total - copied);
  return block;
}

char* checked_strndup(const char* text, size_t n) {
  const size_t length = strnlen(text, n);
  char* copy = static_cast<char*>(checked_malloc(length + 1));
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

char* format_new_string_va(const char* format, va_list arguments) {
  va_list scan;
  va_copy(scan, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, scan);
  va_end(scan);
  // A format the C library cannot apply (a wide character that does not
  // convert) gives the empty text.
  const size_t size = length < 0 ? 1 : static_cast<size_t>(length) + 1;
  char* text = static_cast<char*>(checked_malloc(size));
  if (length < 0)
    text[0] = '\0';
  else
    std::vsnprintf(text, size, format, arguments);
  return text;
}

char* format_new_string(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  char* text = format_new_string_va(format, arguments);
  va_end(arguments);
  return text;
}

const char* error_text(int error_number) {
  const char* text = strerrordesc_np(error_number);
  if (text != nullptr) return text;
  static char undocumented[sizeof "undocumented error #" + 12];
  std::snprintf(undocumented, sizeof undocumented, "undocumented error #%d", error_number);
  return undocumented;
}

const char* base_name_of(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

int compare_file_names(const char* a, const char* b) { return std::strcmp(a, b); }

char* canonical_path_copy(const char* path) {
  char* resolved = ::realpath(path, nullptr);
  if (resolved == nullptr) return checked_strdup(path);
  char* copy = checked_strdup(resolved);
  std::free(resolved);
  return copy;
}

namespace {
char* Current_Directory = nullptr;
int Current_Directory_Error = 0;
}  // namespace

const char* current_directory_cached() {
  if (Current_Directory != nullptr) return Current_Directory;
  if (Current_Directory_Error != 0) {
    errno = Current_Directory_Error;
    return nullptr;
  }
  const char* pwd = std::getenv("PWD");
  struct stat named, here;
  if (pwd != nullptr && pwd[0] == '/' && ::stat(pwd, &named) == 0 && ::stat(".", &here) == 0 &&
      named.st_dev == here.st_dev && named.st_ino == here.st_ino) {
    Current_Directory = checked_strdup(pwd);
    return Current_Directory;
  }
  size_t size = PATH_MAX + 1;
  for (;;) {
    char* buffer = static_cast<char*>(checked_malloc(size));
    if (::getcwd(buffer, size) != nullptr) {
      Current_Directory = buffer;
      return Current_Directory;
    }
    const int error = errno;
    std::free(buffer);
    if (error != ERANGE) {
      Current_Directory_Error = error;
      errno = error;
      return nullptr;
    }
    size *= 2;
  }
}

void unlock_stream(FILE* stream) {
  if (stream != nullptr) __fsetlocking(stream, FSETLOCKING_BYCALLER);
}

void unlock_standard_streams() {
  unlock_stream(stdin);
  unlock_stream(stdout);
  unlock_stream(stderr);
}

FILE* open_file_unlocked(const char* path, const char* mode) {
  FILE* stream = std::fopen(path, mode);
  unlock_stream(stream);
  return stream;
}

FILE* open_descriptor_unlocked(int descriptor, const char* mode) {
  FILE* stream = ::fdopen(descriptor, mode);
  unlock_stream(stream);
  return stream;
}

}  // namespace Util
