#include "standin/ada_subset.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string_view>

namespace Ada_Subset {

namespace {

// The reserved words, in the order of std::string_view's comparison: a
// constant table searched by halves, so that a start builds nothing.
constexpr std::string_view Reserved_Words[] = {
    "abort",     "abs",        "abstract",  "accept",    "access", "aliased",  "all",
    "and",       "array",      "at",        "begin",     "body",   "case",     "constant",
    "declare",   "delay",      "delta",     "digits",    "do",     "else",     "elsif",
    "end",       "entry",      "exception", "exit",      "for",    "function", "generic",
    "goto",      "if",         "in",        "interface", "is",     "limited",  "loop",
    "mod",       "new",        "not",       "null",      "of",     "or",       "others",
    "out",       "overriding", "package",   "parallel",  "pragma", "private",  "procedure",
    "protected", "raise",      "range",     "record",    "rem",    "renames",  "requeue",
    "return",    "reverse",    "select",    "separate",  "some",   "subtype",  "synchronized",
    "tagged",    "task",       "terminate", "then",      "type",   "until",    "use",
    "when",      "while",      "with",      "xor"};
// The binary search below needs a sorted table, so a word added out of place stops the build.
static_assert(std::is_sorted(std::begin(Reserved_Words), std::end(Reserved_Words)));

// Expects a word already in lower case; Scan_Tokens lowers the text before asking.
bool Is_Reserved_Word(std::string_view word) {
  return std::binary_search(std::begin(Reserved_Words), std::end(Reserved_Words), word);
}

std::string Lower(std::string s) {
  // The cast to unsigned char is needed because std::tolower is undefined for the negative values
  // a plain char may hold.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Bytes from 0x80 up count as letters, so a multi-byte UTF-8 character in an identifier stays in
// one token.
bool Is_Letter(unsigned char c) { return std::isalpha(c) || c >= 0x80; }

}  // namespace

// Returns false at the first lexical error, with its place in err; tokens then holds what came
// before, without the closing end-of-file token. Lines and columns count from 1, and a column
// counts bytes, a tab being one.
bool Scan_Tokens(const std::string& text, std::vector<Token>& tokens, Error& err) {
  tokens.clear();
  size_t i = 0;
  int line = 1;
  size_t line_start = 0;
  // Offset 14 on a line that starts at offset 10 is column 5.
  auto col = [&](size_t at) { return static_cast<int>(at - line_start) + 1; };
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      ++line;
      // Moves past the line end first, so that line_start is the offset of the new line's first
      // character.
      line_start = ++i;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      ++i;
      continue;
    }
    if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') {
      while (i < text.size() && text[i] != '\n') ++i;
      // The skip stops before the line end, which the branch above must still see in order to
      // count the line.
      continue;
    }
    Token t;
    t.Line = line;
    t.Column = col(i);
    if (Is_Letter(c)) {
      size_t j = i;
      while (j < text.size() &&
             (Is_Letter(static_cast<unsigned char>(text[j])) ||
              std::isdigit(static_cast<unsigned char>(text[j])) || text[j] == '_'))
        ++j;
      // Ada ignores case in names and reserved words. Lowering them here lets the parser compare
      // with plain lower-case strings; string and character literals keep their case.
      t.Text = Lower(text.substr(i, j - i));
      t.Kind = Is_Reserved_Word(t.Text) ? Token_Kind::Keyword : Token_Kind::Identifier;
      i = j;
    } else if (std::isdigit(c)) {
      size_t j = i;
      // Takes in based and real literals such as 16#FF# and 1.5E-3; a sign belongs to the number
      // only straight after an e. Reading text[j - 1] stays in range because the first character
      // is a digit and so passes the earlier tests.
      while (j < text.size() &&
             (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_' ||
              text[j] == '#' || text[j] == '.' ||
              ((text[j] == '+' || text[j] == '-') && (text[j - 1] == 'e' || text[j - 1] == 'E')))) {
        // Two dots are a range and not a decimal point: 1..10 must give "1", ".." and "10".
        if (text[j] == '.' && j + 1 < text.size() && text[j + 1] == '.') break;
        ++j;
      }
      t.Kind = Token_Kind::Number;
      t.Text = text.substr(i, j - i);
      i = j;
    } else if (c == '"') {
      size_t j = i + 1;
      std::string value;
      for (;;) {
        // A string literal cannot run past its line, so a line end here means the closing quote is
        // missing.
        if (j >= text.size() || text[j] == '\n') {
          err = {line, t.Column, "missing string quote"};
          return false;
        }
        if (text[j] == '"') {
          // A doubled quote inside a string stands for one quote character: "a""b" has the value
          // a"b.
          if (j + 1 < text.size() && text[j + 1] == '"') {
            value += '"';
            j += 2;
            continue;
          }
          break;
        }
        value += text[j++];
      }
      t.Kind = Token_Kind::String;
      t.Text = value;
      i = j + 1;
    } else if (c == '\'' && i + 2 < text.size() && text[i + 2] == '\'' &&
               !(tokens.size() > 0 &&
                 (tokens.back().Kind == Token_Kind::Identifier || tokens.back().Text == ")" ||
                  tokens.back().Kind == Token_Kind::String || tokens.back().Text == "all"))) {
      // After a name, ")", a string or "all", a tick introduces an attribute or a qualified
      // expression. Without that test Character'('a') would yield the literal '(' from its first
      // three characters after the name, instead of a tick, a parenthesis and then 'a'.
      t.Kind = Token_Kind::Character;
      t.Text = text.substr(i + 1, 1);
      i += 3;
    } else {
      static const char* const compound[] = {
          "=>", "..", "**", ":=", "/=", ">=", "<=", "<<", ">>", "<>"};
      t.Kind = Token_Kind::Delimiter;
      t.Text = std::string(1, static_cast<char>(c));
      // A two-character delimiter replaces the single character set above; at the last character
      // of the text the comparison sees a shorter piece and does not match.
      for (const char* d : compound)
        if (text.compare(i, 2, d) == 0) t.Text = d;
      // Testing the first character is enough, since each compound delimiter starts with one that
      // is in this list.
      if (std::string("&'()*+,-./:;<=>|[]@").find(static_cast<char>(c)) == std::string::npos) {
        err = {line, t.Column, std::string("illegal character")};
        return false;
      }
      i += t.Text.size();
    }
    tokens.push_back(t);
  }
  // The closing token lets the parser look at the current token without a bounds check. It carries
  // the position just past the text, which is where "unexpected end of file" is reported; empty
  // text gives this token alone.
  Token eof;
  eof.Kind = Token_Kind::End_Of_File;
  eof.Line = line;
  eof.Column = col(i);
  tokens.push_back(eof);
  return true;
}

