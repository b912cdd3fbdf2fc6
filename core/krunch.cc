#include "core/krunch.h"

#include <cstring>
#include <vector>

#include "core/types.h"

namespace Krunch {

namespace {

// The crunching state over a buffer whose position 1 is Text[0].
struct Crunch_State {
  char* Text;
  int32_t C;  // current length

  char At(int32_t position) const { return Text[position - 1]; }
  bool Begins(std::string_view prefix) const {
    return static_cast<size_t>(C) >= prefix.size() &&
           std::memcmp(Text, prefix.data(), prefix.size()) == 0;
  }
  bool Ends(std::string_view suffix) const {
    return static_cast<size_t>(C) >= suffix.size() &&
           std::memcmp(Text + C - suffix.size(), suffix.data(), suffix.size()) == 0;
  }
  bool Is(std::string_view whole) const {
    return static_cast<size_t>(C) == whole.size() && Begins(whole);
  }
  // The text from position 3 on (the child part after a one-letter parent).
  std::string_view Child() const {
    return C > 2 ? std::string_view(Text + 2, static_cast<size_t>(C - 2)) : std::string_view();
  }
  // Replaces the first Old_Length characters by Replacement.
  void Replace_Front(int32_t old_length, std::string_view replacement) {
    int32_t new_length = static_cast<int32_t>(replacement.size());
    std::memmove(Text + new_length, Text + old_length, static_cast<size_t>(C - old_length));
    std::memcpy(Text, replacement.data(), replacement.size());
    C += new_length - old_length;
  }
};

bool Is_Separator(char c) { return c == '-' || c == '_' || c == ' '; }

bool Starts_With(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Replaces every whole word "wide_wide" from position S on by "z", in one
// pass; returns the new length.
int32_t Replace_Wide_Wide(char* text, int32_t s, int32_t c) {
  constexpr std::string_view Word = "wide_wide";
  constexpr int32_t Word_Length = 9;
  int32_t read = s;  // 1-based positions
  int32_t write = s;
  int32_t length = c;
  while (read <= c) {
    int32_t current_j = write;  // the position in the text as it stands now
    bool fits = current_j < length - 7 && read + Word_Length - 1 <= c;
    if (fits && std::memcmp(text + read - 1, Word.data(), Word_Length) == 0 &&
        (current_j == s || text[write - 2] == '-' || text[write - 2] == '_') &&
        (read + Word_Length - 1 == c || text[read + Word_Length - 1] == '-' ||
         text[read + Word_Length - 1] == '_')) {
      text[write - 1] = 'z';
      ++write;
      read += Word_Length;
      length -= 8;
      continue;
    }
    text[write - 1] = text[read - 1];
    ++write;
    ++read;
  }
  return length;
}

// Steps 5 to 7: '-' and '_' from S on become blanks, which break words; the
// longest word (the first of equally long ones) loses its last character
// until the length less the number of '-' and '_' is at most K (a blank that
// was in the text already breaks words too but counts as a character); then
// the blanks go.  The repeated shortening is computed at once: every word is
// cut to a common level H, and the first R words that reach H lose one more.
int32_t Shorten_Words(char* text, int32_t s, int32_t c, int32_t k) {
  int32_t separators = 0;
  for (int32_t j = s; j <= c; ++j)
    if (text[j - 1] == '-' || text[j - 1] == '_') ++separators;

  std::vector<int32_t> words;  // lengths of the words from S on, in order
  int32_t run = 0;
  for (int32_t j = s; j <= c; ++j) {
    if (Is_Separator(text[j - 1])) {
      words.push_back(run);
      run = 0;
    } else {
      ++run;
    }
  }
  words.push_back(run);

  int64_t excess = int64_t{c} - separators - k;
  int32_t level = 0;
  int64_t extra_cuts = 0;  // words at the level that lose one more character
  if (excess > 0) {
    int32_t longest = 0;
    for (int32_t w : words) longest = w > longest ? w : longest;
    std::vector<int32_t> count(static_cast<size_t>(longest) + 1, 0);
    for (int32_t w : words) ++count[static_cast<size_t>(w)];
    level = longest;
    int64_t removed = 0;
    int64_t at_least = count[static_cast<size_t>(longest)];  // words with length >= level
    while (level > 0 && removed + at_least <= excess) {
      removed += at_least;
      --level;
      at_least += count[static_cast<size_t>(level)];
    }
    extra_cuts = level > 0 ? excess - removed : 0;
  }

  int32_t write = s;
  int32_t read = s;
  for (int32_t w : words) {
    int32_t keep = w;
    if (excess > 0) {
      if (keep >= level && level > 0) {
        keep = level;
        if (extra_cuts > 0) {
          --keep;
          --extra_cuts;
        }
      } else if (level == 0) {
        keep = 0;
      }
    }
    std::memmove(text + write - 1, text + read - 1, static_cast<size_t>(keep));
    write += keep;
    read += w + 1;  // past the word and its separator
  }
  return write - 1;
}

}  // namespace

void Crunch_Name(char* Buffer, int32_t Buffer_First, int32_t& Length, int32_t Maximum_Length,
                 bool No_Predefined) {
  Types::Internal_Check(Buffer_First == 1, "krunch:32");
  const int32_t L = Length;
  if (L <= 0) {
    Length = L < 0 ? 0 : L;
    return;
  }
  // A name that holds an escape character is given back as it came once the
  // rules of the predefined units have had their say (see below).
  std::string original;
  if (std::memchr(Buffer, '\x1B', static_cast<size_t>(L)) != nullptr) original.assign(Buffer, L);
  Crunch_State b{Buffer, L};
  int32_t s = 1;
  int32_t k = Maximum_Length;
  bool k_given = false;
  bool to_escape_check = false;

  auto set_predefined = [&](int32_t length) {
    s = 3;
    k = length;
    k_given = true;
  };

  // Parents abbreviated to one letter (the longer forms first); a name of
  // fewer than 9 characters after the rewrite is the result.
  struct Parent_Rewrite {
    std::string_view Parent, Short_Form;
  };
  static constexpr Parent_Rewrite Parents[] = {
      {"ada-wide_text_io-", "a-wt-"},
      {"ada-wide_wide_text_io-", "a-zt-"},
      {"ada-long_long_long_integer_", "a-long_long_long_"},
      {"ada-", "a-"},
      {"vorn-", "v-"},
  };
  const Parent_Rewrite* parent = nullptr;
  if (!No_Predefined) {
    for (const Parent_Rewrite& r : Parents) {
      if (b.Begins(r.Parent)) {
        parent = &r;
        break;
      }
    }
  }

  if (parent != nullptr) {
    b.Replace_Front(static_cast<int32_t>(parent->Parent.size()), parent->Short_Form);
    if (b.C < 9) {
      Length = b.C;
      return;
    }
    set_predefined(8);
  } else if (!No_Predefined) {
    if (b.Begins("system-")) {
      b.Replace_Front(7, "s-");
      std::string_view child = b.Child();
      if (b.C == 2 || b.C == 3) {
        Length = b.C;
        return;
      }
      if (b.Ends("128") || Starts_With(child, "exn_lll") || Starts_With(child, "exp_lll") ||
          Starts_With(child, "img_lll") || Starts_With(child, "val_lll") ||
          Starts_With(child, "wid_lll")) {
        if (b.C < 10) {
          Length = b.C;
          return;
        }
        if (Starts_With(child, "compare_array")) {
          // "s-compare_array" becomes "s-ca".
          Buffer[3] = 'a';
          std::memmove(Buffer + 4, Buffer + 15, static_cast<size_t>(b.C - 15));
          b.C -= 11;
          if (b.C < 10) {
            Length = b.C;
            return;
          }
        }
        set_predefined(9);
      } else if (b.C == 10) {
        set_predefined(Starts_With(child, "pack") ? 9 : 8);
      } else if (b.C < 9) {
        Length = b.C;
        return;
      } else {
        set_predefined(8);
      }
    } else if (b.Begins("interfaces-")) {
      b.Replace_Front(11, "i-");
      s = 3;
      std::string_view child = b.Child();
      if (b.C < 4) {
        if (b.C <= Maximum_Length) {
          Length = b.C;
          return;
        }
        to_escape_check = true;
      } else if (Starts_With(child, "c-") || Starts_With(child, "c_")) {
        if (b.C < 9) {
          Length = b.C;
          return;
        }
        set_predefined(8);
      } else if (Starts_With(child, "java") && b.C < 9) {
        Length = b.C;
        return;
      } else if (child == "definitions" || child == "fortran" || child == "packed_decimal" ||
                 Starts_With(child, "vxworks") || Starts_With(child, "java")) {
        set_predefined(8);
      }
    } else if (b.Is("direct_io") || b.Is("interfaces") || b.Is("machine_code") ||
               b.Is("io_exceptions") || b.Is("sequential_io") || b.Is("unchecked_conversion") ||
               b.Is("unchecked_deallocation")) {
      k = 8;
      k_given = true;
    } else if (L >= 2 && b.At(2) == '-' &&
               (b.At(1) == 'a' || b.At(1) == 'i' || b.At(1) == 's' || b.At(1) == 'v')) {
      if (L <= Maximum_Length) {
        Buffer[1] = '~';
        Length = L;
        return;
      }
    }
  }

  if (!to_escape_check) {
    if (!k_given && b.C <= k) {
      Length = b.C;
      return;
    }
    b.C = Replace_Wide_Wide(Buffer, s, b.C);
  }

  // A name holding an escape character is not crunched at all.
  if (!original.empty()) {
    std::memcpy(Buffer, original.data(), original.size());
    Length = L;
    return;
  }

  Length = Shorten_Words(Buffer, s, b.C, k);
}

int32_t Crunch_Name(std::string& Name, int32_t Maximum_Length, bool No_Predefined) {
  int32_t length = static_cast<int32_t>(Name.size());
  Crunch_Name(Name.data(), 1, length, Maximum_Length, No_Predefined);
  Name.resize(static_cast<size_t>(length));
  return length;
}

std::string Crunch_File_Name(std::string_view File_Name, int32_t Maximum_Length,
                             bool No_Predefined) {
  size_t dot = File_Name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) dot = File_Name.size();
  std::string name(File_Name.substr(0, dot));
  Crunch_Name(name, Maximum_Length, No_Predefined);
  name.append(File_Name.substr(dot));
  return name;
}

}  // namespace Krunch
