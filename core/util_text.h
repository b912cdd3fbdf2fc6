// The utility library's texts, paths and streams: checked copies and
// formatting, system error texts, base names, canonical paths, the cached
// current directory, and streams switched to unlocked operation.  Every
// allocated result belongs to the caller, who releases it with free.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace Util {

// A checked block of TOTAL bytes holding the first COPIED bytes of SOURCE,
// the rest zero-filled (COPIED is taken as TOTAL when larger).
void* checked_memdup(const void* source, size_t copied, size_t total);
// A checked copy of the first min(N, length) characters of TEXT and a NUL.
char* checked_strndup(const char* text, size_t n);

// printf-style formatting into a checked block of exactly the formatted
// length plus the NUL.
char* format_new_string(const char* format, ...) __attribute__((format(printf, 1, 2)));
char* format_new_string_va(const char* format, va_list arguments)
    __attribute__((format(printf, 1, 0)));

// The system's text for an error number, or "undocumented error #N" (in a
// static buffer, overwritten by the next such call).
const char* error_text(int error_number);

// The part of PATH after its last '/' (PATH itself when it has none); the
// host's form is the same.
const char* base_name_of(const char* path);
const char* base_name_host(const char* path);
// The same for a DOS-style path: a leading drive letter and colon are
// passed over, and '\\' separates as '/' does.
const char* base_name_dos_style(const char* path);

// Byte comparisons of file names, with the sign convention of strcmp.
int compare_file_names(const char* a, const char* b);

// Callbacks of open hash tables (core/util_hash.h) of file names: whether
// two names are equal (1) or not (0), and a hash that every name equal to
// another shares with it (from 0, for each character c: hash := hash x 67 +
// c - 113, with '\\' taken as '/' and letters as lower case).
int file_names_equal(const void* a, const void* b);
uint32_t file_name_hash(const void* name);
// Whether the canonical absolute forms of two paths are equal (see
// canonical_path_copy).
bool canonical_file_names_equal(const char* a, const char* b);

// A new block holding the canonical absolute form of PATH (links, "." and
// ".." resolved, through the file services), or a copy of PATH when there
// is none.
char* canonical_path_copy(const char* path);

// The current directory, found once: $PWD when it is absolute and names the
// same file as "." (device and inode, through the file services); else the
// system's answer.  Null when it cannot be had,
// and from then on at once, with errno set to the first failure's.
const char* current_directory_cached();

// Streams whose locking is left to the caller (one thread): null when the
// file or descriptor cannot be opened so.  Files open through the file
// services in the modes "r", "w" and "a" (with or without 'b'); a mode with
// '+' gives null with EINVAL.
FILE* open_file_unlocked(const char* path, const char* mode);
FILE* open_descriptor_unlocked(int descriptor, const char* mode);
void unlock_stream(FILE* stream);
void unlock_standard_streams();
// STREAM closed and opened again on PATH in MODE (as open_file_unlocked
// opens it, on the descriptor STREAM had), its locking then left to the
// caller: STREAM, or null with errno set and STREAM closed.
FILE* reopen_file_unlocked(const char* path, const char* mode, FILE* stream);

}  // namespace Util