namespace {

class Parser {
 public:
  Parser(const std::vector<Token>& tokens, bool code_mode) : T(tokens), Code(code_mode) {}

  // On failure err holds the first error, and units keeps those that were complete before it; the
  // unit being read is dropped.
  bool Run(std::vector<Unit>& units, Error& err) {
    try {
      while (!At_End()) {
        Unit u;
        u.Line = Cur().Line;
        u.Column = Cur().Column;
        Parse_Context(u);
        if (At_End()) break;  // trailing pragmas
        Parse_Unit(u);
        units.push_back(std::move(u));
      }
    } catch (const Error& e) {
      err = e;
      return false;
    }
    return true;
  }

 private:
  // A reference, not a copy: the token vector must outlive the parser and stay unchanged, as the
  // methods also keep references to its elements.
  const std::vector<Token>& T;
  bool Code;
  size_t P = 0;

  // P cannot leave the vector, because Advance stops at the end-of-file token.
  const Token& Cur() const { return T[P]; }
  // Looking too far ahead gives the last token, the end of file, instead of running out of range.
  const Token& Peek(size_t n = 1) const { return T[std::min(P + n, T.size() - 1)]; }
  bool At_End() const { return Cur().Kind == Token_Kind::End_Of_File; }
  // Literals are excluded because their text may look like a word: the string "begin" must not
  // open a statement part. The text to match has to be in lower case.
  bool Is(const char* text) const {
    return Cur().Kind != Token_Kind::String && Cur().Kind != Token_Kind::Character &&
           Cur().Text == text;
  }
  bool Is_At(size_t n, const char* text) const {
    const Token& t = Peek(n);
    return t.Kind != Token_Kind::String && t.Kind != Token_Kind::Character && t.Text == text;
  }
  [[noreturn]] void Fail(const std::string& text) const { Fail_At(Cur(), text); }
  [[noreturn]] void Fail_At(const Token& t, const std::string& text) const {
    throw Error{t.Line, t.Column, text};
  }
  // Legal text outside the subset: "<construct> not supported by the
  // stand-in" at the construct's first token.
  [[noreturn]] void Unsupported(const Token& first, const std::string& construct) const {
    Fail_At(first, construct + " not supported by the stand-in");
  }
  void Advance() {
    if (!At_End()) ++P;
  }
  // Distinguishes a missing token from text that ends too soon, since at the end of file the
  // position alone would say little.
  void Expect(const char* text) {
    if (!Is(text)) {
      if (At_End()) Fail(std::string("unexpected end of file, \"") + text + "\" expected");
      Fail(std::string("\"") + text + "\" expected");
    }
    Advance();
  }
  bool Accept(const char* text) {
    if (!Is(text)) return false;
    Advance();
    return true;
  }

  // A dotted name (identifiers, or an operator symbol as the last part).
  std::string Parse_Name() {
    if (Cur().Kind != Token_Kind::Identifier && Cur().Kind != Token_Kind::String)
      Fail("identifier expected");
    // An operator symbol keeps its quotes in the name, so "+" as a function name cannot be
    // confused with other text.
    std::string name = Cur().Kind == Token_Kind::String ? "\"" + Cur().Text + "\"" : Cur().Text;
    Advance();
    // A dot is consumed only with a name part behind it. In p.all the dot is left for the caller,
    // because "all" is a keyword.
    while (Is(".") &&
           (Peek().Kind == Token_Kind::Identifier || Peek().Kind == Token_Kind::String)) {
      Advance();
      name += '.';
      name += Cur().Kind == Token_Kind::String ? "\"" + Cur().Text + "\"" : Cur().Text;
      Advance();
    }
    return name;
  }

