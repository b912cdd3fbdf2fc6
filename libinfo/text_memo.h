// A memory of short texts and what reading each one gave: the library-file
// reader keeps the with lines and invocation signatures it has read, so
// that a text met again (in the same file or in the next one) is looked up
// whole instead of being read again.  Texts are compared whole, a word at
// a time, and kept in one growing store; the memory empties itself rather
// than hold more than Most_Characters characters of text or Most_Entries
// texts.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/flat_map.h"
#include "core/word_compare.h"

namespace Text_Memo {

template <typename Value, size_t Most_Characters = size_t{4} << 20,
          size_t Most_Entries = size_t{1} << 17>
class Memo {
 public:
  // A text kept, by its place in the store.
  struct Entry {
    uint32_t Offset;
    uint32_t Length;
    uint32_t Follower;  // see Follower
    Value Kept;
  };

  constexpr Memo() = default;

  // The value kept for Text, or null.  The pointer is good until the next
  // Add or Clear.
  const Value* Find(std::string_view text) const { return Find(text, Hash_Of(text)); }
  // The same, with Hash_Of (Text) already known.
  const Value* Find(std::string_view text, uint32_t h) const {
    uint32_t entry = Find_Entry(text, h);
    return entry == 0 ? nullptr : &Entries[entry - 1].Kept;
  }

  // Keeps Value for Text, which Find does not know.
  void Add(std::string_view text, const Value& value) { Add(text, Hash_Of(text), value); }
  // The same, with Hash_Of (Text) already known.  With a Mark, the store
  // holds it after the text, as the text's end (see Texts_Size).
  void Add(std::string_view text, uint32_t h, const Value& value, const char* mark = nullptr) {
    const size_t size = text.size() + (mark != nullptr ? 1 : 0);
    if (Chars.size() + size > Most_Characters || Entries.size() >= Most_Entries) Clear();
    if (Entries.capacity() == 0) {
      // Room for many texts at once, so that the store is seldom copied as
      // it grows (storage not written to costs nothing).
      Entries.reserve(std::min(Most_Entries, size_t{1} << 14));
      Chars.reserve(std::min(Most_Characters, size_t{1} << 20));
    }
    Entries.push_back(
        Entry{static_cast<uint32_t>(Chars.size()), static_cast<uint32_t>(text.size()), 0, value});
    Chars.insert(Chars.end(), text.begin(), text.end());
    if (mark != nullptr) Chars.push_back(*mark);
    Index.Insert(static_cast<uint32_t>(Entries.size()), h);
  }

  static uint32_t Hash_Of(std::string_view text) { return Word_Compare::Hash(text); }

  // The same by entry number: an entry is numbered from 1 as it is added
  // (0 is none), and its number is good until the memory is emptied, by
  // Clear or by an Add at the limits (after which the next entry is
  // numbered 1 again).  Any hash may be used in place of Hash_Of, as long
  // as every text of the memory is found and kept with the same one.
  uint32_t Find_Entry(std::string_view text, uint32_t h) const {
    return Index.Find(h, [&](uint32_t entry) {
      const Entry& e = Entries[entry - 1];
      return e.Length == text.size() && Same(Chars.data() + e.Offset, text.data(), text.size());
    });
  }
  uint32_t Add_Entry(std::string_view text, uint32_t h, const Value& value,
                     const char* mark = nullptr) {
    Add(text, h, value, mark);
    return static_cast<uint32_t>(Entries.size());
  }
  const Value& Kept(uint32_t entry) const { return Entries[entry - 1].Kept; }
  // The entries from entry 1, and the store of their texts, where they are
  // until the next Add or Clear.
  // Texts added one after the other follow one another in the store, each
  // followed by its mark where it was given one: a caller whose texts all
  // have marks may compare a stretch of several at once.
  const Entry* Entries_Data() const { return Entries.data(); }
  const char* Texts_Data() const { return Chars.data(); }
  size_t Texts_Size() const { return Chars.size(); }

  // The entry that was last said to follow ENTRY (0: the start of a run of
  // texts), or 0: a guess for callers whose texts come in runs that repeat,
  // to be checked against the text itself.  Emptied with the memory; an
  // entry number not in use has no follower.
  uint32_t Follower(uint32_t entry) const {
    if (entry == 0) return First_Follower;
    return entry <= Entries.size() ? Entries[entry - 1].Follower : 0;
  }
  void Set_Follower(uint32_t entry, uint32_t next) {
    if (entry == 0)
      First_Follower = next;
    else if (entry <= Entries.size())
      Entries[entry - 1].Follower = next;
  }

  void Clear() {
    Entries.clear();
    Chars.clear();
    Index.Clear();
    First_Follower = 0;
  }

  size_t Count() const { return Entries.size(); }

 private:
  // Texts of a vector or more compared in line.
  static bool Same(const char* a, const char* b, size_t n) {
#if defined(__SSE2__)
    if (n >= 16) return Word_Compare::Same_Vectors(a, b, n);
#endif
    return Word_Compare::Same_Text(a, b, n);
  }

  std::vector<Entry> Entries;
  std::vector<char> Chars;
  Flat_Maps::Flat_Index Index{256, 2};  // kept at most half full
  uint32_t First_Follower = 0;
};

}  // namespace Text_Memo
