// File-name globs: '*' (any sequence, also none), '?' (any one character),
// '[...]' (one character of a set, with ranges such as a-z), '{a,b,...}' (one
// of the comma-separated alternatives, which may themselves hold '*', '?' and
// sets); every other character stands for itself, and a glob must cover the
// whole name.  Matching is case-sensitive.
//
// A compiled glob is a small automaton, matched by following every state at
// once, so that no pattern (however many '*' it holds) makes a match cost
// more than the name's length times the pattern's.
#pragma once

#include <bitset>
#include <string_view>
#include <vector>

namespace File_Globs {

struct Glob_State {
  // A state that consumes one character of Accepted and moves to Next;
  // otherwise (Consumes false) a state with moves that take no character.
  bool Consumes = false;
  std::bitset<256> Accepted{};
  int Next = -1;
  std::vector<int> Free_Moves{};
};

struct Compiled_Glob {
  std::vector<Glob_State> States{};
  int Start = -1;
  int Final = -1;
};

// Compiles Pattern; false (and Glob left empty) for a pattern that is not a
// glob: an unclosed '[' or '{', an empty set "[]", a reversed range, a ']' or
// '}' without its opening, or a '{' inside braces.
bool Compile_Glob(std::string_view pattern, Compiled_Glob& glob);

// Whether Name as a whole matches the compiled glob.
bool Matches(const Compiled_Glob& glob, std::string_view name);

}  // namespace File_Globs