  // Skips a balanced parenthesised group starting at "(".
  void Skip_Parens() {
    // The caller must stand on "(": the body runs once before the depth is tested. On return the
    // cursor is just past the matching ")".
    int depth = 0;
    do {
      if (At_End()) Fail("unexpected end of file, \")\" expected");
      if (Is("(")) ++depth;
      if (Is(")")) --depth;
      Advance();
    } while (depth > 0);
  }

  // Skips to the ";" that ends the current construct (at parenthesis depth 0).
  void Skip_To_Semicolon() {
    // Semicolons between the parameters of a profile lie inside parentheses, so they do not end
    // the construct.
    while (!Is(";")) {
      if (At_End()) Fail("unexpected end of file, \";\" expected");
      if (Is("(")) {
        Skip_Parens();
        continue;
      }
      Advance();
    }
    Advance();
  }

  void Parse_Pragma(Unit& u, bool in_context) {
    Expect("pragma");
    if (Cur().Kind != Token_Kind::Identifier) Fail("pragma name expected");
    std::string name = Cur().Text;
    Advance();
    std::vector<std::string> args;
    if (Is("(")) {
      size_t start = P;
      Skip_Parens();
      size_t end = P;
      // The names among the arguments, for Elaborate, Elaborate_All and Import.
      std::string current;
      // start is the "(" and end lies past the ")", so the loop sees just the tokens between them.
      // Token texts are joined without spaces: ada . text_io becomes "ada.text_io", the form in
      // which With_Clause holds its name.
      for (size_t i = start + 1; i + 1 < end; ++i) {
        const Token& t = T[i];
        if (t.Text == "," && t.Kind == Token_Kind::Delimiter) {
          args.push_back(current);
          current.clear();
        } else if (t.Text == "=>" && t.Kind == Token_Kind::Delimiter) {
          // Drops the label of a named argument: Entity => Foo leaves "foo".
          current.clear();
        } else {
          current += t.Text;
        }
      }
      args.push_back(current);
    }
    Expect(";");
    if (in_context && (name == "elaborate" || name == "elaborate_all")) {
      for (const std::string& a : args)
        for (With_Clause& w : u.Withs)
          if (w.Unit == a) (name == "elaborate" ? w.Elaborate : w.Elaborate_All) = true;
    } else if (name == "pure") {
      u.Pure = true;
    } else if (name == "preelaborate") {
      u.Preelaborate = true;
    } else if (name == "elaborate_body") {
      u.Elaborate_Body = true;
    } else if (name == "import" && args.size() >= 2) {
      for (Subprogram& s : u.Subprograms)
        if (s.Name == args[1]) s.Is_Imported = true;
    }
  }

  void Parse_Use(std::vector<std::string>& uses) {
    Expect("use");
    bool is_type = Accept("all");
    // Accept stands before the ||, so that "type" is consumed even when "all" came first. The
    // names in a "use type" clause are types, not packages, and are not recorded.
    is_type = Accept("type") || is_type;
    for (;;) {
      std::string name = Parse_Name();
      if (!is_type) uses.push_back(name);
      if (!Accept(",")) break;
    }
    Expect(";");
  }

  void Parse_Context(Unit& u) {
    for (;;) {
      // "private" alone may also begin a private unit, as in private package P; it belongs to the
      // context only if "with" follows. The look two tokens ahead allows for limited private with.
      if (Is("with") || (Is("limited") && (Is_At(1, "with") || Is_At(2, "with"))) ||
          (Is("private") && Is_At(1, "with"))) {
        bool is_limited = Accept("limited");
        bool is_private = Accept("private");
        Expect("with");
        for (;;) {
          // A list such as with A, B; gives one clause per name, each with its own position but
          // the same limited and private marks.
          With_Clause w;
          w.Line = Cur().Line;
          w.Column = Cur().Column;
          w.Unit = Parse_Name();
          w.Is_Limited = is_limited;
          w.Is_Private = is_private;
          u.Withs.push_back(w);
          if (!Accept(",")) break;
        }
        Expect(";");
      } else if (Is("use")) {
        Parse_Use(u.Uses);
      } else if (Is("pragma")) {
        Parse_Pragma(u, true);
      } else {
        return;
      }
    }
  }

  // Subprogram profile after the designator: parameters, return type and
  // aspects, up to "is", ";" or "renames" (not consumed).
  void Skip_Profile(bool& has_parameters) {
    has_parameters = false;
    if (Is("(")) {
      has_parameters = true;
      Skip_Parens();
    }
    // Default values and aspects can hold parentheses; skipping those as groups keeps a ";" or
    // "is" inside them from ending the profile early.
    while (!Is("is") && !Is(";") && !Is("renames")) {
      if (At_End()) Fail("unexpected end of file, \";\" expected");
      if (Is("(")) {
        Skip_Parens();
        continue;
      }
      Advance();
    }
  }

