/*
 * Rewrites paths under the standard prefix into environment references, expands these, and folds
 * away steps through directories that cannot be searched. relocate_prefixed_path compares the path
 * with the current prefix, has Expand_Prefix_Roots expand the reference, and then edits the result
 * as text. The prefix is process-wide state: a pointer that Standard_Prefix gave for a replaced
 * prefix dies with the next Set_Standard_Prefix or Initialize.
 */
#include "core/path_relocation.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/config.h"
#include "core/util.h"

namespace Path_Relocation {

namespace {

// The configured prefix less its final separator.
constexpr size_t Configured_Length = sizeof(VORN_PREFIX) - 1;
constexpr const char Configured_Prefix[] = VORN_PREFIX;
// "/usr/" has length 5 and gives 4; a prefix of "/" alone keeps its only character.
constexpr size_t Configured_Standard_Length =
    Configured_Length > 1 && Configured_Prefix[Configured_Length - 1] == '/' ? Configured_Length - 1
                                                                             : Configured_Length;

// Null means the configured one; otherwise a checked allocation.
char* Replaced_Prefix = nullptr;
char Configured_Standard[Configured_Standard_Length + 1] = {};

constexpr int Max_Expansions = 16;

const char* Environment_Value(const std::string& name) { return std::getenv(name.c_str()); }

}  // namespace

void Initialize() {
  std::free(Replaced_Prefix);
  Replaced_Prefix = nullptr;
}

const char* Standard_Prefix() {
  if (Replaced_Prefix != nullptr) return Replaced_Prefix;
  // An empty first character means not yet copied; the array is zeroed and one longer than the
  // text, so the copy is terminated.
  if (Configured_Standard[0] == '\0')
    std::memcpy(Configured_Standard, Configured_Prefix, Configured_Standard_Length);
  return Configured_Standard;
}

void Set_Standard_Prefix(const char* text, size_t length) {
  char* copy = static_cast<char*>(Util::checked_malloc(length + 1));
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  // Freed only after the copy is made, so text may point into the prefix being replaced.
  std::free(Replaced_Prefix);
  Replaced_Prefix = copy;
}

char* Expand_Prefix_Roots(char* path) {
  for (int round = 0; round < Max_Expansions && (path[0] == '@' || path[0] == '$'); ++round) {
    const char* key_start = path + 1;
    const char* rest = std::strchr(key_start, '/');
    if (rest == nullptr) rest = key_start + std::strlen(key_start);
    std::string key(key_start, static_cast<size_t>(rest - key_start));
    const char* value;
    if (path[0] == '@') {
      value = Environment_Value(key + "_ROOT");
      if (value == nullptr) value = Standard_Prefix();
    } else {
      value = Environment_Value(key);
      if (value == nullptr) value = "/usr";
    }
    // rest points into path, so the new string must be built before path is freed.
    char* expanded = Util::concat_strings(value, rest, nullptr);
    std::free(path);
    path = expanded;
  }
  return path;
}

char* relocate_prefixed_path(const char* path, const char* key) {
  const char* prefix = Standard_Prefix();
  size_t n = std::strlen(prefix);
  char* result;
  // The character after the prefix must end a component: "/usrlib" agrees with "/usr" for four
  // characters, but then has 'l'.
  if (key != nullptr && Util::compare_file_names_upto(path, prefix, n) == 0 &&
      (path[n] == '/' || path[n] == '\0')) {
    const char* rest = path + n;
    char* reference = key[0] == '$' ? Util::concat_strings(key, rest, nullptr)
                                    : Util::concat_strings("@", key, rest, nullptr);
    result = Expand_Prefix_Roots(reference);
  } else {
    result = Util::checked_strdup(path);
  }

  // Fold "dir/../" where "dir" cannot be searched.
  std::string s(result);
  std::free(result);
  // Starts at 1 because the search reads s[p - 1].
  size_t i = 1;
  for (;;) {
    size_t p = i;
    while (p + 2 < s.size() &&
           !(s[p] == '.' && s[p + 1] == '.' && s[p + 2] == '/' && s[p - 1] == '/'))
      ++p;
    if (p + 2 >= s.size()) break;
    // The text tested ends just before the "../"; the first searchable directory ends all folding,
    // later "../" included.
    if (::access(s.substr(0, p).c_str(), X_OK) == 0) break;
    // The start of the component in front of the "../".
    size_t k = p - 1;
    size_t start;
    for (;;) {
      while (k > 0 && s[k] == '/') --k;
      while (k > 0 && s[k - 1] != '/') --k;
      start = k;
      // In "/d/a/./../x" the "." is stepped over to reach "a", and the erase leaves "/d/x".
      if (s[start] == '.' && start > 0) {
        k = start - 1;
        continue;
      }
      break;
    }
    if (s[start] == '.' || s[start] == '/') break;
    size_t end = p + 3;
    while (end < s.size() && s[end] == '/') ++end;
    s.erase(start, end - start);
    // Resumes where the removed part began: "/d/a/b/../../x" becomes "/d/a/../x", and the
    // remaining "../" is found at once.
    i = start > 0 ? start : 1;
  }
  return Util::checked_strdup(s.c_str());
}

}  // namespace Path_Relocation
