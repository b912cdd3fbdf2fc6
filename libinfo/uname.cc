/*
 * Makes, converts, orders and displays unit names, which are name-table texts ending in %s for a
 * spec or %b for a body. Conversions cut the stored text at its suffix or last dot, join a new
 * ending in a local builder and enter the result as a name. The names of tree nodes are gathered
 * by walking from the node to its identifiers, and the node's kind then picks the suffix. The
 * state kept here is the optional casing source for displayed names, which Initialize clears as it
 * hands the display and ordering functions to Lib.
 */
#include "libinfo/uname.h"

#include "core/output.h"
#include "source/sinput.h"
#include "tree/atree.h"
#include "tree/einfo_utils.h"
#include "tree/lib.h"
#include "tree/nlists.h"
#include "tree/sinfo_nodes.h"

namespace Uname {

using Namet::Name_View;
using Types::Internal_Check;
using Types::No_Name;

namespace {

// While null, displayed names take the casing of the main unit's source; a function set here is
// asked instead.
Main_Unit_Casing_Source Casing_Source = nullptr;

using Unit_Name_Builder = Namet::Local_Name_Builder<4096>;

// At least one character must stand before the suffix: "a%s" passes for 's', a bare "%s" does not.
bool Ends_With_Suffix(std::string_view text, char kind) {
  size_t n = text.size();
  return n > 2 && text[n - 2] == '%' && text[n - 1] == kind;
}

// Position of the last '.' of the text, or npos.
size_t Last_Dot(std::string_view text) { return text.rfind('.'); }

// The text followed by the given suffix, entered in the name table.
Unit_Name_Id Enter_With_Suffix(std::string_view base, std::string_view suffix) {
  // The base is copied into the builder before Find_Name runs, so a base that views a stored name
  // is no longer needed once the table may grow.
  Unit_Name_Builder b;
  Namet::Append_Text_To(b, base);
  Namet::Append_Text_To(b, suffix);
  return Namet::Find_Name(b);
}

// The name with its kind letter changed from From to To.
Unit_Name_Id Change_Suffix(Unit_Name_Id name, char from, const char* to, const char* site) {
  std::string_view text = Name_View(name);
  // A name of the other kind, or without a suffix, fails here under the caller's site text. With
  // From 's' and To "%b", "a.b%s" becomes "a.b%b".
  Internal_Check(Ends_With_Suffix(text, from), site);
  return Enter_With_Suffix(text.substr(0, text.size() - 2), to);
}

// Text before the last '.' followed by Suffix; No_Name when no '.' stands
// after the first character.
Unit_Name_Id Parent_With_Suffix(Unit_Name_Id name, const char* suffix) {
  std::string_view text = Name_View(name);
  size_t dot = Last_Dot(text);
  // The child's own suffix goes away with the part cut off: "a.b.c%s" with "%b" has its last dot
  // at 3 and gives "a.b%b". A dot at 0 would leave an empty parent.
  if (dot == std::string_view::npos || dot == 0) return No_Name;
  return Enter_With_Suffix(text.substr(0, dot), suffix);
}

// The identifier casing of the main unit's source, as the units table
// records it; Unknown when the main unit has no source (a source index of
// 0, which is what the empty table reads).
Letter_Case::Letter_Casing Casing_Of_Main_Source() {
  Types::Source_Index source = Lib::Unit_Source_Index(Lib::Main_Unit_Index);
  if (source < 1 || source > Sinput::Source_Count()) return Letter_Case::Unknown;
  // The casing comes as a plain byte; a value above Unknown is read as Unknown, so that the cast
  // stays within the enumeration.
  uint8_t casing = Sinput::Identifier_Case_Of(source);
  return casing <= Letter_Case::Unknown ? static_cast<Letter_Case::Letter_Casing>(casing)
                                        : Letter_Case::Unknown;
}

// Lib's service takes three parameters, and a default argument is no part of a function's type, so
// this wrapper leaves out the decode parameter.
void Append_Display_Name_With_Kind(Namet::Name_Builder& buffer, Unit_Name_Id name, bool with_kind) {
  Append_Unit_Display_Name(buffer, name, with_kind);
}

}  // namespace

// A casing source set earlier is dropped, so Set_Main_Unit_Casing_Source has to be called after
// this.
void Initialize() {
  Casing_Source = nullptr;
  Lib::Set_Unit_Name_Services({Append_Display_Name_With_Kind, Unit_Name_Precedes});
}

void Set_Main_Unit_Casing_Source(Main_Unit_Casing_Source source) { Casing_Source = source; }

bool Is_Body_Unit_Name(Unit_Name_Id name) { return Ends_With_Suffix(Name_View(name), 'b'); }
bool Is_Spec_Unit_Name(Unit_Name_Id name) { return Ends_With_Suffix(Name_View(name), 's'); }

Unit_Name_Id Body_Unit_Name_Of(Unit_Name_Id spec_name) {
  return Change_Suffix(spec_name, 's', "%b", "uname.cc: Body_Unit_Name_Of");
}

Unit_Name_Id Spec_Unit_Name_Of(Unit_Name_Id body_name) {
  return Change_Suffix(body_name, 'b', "%s", "uname.cc: Spec_Unit_Name_Of");
}

// The suffix is added to the text as it stands, so the name must not have one yet: "ada" gives
// "ada%s", but "ada%s" would give "ada%s%s".
Unit_Name_Id Spec_Unit_Name_For(Name_Id name) { return Enter_With_Suffix(Name_View(name), "%s"); }

// The child may be of either kind, but it must have a parent: "a.b%s" gives "a%b", while "a%s"
// fails the check.
Unit_Name_Id Parent_Body_Unit_Name(Unit_Name_Id child) {
  Unit_Name_Id parent = Parent_With_Suffix(child, "%b");
  Internal_Check(parent != No_Name, "uname.cc: Parent_Body_Unit_Name");
  return parent;
}

// Unlike Parent_Body_Unit_Name, this answers No_Name for a unit without a parent, which callers
// can use to end a climb.
Unit_Name_Id Parent_Spec_Unit_Name(Unit_Name_Id name) { return Parent_With_Suffix(name, "%s"); }

bool Is_Child_Unit_Name(Unit_Name_Id name) {
  return Name_View(name).find('.') != std::string_view::npos;
}

Unit_Name_Id New_Child_Unit_Name(Unit_Name_Id old_child, Unit_Name_Id new_parent) {
  std::string_view old_text = Name_View(old_child);
  std::string_view parent_text = Name_View(new_parent);
  size_t dot = Last_Dot(old_text);
  Internal_Check(dot != std::string_view::npos && parent_text.size() >= 2,
                 "uname.cc: New_Child_Unit_Name");
  // The parent gives up its suffix and the child keeps its last part with its kind: "a.b%s" under
  // "x.y%b" becomes "x.y.b%s".
  return Enter_With_Suffix(parent_text.substr(0, parent_text.size() - 2), old_text.substr(dot));
}

// Leaves the result in the shared name buffer, replacing what was there: "a.b%s" becomes "a__b",
// without its suffix.
void Load_External_Unit_Name(Unit_Name_Id name) {
  std::string_view text = Name_View(name);
  Internal_Check(text.size() >= 2, "uname.cc: Load_External_Unit_Name");
  Namet::Name_Builder& b = Namet::Shared_Name_Buffer;
  b.Clear();
  for (char c : text.substr(0, text.size() - 2)) {
    if (c == '.') {
      Namet::Append_Text_To(b, "__");
    } else {
      Namet::Append_Char_To(b, c);
    }
  }
}

// Compares in place on the stored texts, so a name of any length is safe.
bool Unit_Name_Precedes(Unit_Name_Id left, Unit_Name_Id right) {
  if (left == right) return false;
  std::string_view l = Name_View(left);
  std::string_view r = Name_View(right);
  for (size_t i = 0; i < l.size(); ++i) {
    // The '%' ends the name proper, so a parent comes before its children: "a%b" precedes "a.b%s"
    // whatever the kinds.
    if (l[i] == '%') {
      if (i >= r.size() || r[i] != '%') return true;  // the right name is longer
      // Both names end here and differ at most in kind, so the spec goes first: "a%s" precedes
      // "a%b", and not the reverse.
      return i + 1 < l.size() && l[i + 1] == 's';
    }
    if (i >= r.size() || r[i] == '%') return false;  // the left name is longer
    // Compared as unsigned, so that characters above 127 sort after ASCII whether or not plain
    // char is signed.
    unsigned char lc = static_cast<unsigned char>(l[i]);
    unsigned char rc = static_cast<unsigned char>(r[i]);
    if (lc != rc) return lc < rc;
  }
  // A left text without '%' is no unit name.
  Internal_Check(false, "uname.cc: Unit_Name_Precedes");
  return false;
}

// Strict as well: equal names neither precede nor follow each other, hence the test before the
// negation.
bool Unit_Name_Follows(Unit_Name_Id left, Unit_Name_Id right) {
  return left != right && !Unit_Name_Precedes(left, right);
}

bool Unit_Name_Precedes_Or_Equal(Unit_Name_Id left, Unit_Name_Id right) {
  return left == right || Unit_Name_Precedes(left, right);
}

bool Unit_Name_Follows_Or_Equal(Unit_Name_Id left, Unit_Name_Id right) {
  return left == right || !Unit_Name_Precedes(left, right);
}

// Takes no account of where a word ends: "adam" has the prefix "ada". Callers that mean whole name
// parts must check the dot themselves.
bool Has_Name_Prefix(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

// Expects lower-case text without a kind suffix: "ada" and "ada.x" match, "adam" and "ada%s" do
// not, since a root must be the whole text or be followed by a dot.
bool Is_Language_Defined_Unit_Name(std::string_view text, bool renamings) {
  for (std::string_view root : {"ada", "interfaces", "system"}) {
    if (text == root) return true;
    if (Has_Name_Prefix(text, root) && text.size() > root.size() && text[root.size()] == '.') {
      return true;
    }
  }
  if (!renamings) return false;
  // These old names count only as a whole and only on request; "text_io.x" does not match.
  for (std::string_view old_name :
       {"text_io", "calendar", "direct_io", "machine_code", "io_exceptions", "sequential_io",
        "unchecked_conversion", "unchecked_deallocation"}) {
    if (text == old_name) return true;
  }
  return false;
}

bool Is_Implementation_Unit_Name(std::string_view text, bool renamings) {
  // The dot is part of the prefix, so "vorn.x" matches and "vornx" does not.
  return text == "vorn" || Has_Name_Prefix(text, "vorn.") ||
         Is_Language_Defined_Unit_Name(text, renamings);
}

void Append_Unit_Display_Name(Namet::Name_Builder& buffer, Unit_Name_Id name, bool with_kind,
                              bool decode) {
  // Despite its name, the function replaces the buffer's contents: the length checks and the
  // recasing below work on the whole buffer.
  buffer.Clear();
  if (decode) {
    Namet::Append_Name_Decoded(buffer, name);
  } else {
    Namet::Append_Name(buffer, name);
  }
  int32_t n = buffer.Current_Length;
  Internal_Check(n > 2, "uname.cc: Append_Unit_Display_Name");
  Internal_Check(buffer.Characters[0] != '"', "uname.cc: Append_Unit_Display_Name");
  // The kind letter is saved before the suffix is cut off, since the text added at the end depends
  // on it.
  char kind = buffer.Characters[n - 1];
  Internal_Check(buffer.Characters[n - 2] == '%' && (kind == 's' || kind == 'b'),
                 "uname.cc: Append_Unit_Display_Name");
  buffer.Current_Length = n - 2;

  Letter_Case::Letter_Casing casing =
      Casing_Source != nullptr ? Casing_Source() : Casing_Of_Main_Source();
  // Letters are recased even when no casing is known, with mixed case as the fallback.
  if (casing == Letter_Case::Unknown) casing = Letter_Case::Mixed_Case;
  Letter_Case::Set_Buffer_Casing(buffer, casing);

  // Added after the recasing, so that the kind stays in lower case. For "ada.text_io%s", 13
  // characters are cut to 11 and grow to 18 with the kind.
  if (with_kind) Namet::Append_Text_To(buffer, kind == 's' ? " (spec)" : " (body)");
  for (int32_t i = 0; i < buffer.Current_Length; ++i) {
    if (buffer.Characters[i] == '-') buffer.Characters[i] = '.';
  }
}

// Overwrites the shared name buffer, so a caller must not count on its contents afterwards.
void Write_Unit_Name(Unit_Name_Id name) {
  Append_Unit_Display_Name(Namet::Shared_Name_Buffer, name, true);
  Output::Put_String(Namet::Shared_Name_Buffer.Text());
}

void Write_Unit_Name_Debug(Name_Id id) {
  // Only the id is tested: a valid name that lacks a unit suffix still fails the checks of
  // Append_Unit_Display_Name.
  if (Namet::Is_Valid_Name_Id(id)) {
    Write_Unit_Name(id);
  } else {
    Namet::Put_Name_Debug_Image(id, "");
  }
}

// ---- Unit names of tree nodes ----

namespace {

using namespace Sinfo::Nodes;
using Types::Node_Id;

[[noreturn]] void Unexpected_Kind(const char* site) { Types::Raise(Types::Program_Error, site); }

// The node that stands for the unit of a compilation unit's enclosing
// N_COMPILATION_UNIT, found through the parents of N.
Node_Id Enclosing_Compilation_Unit(Node_Id n) {
  // The search starts above N and has no other end than the compilation unit, so N must already be
  // attached below one.
  Node_Id p = Atree::Parent_Of(n);
  while (Nkind(p) != N_COMPILATION_UNIT) p = Atree::Parent_Of(p);
  return p;
}

}  // namespace

// Adds to the buffer without clearing it, and writes no kind suffix. Each turn of the loop either
// replaces the node by one nearer to the name or ends at an identifier. For a name a.b.c, the call
// for the prefix writes "a.b", then come the dot and, from the loop, "c".
void Append_Node_Unit_Name(Namet::Name_Builder& buffer, Node_Id node) {
  // A prefix is walked by a call of its own; the rest of a name goes on in
  // the loop.
  auto prefix_then = [&buffer](Node_Id prefix, Node_Id rest) {
    Append_Node_Unit_Name(buffer, prefix);
    Namet::Append_Char_To(buffer, '.');
    return rest;
  };
  Node_Id n = node;
  for (;;) {
    // An error node adds nothing, but what was gathered before it stays, such as a prefix and its
    // dot.
    if (n == Atree::Error_Node) return;
    switch (Nkind(n)) {
      case N_DEFINING_IDENTIFIER:
      case N_DEFINING_OPERATOR_SYMBOL:
      case N_IDENTIFIER:
        Namet::Append_Name(buffer, Chars(n));
        return;
      case N_EXPANDED_NAME:
      case N_SELECTED_COMPONENT:
        n = prefix_then(Prefix(n), Selector_Name(n));
        break;
      case N_DEFINING_PROGRAM_UNIT_NAME:
        n = prefix_then(Name(n), Defining_Identifier(n));
        break;
      case N_SUBUNIT:
        n = prefix_then(Name(n), Proper_Body(n));
        break;
      case N_PACKAGE_BODY_STUB:
      case N_PROTECTED_BODY_STUB:
      case N_TASK_BODY_STUB:
        // A stub does not hold its parent's name, so the prefix is found by climbing to the
        // compilation unit and walking down to its unit: stub b in the body of p gives "p.b".
        n = prefix_then(Enclosing_Compilation_Unit(n), Defining_Identifier(n));
        break;
      case N_SUBPROGRAM_BODY_STUB:
        n = prefix_then(Enclosing_Compilation_Unit(n), Specification(n));
        break;
      case N_FUNCTION_SPECIFICATION:
      case N_PROCEDURE_SPECIFICATION:
      case N_PACKAGE_SPECIFICATION:
      case N_PACKAGE_INSTANTIATION:
      case N_PROCEDURE_INSTANTIATION:
      case N_FUNCTION_INSTANTIATION:
      case N_PACKAGE_BODY:
      case N_PACKAGE_RENAMING_DECLARATION:
      case N_GENERIC_PACKAGE_RENAMING_DECLARATION:
      case N_GENERIC_PROCEDURE_RENAMING_DECLARATION:
      case N_GENERIC_FUNCTION_RENAMING_DECLARATION:
        // This can be a dotted name as well as a single identifier; the next turn handles either.
        n = Defining_Unit_Name(n);
        break;
      case N_SUBPROGRAM_BODY:
      case N_PACKAGE_DECLARATION:
      case N_SUBPROGRAM_DECLARATION:
      case N_GENERIC_PACKAGE_DECLARATION:
      case N_GENERIC_SUBPROGRAM_DECLARATION:
      case N_SUBPROGRAM_RENAMING_DECLARATION:
        // The name is held by the specification, which the next turn resolves through its
        // Defining_Unit_Name.
        n = Specification(n);
        break;
      case N_PROTECTED_BODY:
      case N_TASK_BODY:
      case N_SINGLE_TASK_DECLARATION:
      case N_PROTECTED_TYPE_DECLARATION:
      case N_TASK_TYPE_DECLARATION:
      case N_SINGLE_PROTECTED_DECLARATION:
        n = Defining_Identifier(n);
        break;
      case N_COMPILATION_UNIT:
        n = Unit(n);
        break;
      case N_WITH_CLAUSE:
        n = Name(n);
        break;
      case N_PRAGMA:
        n = Expression(Nlists::First_Of_List(Pragma_Argument_Associations(n)));
        break;
      default:
        Unexpected_Kind("uname.cc: Append_Node_Unit_Name");
    }
  }
}

Unit_Name_Id Unit_Name_Of_Node(Node_Id node) {
  Node_Id n = node;
  // An entity, or an expanded name that refers to one, is replaced by its declaration, because the
  // kind letter is chosen by the declaring node.
  if (Nkind(n) == N_DEFINING_IDENTIFIER) {
    n = Einfo::Utils::Declaration_Node(n);
  } else if (Nkind(n) == N_EXPANDED_NAME) {
    n = Einfo::Utils::Declaration_Node(Entity_Or_Associated_Node(n));
  }
  switch (Nkind(n)) {
    case N_FUNCTION_SPECIFICATION:
    case N_PROCEDURE_SPECIFICATION:
    case N_PACKAGE_SPECIFICATION:
      // A specification does not tell a spec from a body, but its parent does: a procedure
      // specification under N_SUBPROGRAM_BODY ends in %b, one under N_SUBPROGRAM_DECLARATION in
      // %s.
      n = Atree::Parent_Of(n);
      break;
    default:
      break;
  }

  Unit_Name_Builder b;
  Append_Node_Unit_Name(b, n);
  Namet::Append_Char_To(b, '%');
  // The choice goes by the node as replaced above, not by the one passed in.
  switch (Nkind(n)) {
    case N_PROTECTED_TYPE_DECLARATION:
    case N_TASK_TYPE_DECLARATION:
    case N_PACKAGE_INSTANTIATION:
    case N_PROCEDURE_INSTANTIATION:
    case N_FUNCTION_INSTANTIATION:
    case N_PACKAGE_DECLARATION:
    case N_SINGLE_TASK_DECLARATION:
    case N_SUBPROGRAM_DECLARATION:
    case N_GENERIC_PACKAGE_DECLARATION:
    case N_GENERIC_SUBPROGRAM_DECLARATION:
    case N_PACKAGE_RENAMING_DECLARATION:
    case N_SUBPROGRAM_RENAMING_DECLARATION:
    case N_GENERIC_PACKAGE_RENAMING_DECLARATION:
    case N_GENERIC_PROCEDURE_RENAMING_DECLARATION:
    case N_GENERIC_FUNCTION_RENAMING_DECLARATION:
    case N_PRAGMA:
    case N_SINGLE_PROTECTED_DECLARATION:
    case N_WITH_CLAUSE:
      Namet::Append_Char_To(b, 's');
      break;
    // An identifier or selected component still here was not replaced by a declaration, and is
    // named as a body.
    case N_IDENTIFIER:
    case N_SELECTED_COMPONENT:
    case N_PACKAGE_BODY_STUB:
    case N_PROTECTED_BODY_STUB:
    case N_TASK_BODY_STUB:
    case N_SUBPROGRAM_BODY_STUB:
    case N_PACKAGE_BODY:
    case N_SUBPROGRAM_BODY:
    case N_PROTECTED_BODY:
    case N_TASK_BODY:
    case N_SUBUNIT:
      Namet::Append_Char_To(b, 'b');
      break;
    default:
      // Being named by Append_Node_Unit_Name is not enough: N_COMPILATION_UNIT gets a name there
      // but has no kind here, so it raises Program_Error. Callers pass the unit inside it.
      Unexpected_Kind("uname.cc: Unit_Name_Of_Node");
  }
  return Namet::Find_Name(b);
}

}  // namespace Uname