  // Picks the kind of unit from its leading words and leaves the cursor past the ";" that ends the
  // unit, ready for the next one.
  void Parse_Unit(Unit& u) {
    if (Accept("separate")) {
      Expect("(");
      u.Separate_Parent = Parse_Name();
      Expect(")");
    }
    if (u.Separate_Parent.empty() && Accept("private")) u.Is_Private = true;
    if (Is("generic")) {
      u.Is_Generic = true;
      Advance();
      // The generic formal part: up to the unit's own keyword.
      std::string prev;
      // Formal subprograms and packages use the same keywords but follow "with": in generic with
      // procedure Visit; package P is, the loop passes over "procedure" and stops at "package".
      while (!((Is("package") || Is("procedure") || Is("function")) && prev != "with")) {
        if (At_End()) Fail("unexpected end of file in generic formal part");
        if (Is("(")) {
          Skip_Parens();
          prev = ")";
          continue;
        }
        prev = Cur().Text;
        Advance();
      }
    }
    if (Is("package")) {
      Advance();
      bool is_body = Accept("body");
      u.Name = Parse_Name();
      if (!is_body && Is("is") && Is_At(1, "new")) {
        u.Kind = Unit_Kind::Package_Instantiation;
        Skip_To_Semicolon();
      } else if (!is_body && Is("renames")) {
        u.Kind = Unit_Kind::Package_Renaming;
        Skip_To_Semicolon();
      } else {
        u.Kind = is_body ? Unit_Kind::Package_Body : Unit_Kind::Package_Spec;
        while (Is("with") && !Is("is")) Skip_Aspects();
        Expect("is");
        Parse_Region(u, is_body, true);
      }
    } else if (Is("procedure") || Is("function")) {
      // Kept so that a message about an unsupported body points at its first word and not at the
      // place where that was found out.
      const Token& first = Cur();
      u.Is_Function = Is("function");
      Advance();
      u.Name = Parse_Name();
      Skip_Profile(u.Has_Parameters);
      if (Accept(";")) {
        u.Kind = Unit_Kind::Subprogram_Spec;
      } else if (Is("renames")) {
        u.Kind = Unit_Kind::Subprogram_Renaming;
        Skip_To_Semicolon();
      } else if (Is("is") && Is_At(1, "new")) {
        u.Kind = Unit_Kind::Subprogram_Instantiation;
        Skip_To_Semicolon();
      } else {
        u.Kind = Unit_Kind::Subprogram_Body;
        Expect("is");
        if (Code) {
          // Asked before Check_Structure, because an expression function has no "end" for the
          // structural skip to find.
          if (u.Is_Function && Is("(")) Unsupported(first, "expression function");
          // Comes before the two refusals below, so that a syntax error inside the body is
          // reported in preference to them.
          Check_Structure(u, true);
          if (u.Is_Function) Unsupported(first, "function body");
          if (u.Has_Parameters) Unsupported(first, "procedure body with parameters");
        }
        Parse_Region(u, true, false);
      }
    } else if (!u.Separate_Parent.empty() && (Is("task") || Is("protected"))) {
      const Token& first = Cur();
      Advance();
      Expect("body");
      // The body of a task or protected object given as a subunit is filed under the same kind as
      // a package body.
      u.Kind = Unit_Kind::Package_Body;
      u.Name = Parse_Name();
      Expect("is");
      if (Code) {
        Check_Structure(u, true);
        Unsupported(first, first.Text + " body");
      }
      Parse_Region(u, true, false);
    } else {
      Fail("compilation unit expected");
    }
    // The token before the cursor is the unit's closing ";".
    u.Last_Line = T[P > 0 ? P - 1 : 0].Line;
    if (!u.Separate_Parent.empty()) {
      // A subunit is known by its simple name, its parent being in Separate_Parent: "a.b" becomes
      // "b".
      size_t dot = u.Name.rfind('.');
      if (dot != std::string::npos) u.Name = u.Name.substr(dot + 1);
    }
  }

  void Skip_Aspects() {
    // "with Aspect [=> value], ..." before "is".
    Advance();
    while (!Is("is")) {
      if (At_End()) Fail("\"is\" expected");
      if (Is("(")) {
        Skip_Parens();
        continue;
      }
      Advance();
    }
  }

  // The cursor stands just after "is", and both paths consume the region through its "end
  // [name];".
  void Parse_Region(Unit& u, bool is_body, bool is_package) {
    if (Code) {
      Check_Structure(u, is_body);
      Parse_Region_In_Subset(u, is_body, is_package);
    } else {
      Skip_Region(u, is_body);
    }
  }

