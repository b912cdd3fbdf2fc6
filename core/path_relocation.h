// Relocation of configured paths through environment variables: a path that
// begins with the standard prefix is rewritten as a reference "@KEY/rest"
// (or "$VAR/rest") and expanded from the environment.
#pragma once

#include <cstddef>

namespace Path_Relocation {

// Puts back the configured standard prefix (the installation prefix without
// its final separator).
void Initialize();

// Expands the leading "@KEY" (the value of KEY_ROOT, else the standard
// prefix) or "$VAR" (the value of VAR, else "/usr") of Path, again while
// the result begins with "@" or "$", at most 16 times; after that the text
// is used as it stands.  Takes ownership of Path (a checked allocation) and
// returns the expanded path, also a checked allocation.
char* Expand_Prefix_Roots(char* path);

// A new string: Path relocated through Key when it begins with the standard
// prefix (Key null: not relocated), then with every directory component
// that is followed by "../" removed as long as the directory before the
// "../" cannot be searched.
char* relocate_prefixed_path(const char* path, const char* key);

// The first Length characters of Text become the standard prefix.
void Set_Standard_Prefix(const char* text, size_t length);
const char* Standard_Prefix();

}  // namespace Path_Relocation
