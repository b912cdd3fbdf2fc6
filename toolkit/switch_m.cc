/*
 * Splits one compiler switch into normalized components: a cluster of settings behind "-vorn"
 * becomes one "-vorn" switch per setting. The text passes through Expander, which picks the
 * components and hands each to Add_Switch_Component. That function keeps one copy of each distinct
 * text in a table shared by all calls and appends a view of it to the caller's list. Last counts
 * the valid entries; the list's storage may be longer. Views remain usable until Initialize frees
 * the texts.
 */
#include "toolkit/switch_m.h"

#include <cstring>
#include <string>

#include "core/table.h"
#include "core/util.h"

namespace Switch::M {

namespace {

// Chars is a malloc'd block owned by the table, closed by a NUL that Length leaves out.
struct Stored_Text {
  const char* Chars;
  int32_t Length;
};

constinit Tables::Table<Stored_Text, 1, 20, 100> Normalized_Switches{
    "Switch.M.Normalized_Switches"};

bool Is_Digit(char c) { return c >= '0' && c <= '9'; }
bool Is_Letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool One_Of(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

// The components of one switch, appended to the caller's list.
class Expander {
 public:
  Expander(Switch_List& list, int32_t& last) : List(list), Last(last) {}

  void Add(std::string_view text) { Add_Switch_Component(text, List, Last); }
  void Add_Vorn(std::string_view tail) { Add("-vorn" + std::string(tail)); }
  // The call yields nothing, even when components were appended already.
  void Nothing() { Last = 0; }

  // Order matters: "-w" and "-fstack-check" must be matched before the general first-letter test,
  // which would otherwise pass them through unchanged. A switch that matches nothing leaves the
  // list empty.
  void Expand(std::string_view s) {
    if (s.size() < 2 || s[0] != '-') return Nothing();
    if (s.substr(1, 4) == "vorn") return Expand_Letters(s);
    if (s == "-p" || s == "-pg") return Add("-p");
    if (s == "-w") {
      Add("-vornws");
      return Add("-w");
    }
    if (s == "-k8") return Add("-vornk8");
    if (s == "-Wall") {
      Add("-vornwa");
      return Add("-Wall");
    }
    // At least one character must follow "=".
    if (s.size() >= 7 && s.substr(0, 6) == "--RTS=") {
      Add(s);
      if (s == "--RTS=mtp") Add("-mrtp");
      return;
    }
    if (s == "-fstack-check") return Add("-fstack-check=specific");
    if (One_Of(s[1], "OWdfgmw")) return Add(s);
    Nothing();
  }

 private:
  // "-vorn" followed by letters; P runs over the characters after "-vorn".
  void Expand_Letters(std::string_view s) {
    // Example: "-vornaD12o2" gives "-vorna", "-vornD12" and "-vorno2".
    const size_t n = s.size();
    if (n == 5) return Nothing();
    size_t p = 5;
    auto rest = [&](size_t from) { return s.substr(from < n ? from : n); };
    while (p < n) {
      char c = s[p];
      if (One_Of(c, "abcfghpqrstuvxABCEFHILNPQSUXZ")) {
        Add_Vorn(std::string(1, c));
        ++p;
      } else if (One_Of(c, "DGTjkm")) {
        size_t q = p + 1;
        while (q < n && Is_Digit(s[q])) ++q;
        Add_Vorn(s.substr(p, q - p));
        p = q;
      } else if (c == 'R') {
        // R claims the whole rest as one component, so one character outside the set voids the
        // call.
        for (char r : rest(p + 1))
          if (!One_Of(r, "01234ejms")) return Nothing();
        return Add_Vorn(s.substr(p));
      } else if (c == 'V' || c == 'w' || c == 'y') {
        return Expand_Letter_List(s, p);
      } else if (c == 'o') {
        // At most two digits, each 0 to 3, belong to o. In "o123" the 3 is left over, starts no
        // setting and so voids the whole switch.
        size_t q = p + 1;
        while (q < n && q < p + 3 && s[q] >= '0' && s[q] <= '3') ++q;
        Add_Vorn(s.substr(p, q - p));
        p = q;
      } else if (c == 'n') {
        size_t q = p + 1;
        if (q < n && (s[q] == '1' || s[q] == '2')) ++q;
        Add_Vorn(s.substr(p, q - p));
        p = q;
      } else if (c == 'i') {
        if (p + 1 >= n || !One_Of(s[p + 1], "123458fnpw")) return Nothing();
        Add_Vorn(s.substr(p, 2));
        p += 2;
      } else if (c == 'W') {
        if (p + 1 >= n) return;
        if (!One_Of(s[p + 1], "8behsu")) return Nothing();
        Add_Vorn(s.substr(p, 2));
        p += 2;
      } else if (c == 'd') {
        // Every later character belongs to d: "dab" gives "-vornda" and "-vorndb". A NUL, '-' or
        // '/' ends the scan but keeps what was added.
        for (char d : rest(p + 1)) {
          if (d == '\0' || d == '-' || d == '/') return;
          if (!Is_Letter(d) && !(d >= '1' && d <= '9')) return Nothing();
          Add_Vorn(std::string("d") + d);
        }
        return;
      } else if (c == 'l') {
        if (p + 1 < n && s[p + 1] == '=') return Add_Vorn(s.substr(p));
        Add_Vorn("l");
        ++p;
      } else if (c == 'e') {
        if (!Expand_E(s, p)) return;
      } else if (One_Of(c, "8901")) {
        // These numbers must end the switch: "-vorna12" gives "-vorna" and "-vorn12", while
        // "-vorn12a" gives nothing.
        std::string_view two = s.substr(p);
        if (two != "83" && two != "95" && two != "05" && two != "12") return Nothing();
        return Add_Vorn(two);
      } else if (c == '2') {
        std::string_view four = s.substr(p);
        if (four != "2005" && four != "2012") return Nothing();
        return Add_Vorn(four);
      } else {
        return Nothing();
      }
    }
  }

  // V, w or y at P and the rest of the switch, one setting per character;
  // "." and the next character make one setting.
  void Expand_Letter_List(std::string_view s, size_t p) {
    // Example: "wa.b" gives "-vornwa" and "-vornw.b"; "yM79a" gives "-vornyM79" and "-vornya".
    const size_t n = s.size();
    char c = s[p];
    if (p + 1 >= n) {
      // Only y may stand without settings.
      if (c == 'y') return Add_Vorn("y");
      return Nothing();
    }
    size_t q = p + 1;
    while (q < n) {
      if (c == 'y' && s[q] == 'M') {
        size_t r = q + 1;
        while (r < n && Is_Digit(s[r])) ++r;
        if (r == q + 1) return Nothing();
        Add_Vorn("yM" + std::string(s.substr(q + 1, r - q - 1)));
        q = r;
      } else if (s[q] == '.' && q + 1 < n) {
        Add_Vorn(std::string(1, c) + "." + s[q + 1]);
        q += 2;
      } else {
        Add_Vorn(std::string(1, c) + s[q]);
        ++q;
      }
    }
  }

  // The e family at P; false when the call is over (the rest was taken, or
  // the switch yields nothing).
  bool Expand_E(std::string_view s, size_t& p) {
    // On true, P has moved past the setting and the caller's loop goes on from there.
    const size_t n = s.size();
    if (p + 1 >= n) {
      Nothing();
      return false;
    }
    char e2 = s[p + 1];
    if (One_Of(e2, "AEFGSVYuLl")) {
      Add_Vorn(s.substr(p, 2));
      p += 2;
      return true;
    }
    if (e2 == 'I' || e2 == 'i') {
      size_t q = p + 2;
      if (q < n && s[q] == '=') ++q;
      while (q < n && Is_Digit(s[q])) ++q;
      Add_Vorn(s.substr(p, q - p));
      p = q;
      return true;
    }
    if (e2 == 'D') {
      Add_Vorn(s.substr(p));
      return false;
    }
    if (e2 == 'p') {
      std::string_view after = s.substr(p + 2);
      // Exactly one character after p, or none at all: no file is named.
      if (after.size() <= 1) {
        Nothing();
        return false;
      }
      // Both spellings end up alike: "epdefs" and "ep=defs" each give "-vornep=defs".
      if (after[0] == '=') after.remove_prefix(1);
      Add_Vorn("ep=" + std::string(after));
      return false;
    }
    Nothing();
    return false;
  }

  Switch_List& List;
  int32_t& Last;
};

// Scratch list reused by each Expanded_Compiler_Switches call, so those calls must not overlap.
Switch_List Unit_List;

}  // namespace

// Invalidates every view handed out before, including those in callers' lists.
void Initialize() {
  // Only a second initialisation (tests) finds texts to give back.
  for (int32_t i = 1; i <= Normalized_Switches.Last_Index(); ++i)
    std::free(const_cast<char*>(Normalized_Switches[i].Chars));
  Normalized_Switches.Reset_Table();
  // These views point into the texts just freed.
  Unit_List.Elements.clear();
}

// Text may be a temporary, as in Add_Vorn, hence the private copy. Last must not be negative; it
// is the index of the next free slot.
void Add_Switch_Component(std::string_view Text, Switch_List& Switches, int32_t& Last) {
  std::string_view stored;
  for (int32_t i = 1; i <= Normalized_Switches.Last_Index(); ++i) {
    const Stored_Text& t = Normalized_Switches[i];
    if (static_cast<size_t>(t.Length) == Text.size() &&
        (Text.empty() || std::memcmp(t.Chars, Text.data(), Text.size()) == 0)) {
      stored = {t.Chars, Text.size()};
      break;
    }
  }
  // A null data pointer means no match; an empty text already stored still has a non-null one.
  if (stored.data() == nullptr) {
    char* copy = static_cast<char*>(Util::checked_malloc(Text.size() + 1));
    if (!Text.empty()) std::memcpy(copy, Text.data(), Text.size());  // a view may be storage-less
    copy[Text.size()] = '\0';
    Normalized_Switches.Add_Item({copy, static_cast<int32_t>(Text.size())});
    stored = {copy, Text.size()};
  }
  // Storage grows 10, 20, 40 and so on, before the slot is written.
  if (static_cast<size_t>(Last) >= Switches.Elements.size())
    Switches.Elements.resize(Switches.Elements.empty() ? 10 : Switches.Elements.size() * 2);
  Switches.Elements[static_cast<size_t>(Last)] = stored;
  ++Last;
}

void Expand_Compiler_Switches(std::string_view Switch, Switch_List& Switches, int32_t& Last) {
  Last = 0;
  Expander(Switches, Last).Expand(Switch);
}

std::vector<std::string_view> Expanded_Compiler_Switches(std::string_view Switch) {
  int32_t last = 0;
  Expand_Compiler_Switches(Switch, Unit_List, last);
  // Copies just the first last views, since older entries may remain behind them; later calls do
  // not disturb the result.
  return {Unit_List.Elements.begin(), Unit_List.Elements.begin() + last};
}

int32_t Normalized_Switch_Count() { return Normalized_Switches.Last_Index(); }

}  // namespace Switch::M