  // In code mode, the region is first passed over by its block structure
  // as every mode does, so that text that is not Ada gets its syntax
  // message before any construct is found outside the subset.
  void Check_Structure(const Unit& u, bool is_body) {
    size_t start = P;
    Unit scratch;
    scratch.Name = u.Name;
    Skip_Region(scratch, is_body);
    P = start;
  }

  // ---- Structural skipping (every mode) ------------------------------------

  struct Frame {
    // True for a frame with a declarative part, whose first "begin" belongs to it and opens no
    // further frame.
    bool Takes_Begin;
    // Set once that "begin" has come; a later one in the same frame starts a nested block with an
    // "end" of its own.
    bool Seen_Begin;
  };

  // Skips a declarative region that started with "is", through its
  // "end [name];", recording at the outermost level the library-level pragmas
  // and the subprograms declared there (with their stubs).
  void Skip_Region(Unit& u, bool is_body) {
    // A stack of open constructs: openers push, an "end" pops, and the region is over when the
    // outermost frame goes. For begin if X then null; end if; end P; the depth runs 1, 2, 1, 0.
    std::vector<Frame> frames{{is_body, false}};
    std::string last_decl;  // package, procedure, ... since the last ";"
    std::string prev;
    while (!frames.empty()) {
      if (At_End()) Fail("unexpected end of file, \"end\" expected");
      const Token& t = Cur();
      bool word = t.Kind == Token_Kind::Keyword;
      if (t.Kind == Token_Kind::Delimiter && t.Text == "(") {
        Skip_Parens();
        prev = ")";
        continue;
      }
      if (word && t.Text == "pragma" && frames.size() == 1) {
        Parse_Pragma(u, false);
        prev = ";";
        last_decl.clear();
        continue;
      }
      if (word && t.Text == "end") {
        frames.pop_back();
        Advance();
        // The word after "end" must be consumed here, or the "if" of "end if" would open another
        // frame on the next turn.
        if (Is("if") || Is("loop") || Is("case") || Is("record") || Is("select") || Is("return"))
          Advance();
        // Only a name may stand between "end" and ";". A keyword there means that the semicolon is
        // missing.
        while (!Is(";")) {
          if (At_End() || Cur().Kind == Token_Kind::Keyword) Fail("\";\" expected");
          Advance();
        }
        Advance();
        prev = ";";
        last_decl.clear();
        continue;
      }
      if (word && prev != "end" &&
          (t.Text == "if" || t.Text == "case" || t.Text == "loop" || t.Text == "select" ||
           t.Text == "do" || (t.Text == "record" && prev != "null"))) {
        // These constructs have an "end" but no declarative part. "for" and "while" push nothing
        // because their "loop" does, and "null record" is left out as it has no "end". Conditional
        // expressions in parentheses do not get here, since Skip_Parens has taken them.
        frames.push_back({false, false});
      } else if (word && t.Text == "declare") {
        frames.push_back({true, false});
      } else if (word && t.Text == "begin") {
        if (frames.back().Takes_Begin && !frames.back().Seen_Begin)
          frames.back().Seen_Begin = true;
        else
          frames.push_back({false, true});
        // Depth 1 after this step means that the "begin" belongs to the region itself and not to
        // something nested in it.
        if (frames.size() == 1) u.Has_Begin = true;
      } else if (word &&
                 (t.Text == "package" || t.Text == "procedure" || t.Text == "function" ||
                  t.Text == "task" || t.Text == "protected" || t.Text == "entry") &&
                 prev != "access" && prev != "with") {
        // Remembered until the next ";" or "is", so that an "is" counts as opening a body only
        // after one of these words. An access-to-subprogram type or a formal subprogram is no
        // declaration of its own, which the tests on prev rule out.
        last_decl = t.Text;
        if (frames.size() == 1 &&
            (t.Text == "procedure" || t.Text == "function" || t.Text == "package" ||
             t.Text == "task" || t.Text == "protected"))
          Note_Declaration(u);
      } else if (word && t.Text == "is" && !last_decl.empty()) {
        const Token& n = Peek();
        // After these words, "(" or "<>" no region follows: the declaration is an instantiation, a
        // stub, an abstract or null subprogram, an expression function or a formal default, and it
        // ends at its ";".
        bool opens =
            !(n.Text == "new" || n.Text == "separate" || n.Text == "abstract" || n.Text == "null" ||
              (n.Kind == Token_Kind::Delimiter && (n.Text == "(" || n.Text == "<>")));
        if (n.Text == "separate" && frames.size() == 1 && !u.Subprograms.empty())
          u.Subprograms.back().Is_Separate = true;
        if (opens) {
          frames.push_back({true, false});
          if (frames.size() == 2 && !u.Subprograms.empty() && P == Declaration_Is_Position)
            u.Subprograms.back().Has_Body = true;
        }
        last_decl.clear();
      } else if (t.Kind == Token_Kind::Delimiter && t.Text == ";") {
        last_decl.clear();
      }
      // A string is remembered as a quote mark, so that one spelled "access" or "with" is not
      // taken for the keyword on the next turn.
      prev = t.Kind == Token_Kind::String ? "\"" : t.Text;
      Advance();
    }
  }

