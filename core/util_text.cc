/*
 * Gathers helpers for copying and formatting text, comparing file names, finding the current
 * directory and opening stdio streams without locking. Texts returned as plain char* are new
 * blocks for the caller to free, while const char* results point into the argument or into storage
 * kept here. The open functions get a descriptor from the file services, wrap it in a stream and
 * switch off its locking. On failure they save errno before cleaning up, so the caller sees the
 * first cause.
 */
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
  // COPIED is cut to TOTAL so that the copy cannot overrun the block. With 3 copied of 8, the last
  // 5 bytes become zero.
  if (copied > total) copied = total;
  char* block = static_cast<char*>(checked_malloc(total));
  if (copied > 0) std::memcpy(block, source, copied);
  if (total > copied) std::memset(block + copied, 0, total - copied);
  return block;
}

char* checked_strndup(const char* text, size_t n) {
  // strnlen looks at no more than N bytes, so TEXT needs no NUL when it has at least N.
  const size_t length = strnlen(text, n);
  char* copy = static_cast<char*>(checked_malloc(length + 1));
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

char* format_new_string_va(const char* format, va_list arguments) {
  va_list scan;
  // Measuring uses up an argument list, so it works on a copy and leaves the original for the
  // second pass, which writes the text.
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
  // The 12 extra bytes hold the longest int, "-2147483648" with 11 characters. The next unknown
  // number overwrites this text, so a caller that keeps it must copy it.
  static char undocumented[sizeof "undocumented error #" + 12];
  std::snprintf(undocumented, sizeof undocumented, "undocumented error #%d", error_number);
  return undocumented;
}

// A path that ends in a slash gives the empty text: "a/b/" has nothing after its last one.
const char* base_name_of(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

const char* base_name_host(const char* path) { return base_name_of(path); }

const char* base_name_dos_style(const char* path) {
  const unsigned char first = static_cast<unsigned char>(path[0]);
  // A drive prefix is dropped even when no slash follows: "C:foo" gives "foo". For an empty path
  // the letter test fails first, so path[1] is not read.
  if (((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z')) && path[1] == ':')
    path += 2;
  const char* base = path;
  for (const char* p = path; *p != '\0'; ++p)
    if (*p == '/' || *p == '\\') base = p + 1;
  return base;
}

int compare_file_names(const char* a, const char* b) { return std::strcmp(a, b); }

int file_names_equal(const void* a, const void* b) {
  return compare_file_names(static_cast<const char*>(a), static_cast<const char*>(b)) == 0;
}

// Names that file_names_equal accepts are identical and so hash alike. Case and slash direction
// are folded as well, so "A\b" and "a/b" share a hash although they compare as different. The
// arithmetic wraps modulo 2^32: "a" gives 97 - 113, which is 4294967280.
uint32_t file_name_hash(const void* name) {
  uint32_t hash = 0;
  for (const unsigned char* c = static_cast<const unsigned char*>(name); *c != '\0'; ++c) {
    unsigned char folded = *c == '\\' ? '/' : *c;
    if (folded >= 'A' && folded <= 'Z') folded = static_cast<unsigned char>(folded - 'A' + 'a');
    hash = hash * 67 + folded - 113;
  }
  return hash;
}

bool canonical_file_names_equal(const char* a, const char* b) {
  char* canonical_a = canonical_path_copy(a);
  char* canonical_b = canonical_path_copy(b);
  const bool equal = compare_file_names(canonical_a, canonical_b) == 0;
  std::free(canonical_a);
  std::free(canonical_b);
  return equal;
}

char* canonical_path_copy(const char* path) {
  std::string resolved;
  // When no resolved path can be had the name itself is used, so canonical_file_names_equal then
  // compares that name as it was spelled.
  if (!File_Services::Real_Path(path, resolved)) return checked_strdup(path);
  return checked_strdup(resolved.c_str());
}

namespace {
char* Current_Directory = nullptr;
int Current_Directory_Error = 0;
}  // namespace

const char* current_directory_cached() {
  // The first outcome, path or error, is kept for the rest of the run; a later change of directory
  // does not show here.
  if (Current_Directory != nullptr) return Current_Directory;
  if (Current_Directory_Error != 0) {
    errno = Current_Directory_Error;
    return nullptr;
  }
  const char* pwd = std::getenv("PWD");
  File_Services::File_Status named, here;
  // PWD may be stale, so it is used only when it is absolute and has the same device and inode as
  // ".".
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
    // ERANGE means that the path did not fit, so the next try gets twice the size.
    size *= 2;
  }
}

void unlock_stream(FILE* stream) {
  // From here on stdio takes no lock of its own for the stream, so threads that share it must do
  // their own locking. Null is let through because the callers pass on the result of an open that
  // may have failed.
  if (stream != nullptr) __fsetlocking(stream, FSETLOCKING_BYCALLER);
}

void unlock_standard_streams() {
  unlock_stream(stdin);
  unlock_stream(stdout);
  unlock_stream(stderr);
}

namespace {

// A descriptor of PATH opened for MODE through the file services: "r" reads
// an existing file, "w" empties an existing file or makes a new one, "a"
// appends (making the file when it does not exist); 'b' changes nothing
// here, and '+' is refused with EINVAL.  -1 with errno set when it fails.
int open_descriptor_for(const char* path, const char* mode) {
  if (std::strchr(mode, '+') != nullptr) {
    errno = EINVAL;
    return -1;
  }
  if (mode[0] == 'r') return File_Services::Open_For_Reading(path);
  if (mode[0] == 'w') {
    const int descriptor =
        File_Services::Open_For_Writing(path, File_Services::Write_Kind::Truncate);
    // Only a missing file leads to the second open; other failures go back with their errno.
    if (descriptor >= 0 || errno != ENOENT) return descriptor;
    return File_Services::Open_For_Writing(path, File_Services::Write_Kind::Create_Exclusive);
  }
  if (mode[0] == 'a')
    return File_Services::Open_For_Writing(path, File_Services::Write_Kind::Append);
  errno = EINVAL;
  return -1;
}

}  // namespace

FILE* open_file_unlocked(const char* path, const char* mode) {
  const int descriptor = open_descriptor_for(path, mode);
  if (descriptor < 0) return nullptr;
  FILE* stream = open_descriptor_unlocked(descriptor, mode);
  if (stream == nullptr) {
    const int error = errno;
    File_Services::Close(descriptor);
    errno = error;
  }
  return stream;
}

FILE* reopen_file_unlocked(const char* path, const char* mode, FILE* stream) {
  // Buffered output belongs to the old file and must be written before dup2 puts the new one on
  // its descriptor.
  std::fflush(stream);
  const int target = ::fileno(stream);
  const int descriptor = target < 0 ? -1 : open_descriptor_for(path, mode);
  if (descriptor < 0 || ::dup2(descriptor, target) < 0) {
    const int error = target < 0 ? EBADF : errno;
    if (descriptor >= 0) File_Services::Close(descriptor);
    // A failure closes the old stream too, so the caller must not use it again.
    std::fclose(stream);
    errno = error;
    return nullptr;
  }
  // The target number now refers to the new file, so this extra descriptor is no longer needed.
  File_Services::Close(descriptor);
  // The stream starts again on its descriptor, now the new file's, with the
  // new mode's reading or writing (the system reopens the descriptor's own
  // file).
  FILE* reopened = std::freopen(nullptr, mode, stream);
  unlock_stream(reopened);
  return reopened;
}

// On success the stream owns the descriptor and fclose closes it. When fdopen fails the descriptor
// stays open and remains the caller's to close, as open_file_unlocked does.
FILE* open_descriptor_unlocked(int descriptor, const char* mode) {
  FILE* stream = ::fdopen(descriptor, mode);
  unlock_stream(stream);
  return stream;
}

}  // namespace Util
