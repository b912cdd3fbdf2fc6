// The reader's character searches against a model written from the rules:
// every character as the stop at every place of texts of every length about
// the vector width, each text in storage that ends with its end-of-file
// character, so that a read past it is caught by the sanitizer build.
#include "libinfo/char_search.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace Char_Search;

using Search = int32_t (*)(const char*, int32_t, int32_t);

bool Ends_Field(unsigned char c) { return c <= ' '; }
bool Ends_Name(unsigned char c) {
  return c <= ' ' ||
         std::string_view("(),<=>{}[]").find(static_cast<char>(c)) != std::string_view::npos;
}
bool Ends_Line(unsigned char c) { return c == '\n' || c == '\r' || c == 0x1A; }

int32_t Line_End_Hashed_End(const char* t, int32_t p, int32_t last) {
  uint32_t hash;
  return Line_End_Hashed(t, p, last, hash);
}

struct Case {
  const char* Name;
  Search Find;
  bool (*Stops)(unsigned char);
};
const Case Cases[] = {
    {"Field_End", Field_End, Ends_Field},
    {"Name_Stop_From", Name_Stop_From, Ends_Name},
    {"Line_End_From", Line_End_From, Ends_Line},
    {"Line_End_Hashed", Line_End_Hashed_End, Ends_Line},
};

// The text in storage of exactly its own length.
struct Exact_Text {
  explicit Exact_Text(const std::string& text)
      : Chars(new char[text.size()]), Last(static_cast<int32_t>(text.size()) - 1) {
    text.copy(Chars.get(), text.size());
  }
  std::unique_ptr<char[]> Chars;
  int32_t Last;
};

TEST(CharSearch, EveryCharacterAtEveryPlaceStopsAsTheRulesSay) {
  for (const Case& c : Cases) {
    for (int stop = 0; stop <= 0xFF; ++stop) {
      for (int length = 0; length <= 40; ++length) {
        for (int place = 0; place <= length; ++place) {
          // LENGTH letters with STOP at PLACE (none when PLACE is LENGTH),
          // then the end-of-file character.
          std::string text(static_cast<size_t>(length), 'a');
          if (place < length) text[static_cast<size_t>(place)] = static_cast<char>(stop);
          text += EOF_Char;
          Exact_Text exact(text);
          int expected = length;
          if (place < length && c.Stops(static_cast<unsigned char>(stop))) expected = place;
          for (int from : {0, place / 2, place}) {
            if (from > place) continue;
            ASSERT_EQ(c.Find(exact.Chars.get(), from, exact.Last), expected)
                << c.Name << " stop " << stop << " length " << length << " place " << place
                << " from " << from;
          }
        }
      }
    }
  }
}

// The hash of a line is that of its characters, whatever ends the line,
// whatever follows and wherever it lies (read as vectors, or as the last
// characters of the text); a line with one character changed hashes
// otherwise.
TEST(CharSearch, LineEndHashedHashesTheLineAlone) {
  std::set<uint32_t> seen;
  for (int length = 0; length <= 40; ++length) {
    std::string line;
    for (int i = 0; i < length; ++i) line += static_cast<char>('a' + i % 26);
    std::vector<std::string> variants = {line};
    for (int at : {0, length / 2, length - 1}) {
      if (at < 0 || at >= length) continue;
      std::string other = line;
      other[static_cast<size_t>(at)] = '#';
      if (other != variants.back()) variants.push_back(other);
    }
    for (const std::string& text : variants) {
      uint32_t first = 0;
      bool have_first = false;
      for (const std::string& before :
           {std::string(), std::string("xyz\n"), std::string(20, 'q')}) {
        for (const std::string& after :
             {std::string(), std::string("\nD more text that follows\n"), std::string("\r\n")}) {
          Exact_Text exact(before + text + after + EOF_Char);
          uint32_t hash;
          const int32_t from = static_cast<int32_t>(before.size());
          ASSERT_EQ(Line_End_Hashed(exact.Chars.get(), from, exact.Last, hash),
                    from + static_cast<int32_t>(text.size()));
          if (!have_first) {
            first = hash;
            have_first = true;
          }
          ASSERT_EQ(hash, first) << text << " after " << before.size() << " before " << after;
        }
      }
      EXPECT_TRUE(seen.insert(first).second) << text;
    }
  }
}

}  // namespace