  // Token index of the "is" belonging to the last declaration that Note_Declaration found a name
  // for, or 0 if it has none. Index 0 cannot be a real one, because the declaring word comes
  // before its "is".
  size_t Declaration_Is_Position = 0;

  // At "procedure" / "function" / "package" / "task" / "protected" of the
  // outermost level: record the declared name (without moving).
  void Note_Declaration(Unit& u) {
    size_t i = P + 1;
    bool is_package = T[P].Text == "package";
    // Steps over the second word of "package body P" or "task type T" to reach the name.
    if (T[i].Text == "body" || T[i].Text == "type") ++i;
    if (T[i].Kind != Token_Kind::Identifier && T[i].Kind != Token_Kind::String) return;
    Subprogram s;
    s.Name = T[i].Text;
    s.Line = T[i].Line;
    s.Column = T[i].Column;
    s.Is_Function = T[P].Text == "function";
    ++i;
    s.Has_Parameters = T[i].Text == "(" && T[i].Kind == Token_Kind::Delimiter;
    // Find where this declaration's "is" would stand (for Has_Body).
    size_t j = i;
    // Parameters are separated by semicolons, so a ";" ends the declaration only outside
    // parentheses.
    int depth = 0;
    while (T[j].Kind != Token_Kind::End_Of_File) {
      if (T[j].Kind == Token_Kind::Delimiter && T[j].Text == "(") ++depth;
      if (T[j].Kind == Token_Kind::Delimiter && T[j].Text == ")") --depth;
      if (depth == 0 && (T[j].Text == ";" || T[j].Text == "is" || T[j].Text == "renames")) break;
      ++j;
    }
    Declaration_Is_Position = T[j].Text == "is" ? j : 0;
    if (!is_package)
      u.Subprograms.push_back(s);
    else if (T[j].Text == "is" && T[j + 1].Text == "separate")
      u.Subprograms.push_back(s);  // package body stub, recorded for its subunit
  }

  // ---- The subset (code mode) ----------------------------------------------

  void Parse_Region_In_Subset(Unit& u, bool is_body, bool is_package) {
    Parse_Declarations(u, is_body, is_package);
    // A package spec may not have a "begin", a package body may leave it out, and a subprogram
    // body must have one. T[P - 1] in the message is the "begin" just accepted.
    if (Accept("begin")) {
      if (!is_body) Fail_At(T[P - 1], "\"begin\" not allowed in a package spec");
      u.Has_Begin = true;
      Parse_Statements(u.Statements);
    } else if (is_body && !is_package) {
      Fail("\"begin\" expected");
    }
    Expect_End(u.Name);
  }

  void Expect_End(const std::string& name) {
    Expect("end");
    // The name after "end" is optional. If present it must be the full or the simple name: unit
    // a.b may close with end a.b; or end b;.
    if (!Is(";")) {
      const Token& at = Cur();
      std::string end_name = Parse_Name();
      std::string simple =
          name.substr(name.rfind('.') == std::string::npos ? 0 : name.rfind('.') + 1);
      if (end_name != name && end_name != simple) Fail_At(at, "\"end " + name + ";\" expected");
    }
    Expect(";");
  }

  // Returns at "begin" or "end" without consuming it, so that the caller can decide whether a
  // statement part is allowed. is_package is false for the declarations of a procedure, and a
  // subprogram nested there then falls through to the unsupported message.
  void Parse_Declarations(Unit& u, bool is_body, bool is_package) {
    for (;;) {
      if (Is("pragma")) {
        Parse_Pragma(u, false);
      } else if (Is("use")) {
        Parse_Use(u.Uses);
      } else if (is_package && !is_body && Is("private")) {
        // The word itself is dropped and the private part is read under the same rules as the
        // visible part.
        Advance();
      } else if (is_package && (Is("procedure") || Is("function"))) {
        Parse_Subprogram_Declaration(u, is_body);
      } else if (Is("begin") || Is("end")) {
        return;
      } else if (is_package && !is_body &&
                 (Is("type") || Is("subtype") || Cur().Kind == Token_Kind::Identifier)) {
        Skip_Spec_Declaration();
      } else {
        if (At_End()) Fail("unexpected end of file, \"end\" expected");
        Unsupported(Cur(), Declaration_Construct());
      }
    }
  }

  // The token after a dotted name that starts N tokens ahead.
  const Token& After_Name(size_t n) const {
    // Goes two tokens at a time, over a name part and its dot. For package a.b renames, starting
    // at 1, it looks at a, then at b in place 3, and returns "renames" in place 4.
    while (Peek(n).Kind == Token_Kind::Identifier || Peek(n).Kind == Token_Kind::String) {
      if (!Is_At(n + 1, ".")) return Peek(n + 1);
      n += 2;
    }
    return Peek(n);
  }

