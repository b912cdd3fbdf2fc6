/*
 * Turns a glob into an automaton and runs names through it. Compile_Glob parses the pattern once,
 * left to right, adding states to the glob as each element is read; states refer to each other by
 * index into States. Matches then walks a name one character at a time, keeping the set of states
 * reachable so far, with free moves already followed. A glob must be compiled before it can match:
 * one that is empty or was refused matches nothing.
 */
#include "tools/name/file_globs.h"

#include <algorithm>
#include <cstddef>

namespace File_Globs {

namespace {

// Serves for one Compile call, since Position only moves forward and is not reset. It holds a view
// and a reference, so the pattern text and the glob must outlive it.
class Glob_Compiler {
 public:
  Glob_Compiler(std::string_view pattern, Compiled_Glob& glob) : Pattern(pattern), Glob(glob) {}

  bool Compile() {
    Glob.States.clear();
    Glob.Start = New_Free_State();
    int end = Glob.Start;
    if (!Sequence(end, false)) return false;
    Glob.Final = end;
    return true;
  }

 private:
  int New_Free_State() {
    Glob.States.push_back(Glob_State{});
    return static_cast<int>(Glob.States.size()) - 1;
  }

  // A state consuming one character of Accepted, reached from Current; the
  // state after it becomes Current.
  void Consume(int& current, const std::bitset<256>& accepted) {
    // States are addressed by index throughout because New_Free_State may reallocate the vector,
    // which would leave a reference to a state dangling.
    int consumer = New_Free_State();
    int after = New_Free_State();
    Glob.States[static_cast<size_t>(consumer)].Consumes = true;
    Glob.States[static_cast<size_t>(consumer)].Accepted = accepted;
    Glob.States[static_cast<size_t>(consumer)].Next = after;
    Glob.States[static_cast<size_t>(current)].Free_Moves.push_back(consumer);
    current = after;
  }

  // Elements from Position up to the end, or inside braces up to the ',' or
  // '}' that ends the alternative (left unread).
  bool Sequence(int& current, bool in_braces) {
    while (Position < Pattern.size()) {
      unsigned char c = static_cast<unsigned char>(Pattern[Position]);
      if (in_braces && (c == ',' || c == '}')) return true;
      ++Position;
      std::bitset<256> accepted;
      switch (c) {
        // The loop state can be left at once, so '*' also takes nothing. For "*" alone, start 0
        // moves freely to loop 1, 1 to consumer 2, 2 takes any character to 3, and 3 moves freely
        // back to 1, which is also Final.
        case '*': {
          int loop = New_Free_State();
          Glob.States[static_cast<size_t>(current)].Free_Moves.push_back(loop);
          int back = loop;
          accepted.set();
          Consume(back, accepted);
          Glob.States[static_cast<size_t>(back)].Free_Moves.push_back(loop);
          current = loop;
          break;
        }
        case '?':
          accepted.set();
          Consume(current, accepted);
          break;
        case '[':
          if (!Character_Set(accepted)) return false;
          Consume(current, accepted);
          break;
        case '{':
          // Braces do not nest, so Sequence and Alternatives call each other at most one level
          // deep.
          if (in_braces || !Alternatives(current)) return false;
          break;
        case ']':
        case '}':
          return false;
        default:
          accepted.set(c);
          Consume(current, accepted);
          break;
      }
    }
    // Running out of pattern is a proper end only outside braces; inside, the '}' is still owed.
    return !in_braces;
  }

  // After '[': the characters and ranges up to the closing ']'.
  bool Character_Set(std::bitset<256>& accepted) {
    bool any = false;
    while (Position < Pattern.size() && Pattern[Position] != ']') {
      unsigned char low = static_cast<unsigned char>(Pattern[Position++]);
      unsigned char high = low;
      // A '-' makes a range only when a character other than ']' follows it. In "[a-]" the test
      // fails at '-', so 'a' and '-' are added singly.
      if (Position + 1 < Pattern.size() && Pattern[Position] == '-' &&
          Pattern[Position + 1] != ']') {
        high = static_cast<unsigned char>(Pattern[Position + 1]);
        Position += 2;
        if (high < low) return false;
      }
      // The counter is wider than a byte, as an unsigned char could never pass a high of 255 and
      // the loop would not end.
      for (unsigned code = low; code <= high; ++code) accepted.set(code);
      any = true;
    }
    if (Position >= Pattern.size() || !any) return false;
    ++Position;  // the ']'
    return true;
  }

  // After '{': the alternatives up to the closing '}'.
  bool Alternatives(int& current) {
    // Every alternative branches from the same current state and ends in join, so current must
    // stay put until the '}' is read. An empty alternative just links current to join through its
    // own state.
    int join = New_Free_State();
    for (;;) {
      int alternative = New_Free_State();
      Glob.States[static_cast<size_t>(current)].Free_Moves.push_back(alternative);
      if (!Sequence(alternative, true)) return false;
      Glob.States[static_cast<size_t>(alternative)].Free_Moves.push_back(join);
      if (Position >= Pattern.size()) return false;
      char c = Pattern[Position++];
      if (c == '}') break;
    }
    current = join;
    return true;
  }

  std::string_view Pattern;
  Compiled_Glob& Glob;
  size_t Position = 0;
};

void Add_With_Free_Moves(const Compiled_Glob& glob, int state, std::vector<char>& in_set,
                         std::vector<int>& set) {
  // A state can be reached by several paths, such as the join after two alternatives. Marking it
  // keeps it in the set once, which bounds the set by the number of states.
  if (in_set[static_cast<size_t>(state)]) return;
  in_set[static_cast<size_t>(state)] = 1;
  set.push_back(state);
  for (int next : glob.States[static_cast<size_t>(state)].Free_Moves)
    Add_With_Free_Moves(glob, next, in_set, set);
}

}  // namespace

bool Compile_Glob(std::string_view pattern, Compiled_Glob& glob) {
  if (Glob_Compiler(pattern, glob).Compile()) return true;
  glob = Compiled_Glob{};
  return false;
}

bool Matches(const Compiled_Glob& glob, std::string_view name) {
  if (glob.Start < 0) return false;
  const size_t count = glob.States.size();
  std::vector<char> in_set(count, 0);
  std::vector<int> current;
  Add_With_Free_Moves(glob, glob.Start, in_set, current);
  std::vector<int> next;
  for (char ch : name) {
    // Where char is signed, a byte such as 0xE9 would be negative and become a huge index into
    // Accepted.
    unsigned char c = static_cast<unsigned char>(ch);
    next.clear();
    // The marks now describe next; those left from the previous character would wrongly keep
    // states out of it.
    std::fill(in_set.begin(), in_set.end(), 0);
    for (int s : current) {
      const Glob_State& state = glob.States[static_cast<size_t>(s)];
      if (state.Consumes && state.Accepted.test(c))
        Add_With_Free_Moves(glob, state.Next, in_set, next);
    }
    current.swap(next);
    if (current.empty()) return false;
  }
  // Final counts only once the name is used up, so "*.ads" refuses "a.ads.bak" although it passes
  // through Final after "a.ads". An empty name comes straight here with the states reachable from
  // Start.
  for (int s : current)
    if (s == glob.Final) return true;
  return false;
}

}  // namespace File_Globs
