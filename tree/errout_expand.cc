// Expansion of a message text into the shared message buffer: the
// insertions that need the tree ('&' nodes, '}' types) and unit names ('$')
// here, the plain ones through the shared insertion operations.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/casing.h"
#include "core/csets.h"
#include "core/debug.h"
#include "core/err_vars.h"
#include "core/namet.h"
#include "core/opt.h"
#include "core/output.h"
#include "source/sinput.h"
#include "tree/atree.h"
#include "tree/einfo_entities.h"
#include "tree/einfo_utils.h"
#include "tree/errout.h"
#include "tree/errout_internal.h"
#include "tree/lib.h"
#include "tree/sem_aux.h"
#include "tree/sinfo_nodes.h"
#include "tree/sinfo_utils.h"
#include "tree/stand.h"

namespace Errout {

using namespace Erroutc;
using namespace Sinfo::Nodes;

namespace {
// The entities of package Standard that the insertions compare with; no
// front end of this tool set creates them, so they are all Empty here.
constexpr Node_Id Void_Type_Entity = Atree::Empty;
constexpr Node_Id Exception_Type_Entity = Atree::Empty;
Node_Id Package_Standard_Entity() { return Stand::Package_Standard_Entity(); }
Node_Id Any_Type_Entity() { return Stand::Any_Type_Entity(); }

// Empty and values that are no nodes are ruled out before the node is read, so callers may pass
// whatever a field held.
bool Is_Entity(Node_Id n) {
  return n != Atree::Empty && Atree::Is_Node_Value(n) && Node_Is_Entity(n);
}

// The name of the predefined unit that holds a location, No_Name when the
// unit is not predefined (or no unit is recorded).
Name_Id Predefined_Unit_Name(Source_Ptr location) {
  // The unit lookup runs only when the location is not negative and at least the main unit is
  // recorded.
  if (location < 0 || Lib::Last_Unit_Index() < Lib::Main_Unit_Index) return Types::No_Name;
  Lib::Unit_Index u = Lib::Source_Unit_Of_Location(location);
  // The answer of the lookup is range-checked before it serves as an index, so a location outside
  // the recorded units counts as not predefined.
  if (u < Lib::Main_Unit_Index || u > Lib::Last_Unit_Index() || !Lib::Is_Internal_Unit(u))
    return Types::No_Name;
  return Lib::Unit_Name(u);
}

// The characters after a '?' or '<' that give the warning letter.

// The name in the shared buffer gets the casing of the source text at L
// when it is written there, else the identifier casing of L's source.
void Copy_Source_Casing(Source_Ptr l) {
  Namet::Name_Builder& b = Namet::Shared_Name_Buffer;
  // A negative location has no source text to compare with, so the name gets mixed case.
  if (l < 0) {
    Letter_Case::Set_Buffer_Casing(b, Letter_Case::Mixed_Case);
    return;
  }
  Source_Index s = Source_Of(l);
  if (s == Sinput::No_Source) return;
  Sinput::Source_Buffer text = Sinput::Text_Of(s);
  // The comparison ignores case and stops at the end of the source. For the name "put_line",
  // source text "PUT_Line" at L matches and its spelling is copied; source text "Get" does not,
  // and the file's usual identifier casing applies.
  bool same = true;
  for (int32_t k = 0; k < b.Current_Length && same; ++k) {
    Source_Ptr p = l + k;
    same = p <= text.Last && Csets::Fold_Lower(static_cast<char>(Sinput::Char_At(text, p))) ==
                                 Csets::Fold_Lower(b.Characters[k]);
  }
  if (same) {
    for (int32_t k = 0; k < b.Current_Length; ++k)
      b.Characters[k] = static_cast<char>(Sinput::Char_At(text, l + k));
  } else {
    uint8_t c = Sinput::Identifier_Case_Of(s);
    // The stored byte becomes an enumeration value only when it lies in the range of that type;
    // otherwise the buffer keeps its casing.
    if (c <= Letter_Case::Unknown)
      Letter_Case::Set_Buffer_Casing(b, static_cast<Letter_Case::Letter_Casing>(c));
  }
}

// Declared ahead because Add_Selected and Add_Node_Name call each other to write dotted names.
void Add_Node_Name(Node_Id n);

Name_Id Name_Of(Node_Id e) {
  return Atree::Is_Node_Value(e) && e != Atree::Empty && Is_Chars_Bearing_Kinds(e) ? Chars(e)
                                                                                   : Types::No_Name;
}
// An entity without a name counts as not generated, which also ends the walk of
// Unwind_Generated_Type.
bool Generated(Node_Id e) {
  Name_Id n = Name_Of(e);
  return n != Types::No_Name && Namet::Is_Generated_Name(n);
}

// Names an anonymous or internal type by what it is made from ("access
// to", "subtype of", "type derived from") and answers the named type that
// ends the walk.
Node_Id Unwind_Generated_Type(Node_Id e) {
  // Node_Insertion has already opened a quote when it gets here. The quote is taken off, the
  // descriptive words are written, and it is opened again at the end, giving access to "T" and not
  // "access to T".
  bool quote = Message_Ends_With_Char('"');
  if (quote) Drop_Trailing_Message_Char('"');
  bool derived_written = false;
  using namespace Einfo::Entities;
  // One pass takes one step towards a named type and writes its words at once, so the text follows
  // the order of the walk: two nested anonymous access types give "access to access to ".
  while (Is_Entity(e)) {
    Node_Id old = e;
    Entity_Kind_Type k = Ekind(e);
    if (Einfo::Utils::Entity_Is_Access_Type(e)) {
      if (k == E_ACCESS_SUBPROGRAM_TYPE || k == E_ANONYMOUS_ACCESS_SUBPROGRAM_TYPE ||
          k == E_ACCESS_PROTECTED_SUBPROGRAM_TYPE ||
          k == E_ANONYMOUS_ACCESS_PROTECTED_SUBPROGRAM_TYPE) {
        e = Directly_Designated_Type(e);
        // For a designated entity that is not from source, the "type " written by Type_Insertion
        // is taken back, so that the text does not read "type access to function".
        if (Is_Entity(e) && !Atree::Comes_From_Source_Of(e) && Message_Ends_With_Char(' ') &&
            Message_Buffer_Text().ends_with("type "))
          Message_Length -= 5;
        Entity_Kind_Type d = Is_Entity(e) ? Ekind(e) : E_VOID;
        Add_Message_Text(d == E_FUNCTION    ? "access to function "
                         : d == E_PROCEDURE ? "access to procedure "
                                            : "access to subprogram");
        // The walk ends here even if the subprogram's own name is generated; Add_Node_Name judges
        // that name later.
        break;
      }
      Add_Message_Text("access to ");
      e = Directly_Designated_Type(e);
    } else if (Einfo::Utils::Entity_Is_Class_Wide_Type(e)) {
      // The class suffix has to follow the name, which is not written yet, so only a flag is set
      // here and Add_Class_Suffix acts on it afterwards.
      Err_Vars::Class_Suffix_Pending = true;
      e = Einfo::Utils::Root_Type_Of(e);
    } else if (e != Einfo::Utils::Base_Type_Of(e)) {
      if (Message_Buffer_Text().ends_with("type ")) Message_Length -= 5;
      // A subtype of a subtype, or a subtype met right after "derived from ", adds no further
      // words; only the step to the base type is made.
      if (!Message_Buffer_Text().ends_with("subtype of ") &&
          !Message_Buffer_Text().ends_with("derived from "))
        Add_Message_Text("subtype of ");
      e = Einfo::Utils::Base_Type_Of(e);
    } else {
      // A base type with a generated name often belongs to a declared first subtype. If that one
      // has a proper name it is the answer, and no "derived from" is written.
      Node_Id f = Sem_Aux::First_Subtype_Of(e);
      if (Is_Entity(f) && !Generated(f)) {
        e = f;
        break;
      }
      // Several derivation steps in one walk are described once; later passes only move on to the
      // parent type.
      if (!derived_written) {
        derived_written = true;
        if (Message_Buffer_Text().ends_with("type ")) Message_Length -= 5;
        if (Message_Buffer_Text().ends_with("subtype of")) Message_Length -= 10;
        if (!Message_Buffer_Text().ends_with("type derived from "))
          Add_Message_Text("type derived from ");
      }
      e = Etype(e);
    }
    // A step that leads back to the same entity would loop forever. The message is killed instead,
    // since no readable name can be found.
    if (e == old) {
      State.Kill_Message = true;
      break;
    }
    if (!Generated(e)) break;
  }
  if (quote) Add_Message_Char('"');
  return e;
}

// Longer names come out by recursion: for A.B.C the prefix A.B is written first through
// Add_Node_Name, then the dot and C.
void Add_Selected(Node_Id prefix, Node_Id selector) {
  Add_Node_Name(prefix);
  Add_Message_Char('.');
  Add_Node_Name(selector);
}

void Add_Node_Name(Node_Id n) {
  if (n == Atree::Empty || !Atree::Is_Node_Value(n)) return;
  Node_Kind_Type k = Nkind(n);
  if (k == N_DESIGNATOR) return Add_Selected(Name(n), Identifier(n));
  if (k == N_DEFINING_PROGRAM_UNIT_NAME) return Add_Selected(Name(n), Defining_Identifier(n));
  if (k == N_EXPANDED_NAME || k == N_SELECTED_COMPONENT)
    return Add_Selected(Prefix(n), Selector_Name(n));

  Name_Id name = Types::No_Name;
  Source_Ptr location = Atree::Sloc_Of(n);
  if (k == N_PRAGMA) {
    name = Sinfo::Utils::Pragma_Identifier_Name(n);
  } else if (Is_Chars_Bearing_Kinds(n)) {
    name = Chars(n);
    Node_Id o = Atree::Original_Of(n);
    // A generated name is replaced in one of two ways: by the name of the original node, if that
    // is readable, or by unwinding the type it refers to. Name and location change together in the
    // first case, so the casing is read where the new name stands.
    bool generated = Namet::Is_Generated_Name(name);
    Node_Id referenced = k == N_IDENTIFIER ? Entity_Or_Associated_Node(n) : n;
    if (generated && o != n && o != Atree::Empty && Atree::Is_Node_Value(o) &&
        Nkind(o) >= N_ATTRIBUTE_DEFINITION_CLAUSE && Nkind(o) <= N_OP_PLUS &&
        Is_Chars_Bearing_Kinds(o) && !Namet::Is_Generated_Name(Chars(o))) {
      name = Chars(o);
      location = Atree::Sloc_Of(o);
    } else if (generated && Is_Entity(referenced) && Einfo::Utils::Entity_Is_Type(referenced)) {
      if (Einfo::Entities::Ekind(referenced) == Einfo::Entities::E_SUBPROGRAM_TYPE) return;
      Node_Id named = Unwind_Generated_Type(referenced);
      name = Name_Of(named);
      // The location stays that of the generated type, not of the type found. Where the source
      // there does not spell the name, Copy_Source_Casing falls back to that file's identifier
      // casing.
      location = Atree::Sloc_Of(referenced);
    }
  }
  if (name == Types::No_Name) return;
  // From here to Add_Name_Buffer the name lives in the shared name buffer, so nothing in between
  // may load another name.
  Namet::Load_Unqualified_Decoded_Name(name);
  Namet::Name_Builder& b = Namet::Shared_Name_Buffer;
  // Trailing capitals are cut, so "fooTK" becomes "foo". The first character stays, which keeps a
  // one-letter name from vanishing.
  while (b.Current_Length > 1 && b.Characters[b.Current_Length - 1] >= 'A' &&
         b.Characters[b.Current_Length - 1] <= 'Z')
    --b.Current_Length;
  // A name such as "any type", or one still generated after all replacements, would tell the user
  // nothing. The message is marked as killed, but the text is still built to the end.
  if (b.Current_Length > 4 && std::strncmp(b.Characters, "any ", 4) == 0) State.Kill_Message = true;
  if (Namet::Is_Generated_Name_In_Buffer()) State.Kill_Message = true;
  Copy_Source_Casing(location);
  Add_Name_Buffer();
  Add_Class_Suffix();
}

// Outer scopes are written first, as the recursion comes before the output. For Obj in Inner in
// Pack, level 2 gives "Pack.Inner." and level 1 gives "Inner."; a larger level stops below
// Standard. Callers check beforehand that the entity's own scope is not Standard.
void Add_Scope_Qualification(int32_t level, Node_Id e) {
  Node_Id s = Scope(e);
  if (level != 1 && Scope(s) != Package_Standard_Entity()) Add_Scope_Qualification(level - 1, s);
  Add_Node_Name(s);
  Add_Message_Char('.');
}

// Operators are told apart because Node_Insertion writes their names without adding quotes or
// scope qualification. Plain identifiers count too when their name is that of an operator symbol.
bool Names_Operator(Node_Id n) {
  Node_Kind_Type k = Nkind(n);
  if (k == N_DEFINING_OPERATOR_SYMBOL || k == N_OPERATOR_SYMBOL ||
      (k >= N_OP_ADD && k <= N_OP_PLUS))
    return true;
  return (k == N_IDENTIFIER || k == N_DEFINING_IDENTIFIER) &&
         Namet::Names_Operator_Symbol(Chars(n));
}

void Node_Insertion() {
  Node_Id n = Insert.Node[0];
  // The flag only marks the message; the insertion is still written, so the rest of the text
  // expands as usual.
  State.Suppress_Message = n == Atree::Error_Node || n == Any_Type_Entity();
  if (n == Atree::Error_Node) {
    Add_Message_Blank();
    Add_Message_Text("<error>");
  } else if (n == Atree::Empty) {
    Add_Message_Blank_Before_Name();
    Add_Message_Text("<empty>");
  } else if (Is_Entity(n) &&
             Einfo::Entities::Ekind(n) == Einfo::Entities::E_ANONYMOUS_ACCESS_SUBPROGRAM_TYPE) {
    Add_Message_Blank();
    Add_Message_Text("access to subprogram");
  } else {
    Add_Message_Blank_Before_Name();
    if (Atree::Is_Node_Value(n) && Names_Operator(n)) {
      Add_Node_Name(n);
    } else {
      Add_Message_Quote();
      if (Insert.Qualification_Level != 0 && Is_Entity(n) && Scope(n) != Package_Standard_Entity())
        Add_Scope_Qualification(Insert.Qualification_Level, n);
      Add_Node_Name(n);
      Add_Message_Quote();
    }
  }
  // The next '&' takes the following node: in "& hides &" the first uses Node[0] and the second
  // what was Node[1]. A '}' does not shift, so a '&' after it names the same node.
  for (int i = 0; i < 5; ++i) Insert.Node[i] = Insert.Node[i + 1];
}

void Type_Insertion(Source_Ptr flag) {
  Node_Id n = Insert.Node[0];
  Add_Message_Blank();
  if (n == Void_Type_Entity) {
    Add_Message_Text("package or procedure name");
    return;
  }
  if (n == Exception_Type_Entity) {
    Add_Message_Text("exception name");
    return;
  }
  if (!Atree::Is_Node_Value(n)) return;
  // An array type tied to an object is described through that object and the place of its
  // declaration, instead of by the type's own name.
  if (Is_Entity(n) && Einfo::Utils::Entity_Is_Array_Type(n) &&
      Einfo::Entities::Related_Array_Object(n) != Atree::Empty) {
    Node_Id object = Einfo::Entities::Related_Array_Object(n);
    Add_Message_Text("type of ");
    Add_Node_Name(object);
    Add_Message_Text(" declared");
    Add_Location_Insertion(Atree::Sloc_Of(object), flag);
    return;
  }
  Add_Message_Text(Is_Entity(n) && Einfo::Entities::Is_Private_Type_Kinds(n) ? "private type "
                                                                             : "type ");
  Node_Id e = n;
  // Unwinding comes before the quote is opened, so its words stay outside the quotes, and it may
  // take back the "type " just written.
  if (Generated(n)) e = Unwind_Generated_Type(n);
  Source_Ptr at = Atree::Sloc_Of(e);
  Add_Message_Quote();
  // Locations below -1 stand for entities of Standard, which have no source; -1 itself is
  // Unknown_Location.
  if (at < -1) {
    Add_Message_Text("Standard.");
    Add_Node_Name(e);
    Add_Class_Suffix();
    Add_Message_Quote();
  } else if (Name_Id unit = Predefined_Unit_Name(at); unit != Types::No_Name) {
    std::string text = Namet::Decoded_Text(Namet::Name_View(unit));
    // The last two characters of the stored unit name are left out of the message:
    // "ada.calendar%s" is shown as "Ada.Calendar".
    if (text.size() >= 2) text.resize(text.size() - 2);
    Namet::Local_Name_Builder<4'096> b;
    // The text is clipped to 4,000 characters so that it fits the local builder of 4,096.
    Namet::Append_Text_To(b, std::string_view(text).substr(0, 4'000));
    Letter_Case::Set_Buffer_Casing(b, Letter_Case::Mixed_Case);
    Add_Message_Text(b.Text());
    Add_Message_Char('.');
    Add_Node_Name(e);
    Add_Class_Suffix();
    Add_Message_Quote();
  } else {
    if (Insert.Qualification_Level != 0 && Is_Entity(e) && Scope(e) != Package_Standard_Entity())
      Add_Scope_Qualification(Insert.Qualification_Level, e);
    Add_Node_Name(e);
    Add_Class_Suffix();
    // If no name was written, the buffer still ends with the opening quote; dropping it avoids an
    // empty pair of quotes.
    if (Message_Ends_With_Char('"'))
      Drop_Trailing_Message_Char('"');
    else
      Add_Message_Quote();
  }
  // The place reported is that of the inserted type itself, even when unwinding chose another type
  // for the name. Types of Standard and of unknown sources get no place.
  Source_Ptr where = Atree::Sloc_Of(n);
  if (where < -1 || Source_Of(where) == Sinput::No_Source) return;
  if (Predefined_Unit_Name(where) == Types::No_Name) {
    Add_Message_Text(" defined");
    Add_Location_Insertion(where, flag);
  } else {
    // A place inside a predefined unit is of little use to the reader, so only the instantiation
    // is named, if there is one and instance locations are not suppressed.
    Source_Ptr site = Sinput::Instantiation_Site_Of_Location(where);
    if (site != Unknown_Location && !State.Suppress_Instance_Location) {
      Add_Message_Text(" from instance");
      Add_Location_Insertion(site, flag);
    }
  }
}

void Unit_Name_Insertion(bool suffix) {
  Name_Id u = Insert.Unit_1;
  if (u == Types::Error_Name) {
    Add_Message_Blank();
    Add_Message_Text("<error>");
  } else if (u != Types::No_Name) {
    Namet::Local_Name_Builder<4'096> b;
    Lib::Append_Unit_Display_Name(b, u, suffix);
    Add_Message_Blank();
    Add_Message_Quote();
    Add_Message_Text(b.Text());
    Add_Message_Quote();
  }
  // The second unit moves down even when the first wrote nothing, so "$" and a later "$" take
  // Unit_1 and Unit_2. Unit_2 keeps its value, and a third would repeat it.
  Insert.Unit_1 = Insert.Unit_2;
}
}  // namespace

namespace {
// The characters that expansion acts on; a text of other characters only
// (and with no two capitals in a row) is copied as it is.
struct Plain_Table {
  bool Special[256] = {};
  constexpr Plain_Table() {
    // This set must hold every character that the switch in Expand_Tree_Message or
    // Expand_Common_Insertion acts on. One that is missing here would be copied literally whenever
    // the rest of the text is plain.
    for (unsigned char c : std::string_view("%${}*&#\\@>^`!|?<'~[]")) Special[c] = true;
  }
};
constexpr Plain_Table Plain;

// The last texts found plain: posters post the same few texts over and over.
std::string* Known_Plain[2] = {nullptr, nullptr};
int Next_Known = 0;

bool Is_Plain_Text(std::string_view t);

// Only texts that passed the full check are remembered, and plainness depends on the text alone,
// so an equal text needs no second scan. The two slots are overwritten in turn.
bool Is_Plain(std::string_view t) {
  for (std::string* k : Known_Plain)
    if (k != nullptr && *k == t) return true;
  if (!Is_Plain_Text(t)) return false;
  std::string*& slot = Known_Plain[Next_Known];
  Next_Known = 1 - Next_Known;
  if (slot == nullptr) slot = new std::string();
  slot->assign(t);
  return true;
}

bool Is_Plain_Text(std::string_view t) {
  // Two adjacent capitals need the full expansion: "missing Body" is plain, "missing BODY" is not.
  bool capital = false;
  for (char ch : t) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (Plain.Special[c]) return false;
    bool is_capital = c >= 'A' && c <= 'Z';
    if (is_capital && capital) return false;
    capital = is_capital;
  }
  return true;
}
}  // namespace

bool Is_Plain_Message_Text(std::string_view text) { return Is_Plain_Text(text); }

void Expand_Tree_Message(std::string_view t, Source_Ptr flag) {
  Literal_Quotes_Mode = false;
  Message_Length = 0;
  Flag_Source_Index = Source_Of(flag);
  // The prefix "info: " is six characters long and is skipped only when some text follows it.
  size_t i = (t.size() > 6 && t.starts_with("info: ")) ? 6 : 0;
  // A continuation's leading backslash, then plain text: the usual case.
  size_t from = i;
  // A double backslash is left to the loop, which also asks for a new line. If the rest proves not
  // plain, the loop starts again at i and meets the single backslash a second time, which merely
  // sets the same flag. The flag is never cleared here.
  if (from < t.size() && t[from] == '\\' && (from + 1 >= t.size() || t[from + 1] != '\\')) {
    State.Continuation = true;
    ++from;
  }
  if (Is_Plain(t.substr(from))) {
    // A text longer than the message buffer is cut off at its end.
    size_t n = std::min(t.size() - from, static_cast<size_t>(Message_Buffer_Max));
    std::memcpy(Message_Buffer, t.data() + from, n);
    Message_Length = static_cast<int32_t>(n);
    return;
  }
  const bool layout_check = Options.Layout_Check_Active;
  while (i < t.size()) {
    char c = t[i];
    char next = i + 1 < t.size() ? t[i + 1] : '\0';
    switch (c) {
      case '$':
        if (next == '$') {
          Unit_Name_Insertion(false);
          ++i;
        } else {
          Unit_Name_Insertion(true);
        }
        break;
      case '}':
        Type_Insertion(flag);
        break;
      case '&':
        Node_Insertion();
        break;
      case '\\':
        State.Continuation = true;
        if (next == '\\') {
          State.Continuation_New_Line = true;
          ++i;
        }
        break;
      case '>':
        Add_System_Name_Suffix();
        break;
      case '[':
        if (next == ']') {
          Add_Message_Code();
          ++i;
        } else {
          // The switch to an error must come before the wording is chosen: such a warning then
          // reads "would have been raised" and not "will be raised".
          if (Kind_Warning && Opt::Warnings_Handling == Opt::Treat_Run_Time_Warnings_As_Errors) {
            Kind_Warning = false;
            Kind_Runtime_Raise = true;
          }
          Add_Message_Text(Kind_Warning ? "will be raised at run time"
                                        : "would have been raised at run time");
        }
        break;
      case ']':
        Add_Message_Text(Kind_Warning ? "may be raised at run time"
                                      : "might have been raised at run time");
        break;
      default:
        // The shared expansion returns the index of the next character to handle, so the increment
        // below the switch has to be skipped.
        i = Expand_Common_Insertion(t, i, flag, layout_check);
        continue;
    }
    ++i;
  }
}

void Replace_Message_Text(Message_Id id, std::string_view text) {
  // The new text is expanded against the location of the stored message and uses up the current
  // insertion values, which the caller sets beforehand.
  Expand_Tree_Message(text, Error[id].Sptr.Ptr);
  Set_Entry_Text(Error[id], Message_Buffer_Text());
  if (Debug::Plain_Flag('O')) {
    // The entry is cut off from its successors while it is written, so that it stands alone;
    // without the restoring step below, the rest of the chain would be lost.
    Message_Id saved = Error[id].Next;
    Error[id].Next = No_Message;
    const Message_Entry& e = Error[id];
    if (e.Sfile != Sinput::No_Source) Write_Source_Line_With_Flags(e.Line, e.Sfile, true);
    Write_Message_Flags(id);
    Error[id].Next = saved;
  }
}

// The result is left in the shared name buffer. The first source with the given file name decides
// the casing; without a match, or with a null file name that matches none, it is mixed case.
void Apply_Source_Identifier_Casing(const char* identifier, const char* file_name) {
  Letter_Case::Letter_Casing casing = Letter_Case::Mixed_Case;
  std::string_view file = file_name == nullptr ? std::string_view() : file_name;
  for (Source_Index s = 1; s <= Sinput::Source_Count(); ++s) {
    if (Namet::Name_View(Sinput::Full_Location_Name_Of(s)) == file) {
      uint8_t c = Sinput::Identifier_Case_Of(s);
      if (c <= Letter_Case::Unknown) casing = static_cast<Letter_Case::Letter_Casing>(c);
      break;
    }
  }
  Namet::Name_Builder& b = Namet::Shared_Name_Buffer;
  b.Current_Length = 0;
  // A null identifier leaves the buffer empty, and one that is too long is cut at the buffer's
  // capacity.
  if (identifier != nullptr)
    for (const char* p = identifier; *p != '\0' && b.Current_Length < b.Max_Length; ++p)
      b.Characters[b.Current_Length++] = *p;
  Letter_Case::Set_Buffer_Casing(b, casing);
}

}  // namespace Errout