  // What the declaration at the current token is, for its message.
  std::string Declaration_Construct() const {
    const std::string& w = Cur().Text;
    if (Cur().Kind == Token_Kind::Identifier) {
      // Passes over a list of names: for A, B, C : T the index goes 1, 3, 5 and lands on the
      // colon.
      size_t n = 1;
      while (Is_At(n, ",") && Peek(n + 1).Kind == Token_Kind::Identifier) n += 2;
      if (!Is_At(n, ":")) return "declaration";
      if (Is_At(n + 1, "exception")) return "exception declaration";
      // A constant with no type between "constant" and ":=" is a named number.
      if (Is_At(n + 1, "constant") && Is_At(n + 2, ":=")) return "number declaration";
      return "object declaration";
    }
    if (Cur().Kind != Token_Kind::Keyword) return "declaration";
    if (w == "type" || w == "subtype") return w + " declaration";
    if (w == "package") {
      if (Is_At(1, "body")) return "package body";
      const Token& t = After_Name(1);
      if (t.Text == "renames") return "package renaming";
      if (t.Text == "is" && Peek_After(t).Text == "new") return "package instantiation";
      return "package declaration";
    }
    if (w == "procedure" || w == "function") return "nested subprogram";
    if (w == "task" || w == "protected") return w + (Is_At(1, "body") ? " body" : " declaration");
    if (w == "generic") return "generic declaration";
    if (w == "for") return "representation clause";
    if (w == "entry") return "entry declaration";
    if (w == "overriding" || (w == "not" && Is_At(1, "overriding"))) return "overriding indicator";
    return "declaration";
  }

  // The token after T, which is one of the tokens ahead.
  const Token& Peek_After(const Token& t) const {
    // Works on the address, so t must be a reference to an element of T, as Peek and After_Name
    // return, and not a copy.
    const Token* next = &t + 1;
    return next < T.data() + T.size() ? *next : T.back();
  }

  // Object, number, type and subtype declarations of a package spec (such as
  // those of the run time's package System) make no code: they are passed
  // over up to their ";" outside parentheses.
  void Skip_Spec_Declaration() {
    int depth = 0;
    int records = 0;  // open "record ... end record" of a record type
    bool after_null_or_end = false;
    while (!At_End() && !(depth == 0 && records == 0 && Is(";"))) {
      if (Is("(")) ++depth;
      if (Is(")") && depth > 0) --depth;
      // A record type has semicolons between its components, so the search for the closing ";"
      // waits until the record count is back at 0. The "record" of "null record" or "end record"
      // opens nothing, which after_null_or_end tracks from the previous token.
      if (Is("record") && !after_null_or_end) ++records;
      if (Is("end") && Is_At(1, "record") && records > 0) --records;
      after_null_or_end = Is("null") || Is("end");
      Advance();
    }
    Expect(";");
  }

  // Reads a declaration, a stub or a body and hands it to Add_Subprogram. Messages point at first,
  // the word "procedure" or "function", whereas the recorded position is that of the name.
  void Parse_Subprogram_Declaration(Unit& u, bool in_body) {
    const Token& first = Cur();
    Subprogram s;
    s.Is_Function = Is("function");
    Advance();
    s.Line = Cur().Line;
    s.Column = Cur().Column;
    if (s.Is_Function && Cur().Kind == Token_Kind::String) Unsupported(first, "operator function");
    if (Cur().Kind != Token_Kind::Identifier) Fail("identifier expected");
    s.Name = Cur().Text;
    Advance();
    Skip_Profile(s.Has_Parameters);
    if (Accept(";")) {
      Add_Subprogram(u, s);
      return;
    }
    if (Is("renames")) Unsupported(first, "subprogram renaming");
    if (Is("is")) {
      if (Is_At(1, "new")) Unsupported(first, "generic instantiation");
      if (Is_At(1, "abstract")) Unsupported(first, "abstract subprogram");
      if (Is_At(1, "null")) Unsupported(first, "null procedure");
      if (Is_At(1, "(")) Unsupported(first, "expression function");
    }
    Expect("is");
    // A stub is accepted in a body only; in a package spec it runs into the error below.
    if (Is("separate") && in_body) {
      Advance();
      Expect(";");
      s.Is_Separate = true;
      Add_Subprogram(u, s);
      return;
    }
    if (!in_body) Fail_At(T[P - 1], "subprogram body not allowed in a package spec");
    if (s.Is_Function) Unsupported(first, "function body");
    if (s.Has_Parameters) Unsupported(first, "procedure body with parameters");
    Unit inner;  // declarations of the subprogram: pragmas and use clauses
    Parse_Declarations(inner, true, false);
    Expect("begin");
    s.Has_Body = true;
    Parse_Statements(s.Statements);
    Expect_End(s.Name);
    for (const std::string& use : inner.Uses) u.Uses.push_back(use);
    Add_Subprogram(u, s);
  }

