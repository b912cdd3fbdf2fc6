#include "core/util_text.h"

#include <stdio_ext.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/file_services.h"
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
  std::string resolved;
  if (!File_Services::Real_Path(path, resolved)) return checked_strdup(path);
  return checked_strdup(resolved.c_str());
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
  File_Services::File_Status named, here;
  if (pwd != nullptr && pwd[0] == '/' && File_Services::Status_Of(pwd, named) &&
      File_Services::Status_Of(".", here) && named.Device == here.Device &&
      named.Inode == here.Inode) {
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
  // The descriptor comes from the file services: "r" reads an existing
  // file, "w" empties an existing file or makes a new one, "a" appends
  // (making the file when it does not exist); 'b' changes nothing here.
  int descriptor = -1;
  if (std::strchr(mode, '+') != nullptr) {
    errno = EINVAL;
  } else if (mode[0] == 'r') {
    descriptor = File_Services::Open_For_Reading(path);
  } else if (mode[0] == 'w') {
    descriptor = File_Services::Open_For_Writing(path, File_Services::Write_Kind::Truncate);
    if (descriptor < 0 && errno == ENOENT)
      descriptor =
          File_Services::Open_For_Writing(path, File_Services::Write_Kind::Create_Exclusive);
  } else if (mode[0] == 'a') {
    descriptor = File_Services::Open_For_Writing(path, File_Services::Write_Kind::Append);
  } else {
    errno = EINVAL;
  }
  if (descriptor < 0) return nullptr;
  FILE* stream = open_descriptor_unlocked(descriptor, mode);
  if (stream == nullptr) {
    const int error = errno;
    File_Services::Close(descriptor);
    errno = error;
  }
  return stream;
}

FILE* open_descriptor_unlocked(int descriptor, const char* mode) {
  FILE* stream = ::fdopen(descriptor, mode);
  unlock_stream(stream);
  return stream;
}

}  // namespace Util
