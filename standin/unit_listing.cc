/*
 * Turns the tokens of one Ada source and the units recognised in them into listing lines that give
 * each item's place and default file name. Run checks the file-name limit, reads the source and
 * calls List_Units, which scans the text, recognises the units and hands both results to a Lister.
 * The Lister goes through the units in source order and carries one item's last line over to the
 * next, whose start depends on it. After a scanning or recognising error the units found are still
 * listed, but the status becomes 1.
 */
#include "standin/unit_listing.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>

#include "core/file_services.h"
#include "core/krunch.h"
#include "core/os_services.h"
#include "standin/ada_subset.h"
#include "standin/host.h"

namespace Unit_Listing {

namespace {

using Ada_Subset::Token;
using Ada_Subset::Token_Kind;
using Ada_Subset::Unit;
using Ada_Subset::Unit_Kind;

// The pragmas that may stand as configuration pragmas at the head of a
// compilation.
bool Is_Configuration_Pragma(const std::string& name) {
  static const std::set<std::string> names = {"ada_83",
                                              "ada_95",
                                              "ada_05",
                                              "ada_2005",
                                              "ada_12",
                                              "ada_2012",
                                              "ada_2022",
                                              "assertion_policy",
                                              "check_policy",
                                              "default_storage_pool",
                                              "detect_blocking",
                                              "discard_names",
                                              "elaboration_checks",
                                              "extensions_allowed",
                                              "initialize_scalars",
                                              "license",
                                              "locking_policy",
                                              "normalize_scalars",
                                              "partition_elaboration_policy",
                                              "priority_specific_dispatching",
                                              "profile",
                                              "queuing_policy",
                                              "restrictions",
                                              "restriction_warnings",
                                              "reviewable",
                                              "source_file_name",
                                              "source_file_name_project",
                                              "style_checks",
                                              "suppress",
                                              "task_dispatching_policy",
                                              "unsuppress",
                                              "validity_checks",
                                              "warnings",
                                              "wide_character_encoding"};
  return names.count(name) != 0;
}

// What is not a body counts as a specification, so a kind added to Unit_Kind is listed as "(spec)"
// with an ".ads" name unless excluded here.
bool Is_Spec_Kind(Unit_Kind k) {
  return k != Unit_Kind::Package_Body && k != Unit_Kind::Subprogram_Body;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Holds references to the text and the tokens, so both must outlive it. Nothing resets the
// position state that Make and Place change, so one object serves for one call of Make.
class Lister {
 public:
  Lister(const std::string& text, const std::vector<Token>& tokens) : Text(text), T(tokens) {
    // Entry n - 1 is the offset where line n begins: "a\nb\n" gives 0, 2 and 4.
    Line_Starts.push_back(0);
    for (size_t i = 0; i < text.size(); ++i)
      if (text[i] == '\n') Line_Starts.push_back(i + 1);
  }

  std::string Make(const std::vector<Unit>& units) {
    std::string out;
    size_t start = 0;  // token where the next item's context begins
    bool source_reference = Find_Source_Reference(start);
    if (source_reference) out += "Source_Reference pragma for file \"" + Reference_File + "\"\n";
    size_t search = 0;
    for (size_t u = 0; u < units.size(); ++u) {
      size_t first = Token_At(units[u].Line, units[u].Column, search);
      search = first;
      if (u == 0) first = std::max(first, start);
      size_t unit_token = Skip_Configuration_Pragmas(first);
      if (unit_token != first) {
        out += "Configuration pragmas at " + Place(first) + "\n";
        Previous_Last_Line = T[unit_token - 1].Line;
      }
      out += "Unit " + Display_Name(units[u], unit_token) +
             (Is_Spec_Kind(units[u].Kind) ? " (spec)" : " (body)") + " " + Place(unit_token) +
             ", " + (u == 0 && source_reference ? "SR, " : "") + "file name " +
             File_Name(units[u]) + "\n";
      Previous_Last_Line = units[u].Last_Line;
    }
    if (units.empty() && Skip_Configuration_Pragmas(start) != start)
      out += "Configuration pragmas at " + Place(start) + "\n";
    return out;
  }

  int32_t Maximum_Length = 2'147'483'647;

 private:
  const std::string& Text;
  const std::vector<Token>& T;
  std::vector<size_t> Line_Starts;
  int Previous_Last_Line = 0;  // 0 before the first item
  bool Any_Item = false;
  int Reference_Line = 0;         // the pragma's first line number
  int Reference_Pragma_Line = 0;  // the line that ends the pragma
  std::string Reference_File;

  // An index past the last token gives false, which lets callers look at i + 1 or i + 2 without
  // checking first.
  bool Is(size_t i, Token_Kind kind, const char* text) const {
    return i < T.size() && T[i].Kind == kind && T[i].Text == text;
  }

  size_t Offset_Of(const Token& t) const {
    size_t line = static_cast<size_t>(t.Line - 1);
    size_t start = line < Line_Starts.size() ? Line_Starts[line] : Text.size();
    return std::min(Text.size(), start + static_cast<size_t>(t.Column - 1));
  }

  // The token that starts at Line / Column, searched from From.
  size_t Token_At(int line, int column, size_t from) const {
    for (size_t i = from; i < T.size(); ++i)
      if (T[i].Line == line && T[i].Column == column) return i;
    return from;
  }

  // "pragma Source_Reference (<n>, "<file>");" as the file's first tokens.
  bool Find_Source_Reference(size_t& after) {
    if (!(Is(0, Token_Kind::Keyword, "pragma") &&
          Is(1, Token_Kind::Identifier, "source_reference") && Is(2, Token_Kind::Delimiter, "(") &&
          T.size() > 7 && T[3].Kind == Token_Kind::Number && Is(4, Token_Kind::Delimiter, ",") &&
          T[5].Kind == Token_Kind::String && Is(6, Token_Kind::Delimiter, ")") &&
          Is(7, Token_Kind::Delimiter, ";")))
      return false;
    long n = std::strtol(T[3].Text.c_str(), nullptr, 10);
    // A number outside 1 to 99,999,999 falls back to 1; the upper bound leaves Place room to add
    // line counts within an int.
    Reference_Line = n > 0 && n < 100'000'000 ? static_cast<int>(n) : 1;
    Reference_File = T[5].Text;
    Reference_Pragma_Line = T[7].Line;
    after = 8;
    return true;
  }

  // Past a balanced group of parentheses and the ";" of a pragma.
  size_t Skip_Pragma(size_t i) const {
    // Display_Name uses this for context clauses too. If no semicolon outside parentheses follows,
    // the result is the index of the end-of-file token or T.size().
    int depth = 0;
    for (; i < T.size() && T[i].Kind != Token_Kind::End_Of_File; ++i) {
      if (T[i].Kind != Token_Kind::Delimiter) continue;
      if (T[i].Text == "(") ++depth;
      if (T[i].Text == ")") --depth;
      if (T[i].Text == ";" && depth <= 0) return i + 1;
    }
    return i;
  }

  size_t Skip_Configuration_Pragmas(size_t i) const {
    while (Is(i, Token_Kind::Keyword, "pragma") && i + 1 < T.size() &&
           T[i + 1].Kind == Token_Kind::Identifier && Is_Configuration_Pragma(T[i + 1].Text)) {
      size_t next = Skip_Pragma(i);
      if (next >= T.size() || T[next - 1].Text != ";") break;  // an unfinished pragma
      i = next;
    }
    return i;
  }

  // "line <n>, file offset <m>" of the item whose first token is T[I]; sets
  // where the next item may start.
  std::string Place(size_t i) {
    size_t offset = Offset_Of(T[i]);
    int line = T[i].Line;
    if (!Any_Item) {
      offset = 0;
      line = 1;
    } else if (line > Previous_Last_Line) {
      line = Previous_Last_Line + 1;
      offset = Line_Starts[static_cast<size_t>(line - 1)];
    }
    Any_Item = true;
    if (Reference_Pragma_Line > 0 && line > Reference_Pragma_Line)
      line = Reference_Line + (line - Reference_Pragma_Line - 1);
    return "line " + std::to_string(line) + ", file offset " + std::to_string(offset);
  }

  // The original spelling of an identifier (or an operator symbol's text).
  std::string Spelling(const Token& t) const {
    if (t.Kind == Token_Kind::String) return "\"" + t.Text + "\"";
    // Token text is folded to lower case, so only its length is used here, to cut the written form
    // out of the source.
    return Text.substr(Offset_Of(t), t.Text.size());
  }

  // A dotted name from T[I]; I moves past it.
  std::string Name_From(size_t& i) const {
    std::string name;
    while (i < T.size() &&
           (T[i].Kind == Token_Kind::Identifier || T[i].Kind == Token_Kind::String)) {
      name += Spelling(T[i++]);
      if (!Is(i, Token_Kind::Delimiter, ".")) break;
      name += '.';
      ++i;
    }
    return name;
  }

  // The unit's full name as spelled in its header; the recogniser's (lower
  // case) name when the header reads otherwise.
  std::string Display_Name(const Unit& u, size_t i) const {
    std::string fallback = u.Separate_Parent.empty() ? u.Name : u.Separate_Parent + "." + u.Name;
    std::string parent;
    for (;;) {  // the context clause
      // "limited private with" has its "with" two tokens on, hence i + 2. In "private package P"
      // the loop ends, and the "private" is passed over further down.
      if (Is(i, Token_Kind::Keyword, "with") || Is(i, Token_Kind::Keyword, "use") ||
          Is(i, Token_Kind::Keyword, "pragma") ||
          ((Is(i, Token_Kind::Keyword, "limited") || Is(i, Token_Kind::Keyword, "private")) &&
           (Is(i + 1, Token_Kind::Keyword, "with") || Is(i + 2, Token_Kind::Keyword, "with"))))
        i = Skip_Pragma(i);
      else
        break;
    }
    if (Is(i, Token_Kind::Keyword, "separate") && Is(i + 1, Token_Kind::Delimiter, "(")) {
      i += 2;
      parent = Name_From(i);
      if (Is(i, Token_Kind::Delimiter, ")")) ++i;
    }
    if (Is(i, Token_Kind::Keyword, "private")) ++i;
    if (Is(i, Token_Kind::Keyword, "generic")) {
      int depth = 0;
      for (++i; i < T.size() && T[i].Kind != Token_Kind::End_Of_File; ++i) {
        if (Is(i, Token_Kind::Delimiter, "(")) ++depth;
        if (Is(i, Token_Kind::Delimiter, ")")) --depth;
        // Outside parentheses such a keyword is taken for the generic's own header, unless "with"
        // stands before it: "with procedure P;" is a formal subprogram, and the scan goes on.
        if (depth == 0 &&
            (Is(i, Token_Kind::Keyword, "package") || Is(i, Token_Kind::Keyword, "procedure") ||
             Is(i, Token_Kind::Keyword, "function")) &&
            !Is(i - 1, Token_Kind::Keyword, "with"))
          break;
      }
    }
    if (Is(i, Token_Kind::Keyword, "package") || Is(i, Token_Kind::Keyword, "task") ||
        Is(i, Token_Kind::Keyword, "protected")) {
      ++i;
      if (Is(i, Token_Kind::Keyword, "body")) ++i;
    } else if (Is(i, Token_Kind::Keyword, "procedure") || Is(i, Token_Kind::Keyword, "function")) {
      ++i;
    } else {
      return fallback;
    }
    std::string name = Name_From(i);
    if (!parent.empty()) {
      // A subunit's header gives just the last part, so "separate (Parent)" and "procedure Sub"
      // are joined to "Parent.Sub".
      size_t dot = name.rfind('.');
      name = parent + "." + (dot == std::string::npos ? name : name.substr(dot + 1));
    }
    // The name read from the header is used only when it differs from the recogniser's in case
    // alone. A header misread above therefore costs the original spelling, not the unit's
    // identity.
    return Lower(name) == fallback ? name : fallback;
  }

  std::string File_Name(const Unit& u) const {
    std::string full = u.Separate_Parent.empty() ? u.Name : u.Separate_Parent + "." + u.Name;
    std::string stem = Ada_Subset::Default_File_Stem(Lower(full));
    // The limit counts the stem without its extension: with a limit of 8, My_Long_Package_Name
    // gives "mylopana.ads".
    return Krunch::Crunch_File_Name(stem + (Is_Spec_Kind(u.Kind) ? ".ads" : ".adb"),
                                    Maximum_Length);
  }
};

}  // namespace

bool List_Units(const std::string& source_text, const std::string& simple_name,
                int32_t maximum_length, std::string& listing, std::vector<std::string>& errors) {
  // A UTF-8 byte-order mark is read as blanks, so that offsets stay those
  // of the file.
  std::string text = source_text;
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.replace(0, 3, "   ");
  std::vector<Token> tokens;
  Ada_Subset::Error err;
  bool ok = Ada_Subset::Scan_Tokens(text, tokens, err);
  if (!ok) {
    // The units before a lexical error are still listed.
    errors.push_back(simple_name + ":" + std::to_string(err.Line) + ":" +
                     std::to_string(err.Column) + ": error: " + err.Text);
    Token eof;
    eof.Line = err.Line;
    eof.Column = err.Column;
    tokens.push_back(eof);
  }
  std::vector<Unit> units;
  // The recogniser runs even after a failed scan, to find the units before the error, but its own
  // error is then dropped so that one mistake gives one message.
  if (!Ada_Subset::Recognise_Units(tokens, false, units, err) && ok) {
    errors.push_back(simple_name + ":" + std::to_string(err.Line) + ":" +
                     std::to_string(err.Column) + ": error: " + err.Text);
    ok = false;
  }
  Lister lister(text, tokens);
  lister.Maximum_Length = maximum_length;
  listing = lister.Make(units);
  if (ok && units.empty() && listing.find("Configuration pragmas at") == std::string::npos &&
      listing.empty()) {
    const Token& at = tokens.back();
    errors.push_back(simple_name + ":" + std::to_string(at.Line) + ":" + std::to_string(at.Column) +
                     ": error: compilation unit expected");
    ok = false;
  }
  return ok;
}

int Run(const std::string& source, const std::string& crunch_switch) {
  std::string simple = Standin_Host::Simple_Name(source);
  std::string text;
  auto put_error = [](const std::string& line) {
    std::string t = line + "\n";
    File_Services::Write(2, t.data(), t.size());
  };
  int32_t maximum_length = 2'147'483'647;
  if (!crunch_switch.empty()) {
    int64_t n = 0;
    // The switch must have at least six characters, or substr throws. No digits leave n at 0 and a
    // non-digit sets it back to 0, so "-vornk" and "-vornk3x" are both refused.
    std::string digits = crunch_switch.substr(6);  // after "-vornk"
    for (char c : digits) {
      if (c < '0' || c > '9') {
        n = 0;
        break;
      }
      // Capping at each step keeps n * 10 + 9 within int64_t however many digits follow, and lets
      // the result fit int32_t.
      n = std::min<int64_t>(n * 10 + (c - '0'), 2'147'483'647);
    }
    if (n <= 0) {
      put_error("zql: " + crunch_switch + ": the file-name length must be a positive number");
      return 1;
    }
    maximum_length = static_cast<int32_t>(n);
  }
  if (!File_Services::Is_Regular_File(source) || !Standin_Host::Read_File(source, text)) {
    put_error(simple + ": error: cannot read file");
    return 1;
  }
  std::string listing;
  std::vector<std::string> errors;
  bool ok = List_Units(text, simple, maximum_length, listing, errors);
  // The listing goes out before the diagnostics, and when this write fails the run ends without
  // printing them.
  if (!File_Services::Write(1, listing.data(), listing.size())) {
    put_error("zql: cannot write the unit listing");
    return 1;
  }
  for (const std::string& e : errors) put_error(e);
  return ok ? 0 : 1;
}

}  // namespace Unit_Listing