  void Add_Subprogram(Unit& u, const Subprogram& s) {
    // A declaration and its later stub or body become one entry, matched by name and by whether
    // there are parameters. The entry keeps the position of the first, and takes its statements
    // from the one with the body.
    for (Subprogram& old : u.Subprograms)
      if (old.Name == s.Name && old.Has_Parameters == s.Has_Parameters) {
        old.Has_Body = old.Has_Body || s.Has_Body;
        old.Is_Separate = old.Is_Separate || s.Is_Separate;
        if (s.Has_Body) old.Statements = s.Statements;
        return;
      }
    u.Subprograms.push_back(s);
  }

  // What the statement at the current token is, for its message.
  std::string Statement_Construct() const {
    const std::string& w = Cur().Text;
    if (Cur().Kind == Token_Kind::Keyword) {
      for (const char* kind : {"if", "case", "return", "exit", "goto", "raise", "delay", "accept",
                               "select", "abort", "requeue"})
        if (w == kind) return w + " statement";
      if (w == "loop" || w == "while" || w == "for") return "loop statement";
      if (w == "declare" || w == "begin") return "block statement";
    }
    if (Is("<<")) return "label";
    return "statement";
  }

  void Parse_Statements(std::vector<Statement>& out) {
    bool any = false;
    while (!Is("end")) {
      if (At_End()) Fail("unexpected end of file, \"end\" expected");
      if (Is("exception")) Unsupported(Cur(), "exception handler");
      const Token& first = Cur();
      Statement s;
      s.Line = Cur().Line;
      s.Column = Cur().Column;
      if (Accept("null")) {
        s.Kind = Statement_Kind::Null;
      } else if (Is("pragma")) {
        Unit ignored;
        Parse_Pragma(ignored, false);
        continue;
      } else if (Cur().Kind == Token_Kind::Identifier) {
        std::string name = Parse_Name();
        if (Is(":=")) Unsupported(first, "assignment statement");
        if (Is(":")) Unsupported(first, "statement name");
        if (!Is(";") && !Is("(")) Unsupported(first, "statement");
        // Splits at the last dot: "ada.text_io.put_line" has 20 characters and its last part 8, so
        // the prefix is the first 20 - 8 - 1 = 11, "ada.text_io".
        std::string last =
            name.substr(name.rfind('.') == std::string::npos ? 0 : name.rfind('.') + 1);
        std::string prefix =
            name.size() > last.size() ? name.substr(0, name.size() - last.size() - 1) : "";
        bool text_io = prefix.empty() || prefix == "ada.text_io" || prefix == "text_io";
        if (Is("(")) {
          if (!text_io || (last != "put_line" && last != "put"))
            Unsupported(first, "call with parameters");
          Advance();
          // The literal must be followed at once by ")", which turns away a concatenation such as
          // "a" & "b" as well as a second argument.
          if (Cur().Kind != Token_Kind::String || !Is_At(1, ")"))
            Unsupported(Cur(), "argument other than one string literal");
          s.Text = Cur().Text;
          Advance();
          Expect(")");
          s.Kind = last == "put_line" ? Statement_Kind::Put_Line : Statement_Kind::Put;
          s.Qualified = !prefix.empty();
          s.Name = name;
        } else if (text_io && last == "new_line") {
          s.Kind = Statement_Kind::New_Line;
          s.Qualified = !prefix.empty();
          s.Name = name;
        } else {
          s.Kind = Statement_Kind::Call;
          s.Name = name;
        }
      } else {
        Unsupported(first, Statement_Construct());
      }
      Expect(";");
      out.push_back(s);
      any = true;
    }
    if (!any) Fail("statement expected");
  }
};

}  // namespace

// The tokens must end with the end-of-file token, as those of a successful Scan_Tokens do. units
// is emptied first, and after a failure holds the units completed before the error.
bool Recognise_Units(const std::vector<Token>& tokens, bool code_mode, std::vector<Unit>& units,
                     Error& err) {
  units.clear();
  Parser p(tokens, code_mode);
  return p.Run(units, err);
}

// When scanning fails, units is left as the caller passed it; it is cleared only once parsing
// begins.
bool Recognise_Source(const std::string& text, bool code_mode, std::vector<Unit>& units,
                      Error& err) {
  std::vector<Token> tokens;
  if (!Scan_Tokens(text, tokens, err)) return false;
  return Recognise_Units(tokens, code_mode, units, err);
}

int Find_Error_Marker(const std::string& text) {
  int line = 1;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string l;
    for (size_t i = start; i < end; ++i)
      if (text[i] != ' ' && text[i] != '\t' && text[i] != '\r')
        l += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    if (l == "pragmastand_in_error;") return line;
    // Ends the search after the last line, whether or not the text closes with a line end; for
    // empty text one empty line is looked at.
    if (end == text.size()) break;
    start = end + 1;
    ++line;
  }
  return 0;
}

// Turns the dots of a child unit's name into hyphens: "ada.text_io" gives "ada-text_io". Case is
// left alone, so the name should be in lower case already, as scanned identifiers are.
std::string Default_File_Stem(const std::string& unit_name) {
  std::string stem = unit_name;
  for (char& c : stem)
    if (c == '.') c = '-';
  return stem;
}

}  // namespace Ada_Subset
