/*
 * Answers questions about entities and types by following links in the tree: scope chains,
 * declarations, views, entity lists and chains of representation items. Broken preconditions raise
 * Assert_Failure and searches that must succeed raise Program_Error, both naming the query, while
 * a question that simply has no answer gives Empty or false. By-reference passing and limitedness
 * are worked out by recursive helpers that carry a depth through component types; the public
 * functions start them at zero. Package and subprogram queries build on one another, climbing from
 * an entity to its specification and from there to the declaration or body. The queries on
 * representation items by name all rest on the chain walk in Rep_Item_Of.
 */
#include "tree/sem_aux.h"

#include <string>

#include "core/snames.h"
#include "source/uintp.h"
#include "tree/atree.h"
#include "tree/einfo_entities.h"
#include "tree/einfo_utils.h"
#include "tree/nlists.h"
#include "tree/sinfo_nodes.h"
#include "tree/sinfo_utils.h"
#include "tree/stand.h"

namespace Sem_Aux {

using namespace Einfo::Entities;
using namespace Einfo::Utils;
using namespace Sinfo::Nodes;
using Atree::Empty;
using Atree::Original_Of;

// constinit rules out run-time construction, so the table object exists before any dynamic
// initializer runs. Its lower bound is 0, so the last index of an empty table is -1.
constinit Tables::Table<Obsolescent_Warning_Record, 0, 50, 200> Obsolescent_Warnings{
    "Obsolescent_Warnings"};

void Initialize() { Obsolescent_Warnings.Reset_Table(); }
// Has the same effect as Initialize(): records added earlier are gone and the last index is -1
// again.
void Reset_Obsolescent_Warnings() { Obsolescent_Warnings.Reset_Table(); }

namespace {

// A failed precondition of a query, named by the query.
void Require(bool condition, const char* query) {
  // The message carries the query's name, as in "sem_aux: Called_Entity_Of", and the tests compare
  // this text exactly.
  if (!condition) Types::Raise(Types::Assert_Failure, std::string("sem_aux: ") + query);
}
[[noreturn]] void Raise_Program_Error(const char* query) {
  Types::Raise(Types::Program_Error, std::string("sem_aux: ") + query);
}

// Walks are bounded by the number of nodes, so a cyclic chain ends; the
// recursive questions on component types are bounded in depth as well.
Node_Id Walk_Limit() { return Atree::Highest_Node_Id() + 1; }
// Past this depth the component questions answer false instead of failing. Loops that step from an
// array to its component type spend the same allowance as recursive calls.
constexpr int32_t Depth_Limit = 10'000;

// The order of the tests matters: Node_Is_Entity is asked only about a value already known to be a
// node. Callers use this before reading type fields from what Etype or Component_Type returned.
bool Is_Entity_Value(Node_Id n) {
  return n != Empty && Atree::Is_Node_Value(n) && Node_Is_Entity(n);
}
Node_Id Parent_Or_Empty(Node_Id n) { return n == Empty ? Empty : Atree::Parent_Of(n); }
Node_Id Standard() { return Stand::Package_Standard_Entity(); }
Node_Id Entity_Of(Node_Id n) { return Entity_Or_Associated_Node(n); }

// The entity that a subtype indication names.
Node_Id Indication_Entity(Node_Id indication) {
  // An indication with a constraint, such as Integer range 1 .. 10, wraps the name in a node of
  // its own, so the name is taken from its subtype mark. A bare name is itself the node that holds
  // the entity.
  if (Nkind(indication) == N_SUBTYPE_INDICATION) return Entity_Of(Subtype_Mark(indication));
  return Entity_Of(indication);
}

// A private type counts when its full view is a dynamic scope, for instance a task type. Only this
// one step is taken, and callers go on using S itself, not the full view.
bool Is_Dynamic_Or_Dynamic_View(Node_Id s) {
  if (Scope_Is_Dynamic(s)) return true;
  if (!Entity_Is_Private_Type(s)) return false;
  Node_Id full = Full_View(s);
  return full != Empty && Scope_Is_Dynamic(full);
}

}  // namespace

// ---- Scopes ----

Node_Id Enclosing_Dynamic_Scope_Of(Node_Id e) {
  if (e == Standard()) return Standard();
  // The search starts one scope out, so a procedure passed as E is not its own answer.
  // Nearest_Dynamic_Scope_Of is the variant that accepts E itself.
  Node_Id s = Scope(e);
  for (Node_Id steps = 0; steps <= Walk_Limit(); ++steps) {
    // A chain that runs out before reaching Standard is treated as ending there, so callers always
    // get a scope and never have to test for Empty because of a detached entity.
    if (s == Empty) return Standard();
    if (s == Standard() || Is_Dynamic_Or_Dynamic_View(s)) return s;
    s = Scope(s);
  }
  return Standard();
}

Node_Id Nearest_Dynamic_Scope_Of(Node_Id e) {
  if (e == Standard() || Scope_Is_Dynamic(e)) return e;
  return Enclosing_Dynamic_Scope_Of(e);
}

bool Inside_Generic_Body(Node_Id e) {
  // The walk includes E itself, so a caller may pass the generic unit directly.
  Node_Id s = e;
  for (Node_Id steps = 0; steps <= Walk_Limit(); ++steps) {
    if (s == Empty || s == Standard()) return false;
    // A generic package counts only while its In_Package_Body flag is set; its specification does
    // not make the answer true, and the walk then goes on outward.
    if (Ekind(s) == E_GENERIC_PACKAGE && In_Package_Body(s)) return true;
    // A generic subprogram counts without any flag. Unit_Declaration_Node_Of raises Program_Error
    // when it finds no unit, so a subprogram on the scope chain must already hang under its
    // declaration.
    if (Entity_Is_Subprogram(s) &&
        Nkind(Unit_Declaration_Node_Of(s)) == N_GENERIC_SUBPROGRAM_DECLARATION)
      return true;
    s = Scope(s);
  }
  return false;
}

bool Entity_Is_Generic_Formal(Node_Id e) {
  if (e == Empty) return false;
  // Original_Of looks at the node as it stood before any rewriting, so a formal declaration that
  // was replaced in the tree is still recognized.
  Node_Kind_Type k = Nkind(Original_Of(Parent_Or_Empty(e)));
  if (k == N_FORMAL_OBJECT_DECLARATION || k == N_FORMAL_TYPE_DECLARATION) return true;
  if (Is_Formal_Subprogram(e)) return true;
  // A formal package has the same entity kind as an ordinary one, so only the kind of its original
  // unit declaration tells them apart.
  if (Ekind(e) == E_PACKAGE)
    return Nkind(Original_Of(Unit_Declaration_Node_Of(e))) == N_FORMAL_PACKAGE_DECLARATION;
  return false;
}

// ---- Subtypes, views and ancestors ----

Node_Id Ancestor_Subtype_Of(Node_Id t) {
  // A first subtype or a base type has no ancestor subtype, even when a subtype declaration could
  // name one. Nearest_Ancestor_Of does not stop here and may still give an answer.
  if (Is_First_Subtype(t) || Kind_Is_Base_Type(t)) return Empty;
  Node_Id d = Declaration_Node(t);
  if (Nkind(d) == N_SUBTYPE_DECLARATION) return Indication_Entity(Subtype_Indication(d));
  return Empty;
}

Node_Id Available_View_Of(Node_Id t) {
  // The non-limited view can itself be incomplete, so two steps may be needed: a type whose
  // non-limited view is incomplete and completed by record R yields R.
  if (Non_Limited_View_Present(t)) return Full_View_If_Incomplete(Non_Limited_View(t));
  return t;
}

Node_Id First_Subtype_Of(Node_Id t) {
  Node_Id b = Base_Type_Of(t);
  Node_Id f = Freeze_Node(b);
  // When the freeze node has been replaced by a null statement, the link to the first subtype is
  // still found on the original node.
  if (f != Empty && Nkind(f) == N_NULL_STATEMENT) f = Original_Of(f);
  if (f != Empty) {
    // A freeze node without a link means the base type is its own first subtype.
    Node_Id link = First_Subtype_Link(f);
    return link != Empty ? link : b;
  }
  // Reached only when the base has no freeze node. A predefined integer entity is the first
  // subtype of its base, so any subtype sharing the base of Standard.Integer answers Integer.
  // Entities not set up yet are skipped.
  for (Stand::Standard_Entity_Type code :
       {Stand::S_INTEGER, Stand::S_LONG_INTEGER, Stand::S_SHORT_SHORT_INTEGER,
        Stand::S_SHORT_INTEGER, Stand::S_LONG_LONG_INTEGER, Stand::S_LONG_LONG_LONG_INTEGER}) {
    Node_Id standard_type = Stand::Standard_Entity(code);
    if (standard_type != Empty && b == Base_Type_Of(standard_type)) return standard_type;
  }
  if (Is_Generic_Type(t)) {
    Node_Id p = Atree::Parent_Of(b);
    // An implicit type may have no parent in the tree; the node associated with it then leads to
    // the declaration that defines the formal.
    if (p == Empty) p = Associated_Node_For_Itype(b);
    return Defining_Identifier(p);
  }
  return b;
}

Node_Id Nearest_Ancestor_Of(Node_Id t) {
  for (Node_Id steps = 0; steps <= Walk_Limit(); ++steps) {
    // The original declaration is used because a rewritten one may no longer name the parent type.
    Node_Id d = Original_Of(Declaration_Node(t));
    Node_Kind_Type k = Nkind(d);
    if (k == N_SUBTYPE_DECLARATION) return Indication_Entity(Subtype_Indication(d));
    if (k == N_FULL_TYPE_DECLARATION) {
      Node_Id def = Type_Definition(d);
      if (Nkind(def) == N_DERIVED_TYPE_DEFINITION) {
        Node_Id indication = Subtype_Indication(def);
        // The indication is either a plain name or a name with a constraint; the second form keeps
        // the name in its subtype mark.
        return Node_Names_Entity(indication) ? Entity_Of(indication)
                                             : Entity_Of(Subtype_Mark(indication));
      }
      // A concurrent type, or the record that stands for one, has no derived definition. The first
      // interface in its list serves as the ancestor, and an empty list falls through to the tests
      // below.
      if (Entity_Is_Concurrent_Type(t) || Is_Concurrent_Record_Type(t)) {
        Types::List_Id interfaces = Interface_List(def);
        if (Nlists::List_Present(interfaces) && Nlists::List_Has_Members(interfaces))
          return Entity_Of(Nlists::First_Of_List(interfaces));
      }
    }
    // The declaration of a derived private type did not name the ancestor, so the walk starts
    // again from the full view, whose declaration may.
    if (Type_Is_Derived(t) && Entity_Is_Private_Type(t) && Full_View(t) != Empty) {
      t = Full_View(t);
      continue;
    }
    return Empty;
  }
  return Empty;
}

Node_Id Unsigned_Type_For(Node_Id t) {
  Require(Entity_Is_Signed_Integer_Type(t), "Unsigned_Type_For");
  // The size is read from the base type, so a subtype with no size of its own still gets an
  // answer.
  Types::Uint size = Esize(Base_Type_Of(t));
  struct Candidate {
    Node_Id Signed;
    Stand::Unsigned_Type_Code Unsigned;
  };
  // The first candidate of equal size wins, so where two integer types are equally wide the order
  // of this list decides. The third entry compares with the size of the unsigned type itself, so
  // the field Signed there holds an unsigned type.
  const Candidate candidates[] = {
      {Stand::Standard_Entity(Stand::S_SHORT_SHORT_INTEGER), Stand::U_SHORT_SHORT_UNSIGNED},
      {Stand::Standard_Entity(Stand::S_SHORT_INTEGER), Stand::U_SHORT_UNSIGNED},
      {Stand::Standard_Unsigned_Type(Stand::U_UNSIGNED), Stand::U_UNSIGNED},
      {Stand::Standard_Entity(Stand::S_LONG_INTEGER), Stand::U_LONG_UNSIGNED},
      {Stand::Standard_Entity(Stand::S_LONG_LONG_INTEGER), Stand::U_LONG_LONG_UNSIGNED},
      {Stand::Standard_Entity(Stand::S_LONG_LONG_LONG_INTEGER), Stand::U_LONG_LONG_LONG_UNSIGNED},
  };
  if (size != Types::No_Uint) {
    for (const Candidate& c : candidates) {
      if (c.Signed == Empty) continue;
      Types::Uint other = Esize(c.Signed);
      if (other != Types::No_Uint && Uintp::Uint_Equal(size, other))
        return Stand::Standard_Unsigned_Type(c.Unsigned);
    }
  }
  // No known candidate has this size. With only 8, 32 and 128 bit types set up, a 16 bit type ends
  // here.
  Raise_Program_Error("Unsigned_Type_For");
}

// ---- Discriminants and components ----

namespace {
Node_Id First_Entity_After_Tag(Node_Id t) {
  Node_Id e = First_Entity(t);
  // A tagged record may start its entity list with the tag, which precedes the discriminants. Only
  // a component with this name in first place is skipped.
  if (e != Empty && Chars(e) == Snames::Name_Internal_Tag) e = Next_Entity(e);
  return e;
}
bool Is_Discriminant(Node_Id e) { return Ekind(e) == E_DISCRIMINANT; }
}  // namespace

Node_Id First_Discriminant_Of(Node_Id t) {
  // Unknown discriminants satisfy the precondition without any discriminant entity being there, so
  // callers must be ready for Empty.
  Require(Has_Discriminants(t) || Has_Unknown_Discriminants(t), "First_Discriminant_Of");
  Node_Id e = First_Entity_After_Tag(t);
  for (Node_Id steps = 0; e != Empty && steps <= Walk_Limit(); ++steps) {
    // Completely hidden discriminants are passed over here; First_Stored_Discriminant_Of is the
    // query that prefers them.
    if (Is_Discriminant(e) && !Is_Completely_Hidden(e)) return e;
    e = Next_Entity(e);
  }
  return Empty;
}

Node_Id First_Stored_Discriminant_Of(Node_Id t) {
  Require(Has_Discriminants(t) || Has_Unknown_Discriminants(t), "First_Stored_Discriminant_Of");
  Node_Id start = First_Entity_After_Tag(t);
  // This is stricter than First_Discriminant_Of: the entity right after the tag must be a
  // discriminant, so a type with unknown discriminants and no entities raises.
  Require(Is_Entity_Value(start) && Is_Discriminant(start), "First_Stored_Discriminant_Of");
  bool has_hidden = false;
  Node_Id e = start;
  for (Node_Id steps = 0; e != Empty && steps <= Walk_Limit(); ++steps) {
    // This pass only decides whether a hidden discriminant exists, leaving implicit types out of
    // the test.
    if (!Is_Itype(e) && Is_Discriminant(e) && Is_Completely_Hidden(e)) {
      has_hidden = true;
      break;
    }
    e = Next_Entity(e);
  }
  Node_Id answer = start;
  // If there are hidden discriminants, the first of them is the stored one. For the list tag,
  // hidden, d1, d2 the answer is hidden, while First_Discriminant_Of gives d1. With none hidden,
  // the start of the list stands.
  if (has_hidden) {
    answer = Empty;
    e = start;
    for (Node_Id steps = 0; e != Empty && steps <= Walk_Limit(); ++steps) {
      if (Is_Discriminant(e) && Is_Completely_Hidden(e)) {
        answer = e;
        break;
      }
      e = Next_Entity(e);
    }
  }
  Require(Is_Entity_Value(answer) && Is_Discriminant(answer), "First_Stored_Discriminant_Of");
  return answer;
}

int32_t Discriminant_Count(Node_Id t) {
  int32_t count = 0;
  // The precondition comes from this call: a type with no discriminants at all raises rather than
  // counting 0, while one with only unknown discriminants counts 0.
  Node_Id d = First_Discriminant_Of(t);
  for (Node_Id steps = 0; d != Empty && steps <= Walk_Limit(); ++steps) {
    ++count;
    Advance_To_Next_Discriminant(d);
  }
  return count;
}

Node_Id First_Tag_Component_Of(Node_Id t) {
  Require(Is_Tagged_Type(t) || Is_Class_Wide_Equivalent_Type(t), "First_Tag_Component_Of");
  Node_Id typ = t;
  // The class-wide step comes before the private one because the root type may itself be private
  // and then needs its underlying type.
  if (Entity_Is_Class_Wide_Type(typ)) typ = Root_Type_Of(typ);
  if (Entity_Is_Private_Type(typ)) {
    typ = Underlying_Type_Of(typ);
    // Without a completion there is no entity list to search yet.
    if (typ == Empty) return Empty;
  }
  Node_Id c = First_Entity(typ);
  for (Node_Id steps = 0; c != Empty && steps <= Walk_Limit(); ++steps) {
    if (Is_Tag(c)) return c;
    c = Next_Entity(c);
  }
  return Empty;
}

Node_Id Next_Tag_Component_Of(Node_Id c) {
  Require(Is_Tag(c), "Next_Tag_Component_Of");
  Node_Id e = Next_Entity(c);
  for (Node_Id steps = 0; e != Empty && steps <= Walk_Limit(); ++steps) {
    if (Is_Tag(e)) {
      // The tag with the internal name must come first in the list, so meeting it after another
      // tag means the list is out of order.
      Require(Chars(e) != Snames::Name_Internal_Tag, "Next_Tag_Component_Of");
      return e;
    }
    e = Next_Entity(e);
  }
  return Empty;
}

bool Type_Has_Variant_Part(Node_Id t) {
  // A subtype's own declaration holds no record definition, so the question is put to the first
  // subtype.
  Node_Id f = First_Subtype_Of(t);
  if (!Has_Discriminants(f)) return false;
  Node_Id d = Declaration_Node(f);
  if (Nkind(d) != N_FULL_TYPE_DECLARATION) return false;
  Node_Id def = Type_Definition(d);
  if (Nkind(def) != N_RECORD_DEFINITION) return false;
  Node_Id components = Component_List(def);
  // The kind test also turns away a record definition with no component list before the variant
  // part is read.
  return Nkind(components) == N_COMPONENT_LIST && Variant_Part(components) != Empty;
}

bool Type_Has_Unconstrained_Elements(Node_Id t) {
  for (int32_t depth = 0; depth <= Depth_Limit; ++depth) {
    Node_Id u = Underlying_Type_Of(t);
    if (u == Empty) return false;
    // A record settles the question. For an array of arrays of a record with discriminants, two
    // turns of the loop reach the record, and the answer is true unless it is constrained.
    if (Entity_Is_Record_Type(u)) return Has_Discriminants(u) && !Is_Constrained(u);
    if (!Entity_Is_Array_Type(u)) return false;
    t = Component_Type(u);
    if (!Is_Entity_Value(t)) return false;
  }
  return false;
}

bool Subtype_Is_Definite(Node_Id t) {
  Require(Is_Entity_Value(t) && Entity_Is_Type(t), "Subtype_Is_Definite");
  if (Is_Constrained(t)) return true;
  Entity_Kind_Type k = Ekind(t);
  // This relies on the order of the entity kinds: whatever lies between these two is indefinite
  // when unconstrained. Adding or moving a kind within the enumeration changes the result.
  if (k >= E_ARRAY_TYPE && k <= E_CLASS_WIDE_SUBTYPE) return false;
  if (Has_Unknown_Discriminants(t)) return false;
  if (Has_Discriminants(t)) {
    // Looking at the first discriminant is enough, because Ada requires either all discriminants
    // of a type to have defaults or none.
    Node_Id d = First_Discriminant_Of(t);
    // Without a discriminant entity there is none that lacks a default.
    return d == Empty || Discriminant_Default_Value(d) != Empty;
  }
  return true;
}

bool Has_Constrained_Partial_View_In(Node_Id t, Node_Id s) {
  // The flag decides by itself, whatever the scope. What follows applies only to untagged generic
  // formal private or derived types with discriminants, seen from inside a generic body.
  if (Has_Constrained_Partial_View(t)) return true;
  Node_Id b = Base_Type_Of(t);
  if (!Inside_Generic_Body(s)) return false;
  if (!Is_Generic_Type(b)) return false;
  if (!Entity_Is_Private_Type(b) && !Type_Is_Derived(b)) return false;
  if (Is_Tagged_Type(t)) return false;
  if (Entity_Is_Array_Type(t) && !Is_Constrained(t)) return false;
  return Has_Discriminants(t);
}

// ---- Type properties ----

bool Initialization_Is_Suppressed(Node_Id t) {
  return Suppress_Initialization(t) || Suppress_Initialization(Base_Type_Of(t));
}

bool Type_Is_By_Copy(Node_Id t) {
  if (Entity_Is_Elementary_Type(t)) return true;
  if (!Entity_Is_Private_Type(t)) return false;
  // A private type is judged by what completes it, and one without a completion is not by copy.
  // Type_Is_By_Reference may be false for the same type, so the two are not opposites.
  Node_Id u = Underlying_Type_Of(t);
  return u != Empty && Entity_Is_Elementary_Type(u);
}

namespace {
bool By_Reference(Node_Id t, int32_t depth) {
  // Too great a depth counts as not by reference, which is how a record holding itself comes to an
  // end.
  if (depth > Depth_Limit || !Is_Entity_Value(t)) return false;
  Node_Id b = Base_Type_Of(t);
  // A private or incomplete view can lead to another such view, so the loop repeats until the base
  // is neither.
  for (Node_Id steps = 0; steps <= Walk_Limit(); ++steps) {
    if (Entity_Is_Private_Type(b)) {
      Node_Id u = Underlying_Type_Of(b);
      if (u == Empty) return false;
      b = Base_Type_Of(u);
    } else if (Entity_Is_Incomplete_Type(b)) {
      Node_Id full = Full_View(b);
      // With no full view yet, being tagged is the one thing known that forces passing by
      // reference.
      if (full == Empty) return Is_Tagged_Type(b);
      b = Base_Type_Of(full);
    } else {
      break;
    }
  }
  if (Entity_Is_Concurrent_Type(b)) return true;
  if (Entity_Is_Record_Type(b)) {
    if (Is_Limited_Record(b) || Is_Tagged_Type(b) || Entity_Is_Volatile(b)) return true;
    Node_Id c = First_Component_Of_Type(b);
    for (Node_Id steps = 0; c != Empty && steps <= Walk_Limit(); ++steps) {
      Node_Id ct = Etype(c);
      // One component is enough, whether its type is by reference or volatile or the component
      // itself is marked volatile.
      if (By_Reference(ct, depth + 1) || (Is_Entity_Value(ct) && Entity_Is_Volatile(ct)) ||
          Entity_Is_Volatile(c))
        return true;
      Advance_To_Next_Component(c);
    }
    return false;
  }
  if (Entity_Is_Array_Type(b)) {
    if (Entity_Is_Volatile(b)) return true;
    Node_Id ct = Component_Type(b);
    if (By_Reference(ct, depth + 1) || (Is_Entity_Value(ct) && Entity_Is_Volatile(ct))) return true;
    return Has_Volatile_Components(b);
  }
  return false;
}

bool Limited(Node_Id t, int32_t depth) {
  for (; depth <= Depth_Limit; ++depth) {
    if (!Is_Entity_Value(t) || !Entity_Is_Type(t)) return false;
    Node_Id b = Base_Type_Of(t);
    Node_Id r = Root_Type_Of(b);
    // The base type is examined here, except that the limited record flag is read from T itself
    // and ignored for interfaces, which are decided further down.
    if (Ekind(b) == E_LIMITED_PRIVATE_TYPE || Is_Limited_Composite(b) ||
        Entity_Is_Concurrent_Type(b) || (Is_Limited_Record(t) && !Is_Interface(t)))
      return true;
    // Placed after the plain signs of limitedness and before the components: a type with a posted
    // error that is limited only through a component answers false.
    if (Error_Posted(t)) return false;
    if (Entity_Is_Record_Type(b)) {
      if (Is_Limited_Interface(t)) return true;
      if (Is_Limited_Record(r)) {
        // Deriving from a limited record makes a type limited, but deriving from an interface that
        // is merely limited does not. The interface must also be protected, synchronized or task.
        return !(Is_Interface(r) && !Interface_Is_Protected(r) && !Interface_Is_Synchronized(r) &&
                 !Interface_Is_Task(r));
      }
      if (Entity_Is_Class_Wide_Type(b)) {
        // The root type takes the place of the class-wide type, and its components are examined on
        // the next turn.
        t = r;
        continue;
      }
      Node_Id c = First_Component_Of_Type(b);
      for (Node_Id steps = 0; c != Empty && steps <= Walk_Limit(); ++steps) {
        if (Limited(Etype(c), depth + 1)) return true;
        Advance_To_Next_Component(c);
      }
      return false;
    }
    if (Entity_Is_Array_Type(b)) {
      t = Component_Type(b);
      continue;
    }
    return false;
  }
  return false;
}

Node_Id Declared_View(Node_Id t) {
  Node_Id b = Base_Type_Of(t);
  // A view that came in as limited is replaced by the real type where that is available, so the
  // tests that follow see its actual kind and flags.
  if (Non_Limited_View_Present(b)) b = Available_View_Of(b);
  return b;
}

bool Formal_Limited_Private(Node_Id b) {
  return Ekind(b) == E_LIMITED_PRIVATE_TYPE &&
         Nkind(Atree::Parent_Of(b)) == N_FORMAL_TYPE_DECLARATION;
}

bool Limited_Throughout(Node_Id t, int32_t depth) {
  for (; depth <= Depth_Limit; ++depth) {
    if (!Is_Entity_Value(t)) return false;
    Node_Id b = Declared_View(t);
    if (Is_Limited_Record(b)) return true;
    // Inside the body of its generic, a formal limited private type is no longer taken to be
    // limited.
    if (Formal_Limited_Private(b)) return !In_Package_Body(Scope(b));
    if (Entity_Is_Private_Type(b)) {
      Node_Id parent = Etype(b);
      // A private type derived from a generic formal follows the rule for formals: the parent must
      // be limited and belong to a generic package, and the body is again excluded.
      if (Type_Is_Derived(b) && Is_Entity_Value(parent) && Is_Generic_Type(parent)) {
        if (Type_Is_Limited(parent) && Is_Entity_Value(Scope(parent)) &&
            Ekind(Scope(parent)) == E_GENERIC_PACKAGE)
          return !In_Package_Body(Scope(b));
        return false;
      }
      // Unlike Type_Is_Limited_By_Declaration, this looks behind a private type at its completion;
      // without one the answer is false.
      t = Underlying_Type_Of(b);
      if (t == Empty) return false;
      continue;
    }
    if (Entity_Is_Concurrent_Type(b)) return true;
    if (Entity_Is_Record_Type(b)) {
      if (Entity_Is_Class_Wide_Type(b)) {
        t = Root_Type_Of(b);
        continue;
      }
      Node_Id c = First_Component_Of_Type(b);
      for (Node_Id steps = 0; c != Empty && steps <= Walk_Limit(); ++steps) {
        Node_Id ct = Etype(c);
        // Components whose type is an interface are left out and cannot make the record limited.
        if (Is_Entity_Value(ct) && !Is_Interface(ct) && Limited_Throughout(ct, depth + 1))
          return true;
        Advance_To_Next_Component(c);
      }
      return false;
    }
    if (Entity_Is_Array_Type(b)) {
      t = Component_Type(b);
      continue;
    }
    return false;
  }
  return false;
}
}  // namespace

bool Type_Is_By_Reference(Node_Id t) { return By_Reference(t, 0); }

bool Type_Is_Derived(Node_Id t) {
  if (!Is_Entity_Value(t) || !Entity_Is_Type(t)) return false;
  Node_Id b = Base_Type_Of(t);
  Node_Id r = Root_Type_Of(t);
  if (b == r || Entity_Is_Class_Wide_Type(t) || Ekind(t) == E_SUBPROGRAM_TYPE) return false;
  // Numeric types need more proof: type T is range 1 .. 10 has a root other than itself without
  // being written as derived. Its declaration must therefore contain a derived type definition.
  if (!Entity_Is_Numeric_Type(r)) return true;
  Node_Id p = Parent_Or_Empty(First_Subtype_Of(t));
  return Nkind(p) == N_FULL_TYPE_DECLARATION &&
         Nkind(Type_Definition(p)) == N_DERIVED_TYPE_DEFINITION;
}

bool Type_Is_Limited(Node_Id t) { return Limited(t, 0); }

bool Type_Is_Limited_By_Declaration(Node_Id t) {
  Node_Id b = Declared_View(t);
  if (Is_Limited_Record(b)) return true;
  if (Formal_Limited_Private(b)) return !In_Package_Body(Scope(b));
  // Judges by the declaration alone: neither the components of a record nor the completion of a
  // private type is examined.
  if (!Entity_Is_Private_Type(b)) return Entity_Is_Concurrent_Type(b);
  Node_Id parent = Etype(b);
  if (Type_Is_Derived(b) && Is_Entity_Value(parent) && Is_Generic_Type(parent) &&
      Type_Is_Limited(parent) && Is_Entity_Value(Scope(parent)) &&
      Ekind(Scope(parent)) == E_GENERIC_PACKAGE)
    return !In_Package_Body(Scope(b));
  return false;
}

bool Type_Is_Limited_Throughout(Node_Id t) { return Limited_Throughout(t, 0); }

// ---- Declarations, bodies and aliases ----

Node_Id Constant_Value_Of(Node_Id e) {
  Node_Id d = Declaration_Node(e);
  if (d == Empty) return Empty;
  Node_Kind_Type k = Nkind(d);
  if (k == N_OBJECT_RENAMING_DECLARATION) return Renamed_Object_Expression(e);
  if (k == N_COMPONENT_DECLARATION) return Empty;
  // Some declaration kinds have no Expression field, so its presence is checked before it is read.
  if (Atree::Kind_Has_Field(d, Atree::F_Expression) && Expression(d) != Empty) return Expression(d);
  // A deferred constant has no expression of its own; the value is in the declaration of its full
  // view, which may in turn be a renaming.
  if (Ekind(e) == E_CONSTANT && Full_View(e) != Empty) {
    Node_Id p = Atree::Parent_Of(Full_View(e));
    if (Nkind(p) == N_OBJECT_RENAMING_DECLARATION) return Name(p);
    return Expression(p);
  }
  return Empty;
}

Node_Id Called_Entity_Of(Node_Id call) {
  Node_Id m = Name(call);
  switch (Nkind(m)) {
    case N_SELECTED_COMPONENT:
      return Entity_Or_Associated_Node(Selector_Name(m));
    case N_INDEXED_COMPONENT:
      // In an indexed name, as in a call T.E (I) to an entry family member, the prefix is the
      // selected component that holds the entry's name.
      return Entity_Of(Selector_Name(Prefix(m)));
    // A call through an access value has no known subprogram, so the subprogram type is returned.
    // Callers must expect a type entity here.
    case N_EXPLICIT_DEREFERENCE: {
      Node_Id t = Etype(m);
      Require(Is_Entity_Value(t) && Ekind(t) == E_SUBPROGRAM_TYPE, "Called_Entity_Of");
      return t;
    }
    default:
      return Entity_Of(m);
  }
}

Node_Id Unit_Declaration_Node_Of(Node_Id e) {
  // An operator entity takes its direct parent, without the search by node kind.
  if (Ekind(e) == E_OPERATOR) return Atree::Parent_Of(e);
  Node_Id n = Atree::Parent_Of(e);
  for (Node_Id steps = 0; n != Empty && steps <= Walk_Limit(); ++steps) {
    switch (Nkind(n)) {
      case N_ABSTRACT_SUBPROGRAM_DECLARATION:
      case N_ENTRY_BODY:
      case N_ENTRY_DECLARATION:
      case N_FORMAL_PACKAGE_DECLARATION:
      case N_FUNCTION_INSTANTIATION:
      case N_GENERIC_PACKAGE_DECLARATION:
      case N_GENERIC_SUBPROGRAM_DECLARATION:
      case N_PACKAGE_DECLARATION:
      case N_PACKAGE_BODY:
      case N_PACKAGE_INSTANTIATION:
      case N_PACKAGE_RENAMING_DECLARATION:
      case N_PROCEDURE_INSTANTIATION:
      case N_PROTECTED_BODY:
      case N_PROTECTED_TYPE_DECLARATION:
      case N_SUBPROGRAM_DECLARATION:
      case N_SUBPROGRAM_BODY:
      case N_SUBPROGRAM_BODY_STUB:
      case N_SUBPROGRAM_RENAMING_DECLARATION:
      case N_TASK_BODY:
      case N_TASK_TYPE_DECLARATION:
      case N_FORMAL_ABSTRACT_SUBPROGRAM_DECLARATION:
      case N_FORMAL_CONCRETE_SUBPROGRAM_DECLARATION:
      case N_GENERIC_FUNCTION_RENAMING_DECLARATION:
      case N_GENERIC_PACKAGE_RENAMING_DECLARATION:
      case N_GENERIC_PROCEDURE_RENAMING_DECLARATION:
        return n;
      default:
        n = Atree::Parent_Of(n);
    }
  }
  // Raised when the climb runs off the top of the tree, for example for an entity attached to
  // nothing.
  Raise_Program_Error("Unit_Declaration_Node_Of");
}

namespace {
// The parent of E, past one defining program unit name.
Node_Id Parent_Past_Unit_Name(Node_Id e) {
  Node_Id p = Atree::Parent_Of(e);
  // The name of a child unit such as P.Q is wrapped in an extra node that lies between the entity
  // and its specification.
  if (p != Empty && Nkind(p) == N_DEFINING_PROGRAM_UNIT_NAME) p = Atree::Parent_Of(p);
  return p;
}
}  // namespace

Node_Id Package_Specification_Of(Node_Id p) {
  Require(Is_Entity_Value(p) && (Ekind(p) == E_PACKAGE || Ekind(p) == E_GENERIC_PACKAGE),
          "Package_Specification_Of");
  Node_Id spec = Parent_Past_Unit_Name(p);
  Require(Nkind(spec) == N_PACKAGE_SPECIFICATION && spec != Empty, "Package_Specification_Of");
  return spec;
}

Node_Id Package_Declaration_Of(Node_Id p) { return Atree::Parent_Of(Package_Specification_Of(p)); }

Node_Id Package_Body_Of(Node_Id p) {
  // Corresponding_Body gives the entity of the body, not the body node, so a climb from that
  // entity follows.
  Node_Id b = Corresponding_Body(Package_Declaration_Of(p));
  if (b == Empty) return Empty;
  Node_Id body = Parent_Past_Unit_Name(b);
  Require(body != Empty && Nkind(body) == N_PACKAGE_BODY, "Package_Body_Of");
  return body;
}

Node_Id Subprogram_Specification_Of(Node_Id s) {
  for (Node_Id steps = 0; steps <= Walk_Limit(); ++steps) {
    Node_Id p = Parent_Past_Unit_Name(s);
    Node_Kind_Type k = Nkind(p);
    if (p != Empty && (k == N_FUNCTION_SPECIFICATION || k == N_PROCEDURE_SPECIFICATION)) return p;
    // An entity with no specification of its own borrows that of its alias. A missing alias or one
    // that is the entity itself raises Assert_Failure; a longer cycle ends in Program_Error.
    Node_Id alias = Overloadable_Alias(s);
    Require(alias != Empty && alias != s, "Subprogram_Specification_Of");
    s = alias;
  }
  Raise_Program_Error("Subprogram_Specification_Of");
}

Node_Id Subprogram_Body_Entity_Of(Node_Id s) {
  Node_Id d = Atree::Parent_Of(Subprogram_Specification_Of(s));
  switch (Nkind(d)) {
    case N_SUBPROGRAM_BODY_STUB:
    case N_SUBPROGRAM_DECLARATION:
      return Corresponding_Body(d);
    case N_SUBPROGRAM_BODY:
      // S is already the entity of the body.
      return s;
    default:
      return Empty;
  }
}

Node_Id Subprogram_Body_Of(Node_Id s) {
  Node_Id b = Subprogram_Body_Entity_Of(s);
  if (b == Empty) return Empty;
  return Atree::Parent_Of(Subprogram_Specification_Of(b));
}

Node_Id Subprogram_Declaration_Of(Node_Id s) {
  Node_Id d = Atree::Parent_Of(Subprogram_Specification_Of(s));
  // A subprogram body answers Empty, since the parent of its specification is the body.
  return Nkind(d) == N_SUBPROGRAM_DECLARATION ? d : Empty;
}

Node_Id Ultimate_Alias_Of(Node_Id s) {
  for (Node_Id steps = 0; steps <= Walk_Limit(); ++steps) {
    Node_Id alias = Overloadable_Alias(s);
    if (alias == Empty) return s;
    Require(alias != s, "Ultimate_Alias_Of");
    s = alias;
  }
  // Reached only when aliases form a cycle of two or more entities. The call raises, so the return
  // after it merely completes the function.
  Require(false, "Ultimate_Alias_Of");
  return s;
}

bool Node_Is_Body(Node_Id n) {
  switch (Nkind(n)) {
    case N_PACKAGE_BODY_STUB:
    case N_PROTECTED_BODY_STUB:
    case N_SUBPROGRAM_BODY_STUB:
    case N_TASK_BODY_STUB:
    case N_PACKAGE_BODY:
    case N_SUBPROGRAM_BODY:
    case N_PROTECTED_BODY:
    case N_TASK_BODY:
    case N_ENTRY_BODY:
      return true;
    default:
      return false;
  }
}

// ---- Representation items ----

namespace {
// Whether NAME, asked for, is matched by ITEM_NAME: equal, or the priority
// asked for and the interrupt priority found.
bool Names_Match(Name_Id name, Name_Id item_name) {
  return item_name == name ||
         (name == Snames::Name_Priority && item_name == Snames::Name_Interrupt_Priority);
}
}  // namespace

Node_Id Rep_Item_Of(Node_Id e, Name_Id name, bool check_parents) {
  Node_Id n = First_Rep_Item(e);
  for (Node_Id steps = 0; n != Empty && steps <= Walk_Limit(); ++steps) {
    switch (Nkind(n)) {
      case N_PRAGMA: {
        Name_Id effective = Sinfo::Utils::Effective_Pragma_Name(n);
        if (Sinfo::Utils::Pragma_Identifier_Name(n) == name ||
            (name == Snames::Name_Priority && effective == Snames::Name_Interrupt_Priority) ||
            (name == Snames::Name_Interrupt_Priority && effective == Snames::Name_Priority)) {
          if (check_parents) return n;
          Node_Id ancestor = Nearest_Ancestor_Of(e);
          // A derived type's chain can run on into that of its ancestor. An item also found in the
          // ancestor's chain is inherited and does not count when parents are excluded.
          if (ancestor == Empty || !In_Rep_Item_Chain(ancestor, n)) return n;
        }
        break;
      }
      case N_ATTRIBUTE_DEFINITION_CLAUSE:
        if (Names_Match(name, Chars(n)) && (check_parents || Entity_Or_Associated_Node(n) == e))
          return n;
        break;
      case N_ASPECT_SPECIFICATION:
        if (Names_Match(name, Chars(Identifier(n))) &&
            (check_parents || Entity_Or_Associated_Node(n) == e))
          return n;
        break;
      case N_NULL_STATEMENT:
        // A rewritten item: go on from the one it replaced.
        n = Original_Of(n);
        break;
      default:
        break;
    }
    if (n == Empty) break;
    Sinfo::Utils::Advance_To_Next_Rep_Item(n);
  }
  return Empty;
}

namespace {
Node_Id Earlier_Of(Node_Id e, Node_Id r1, Node_Id r2) {
  if (r1 == Empty) return r2;
  if (r2 == Empty) return r1;
  Node_Id n = First_Rep_Item(e);
  for (Node_Id steps = 0; n != Empty && steps <= Walk_Limit(); ++steps) {
    // Earlier means nearer the head of the chain. Both items come from this chain, so the first
    // one met decides.
    if (n == r1) return r1;
    if (n == r2) return r2;
    Sinfo::Utils::Advance_To_Next_Rep_Item(n);
  }
  return r1;
}
}  // namespace

Node_Id Earlier_Rep_Item_Of(Node_Id e, Name_Id name1, Name_Id name2, bool check_parents) {
  return Earlier_Of(e, Rep_Item_Of(e, name1, check_parents), Rep_Item_Of(e, name2, check_parents));
}

Node_Id Rep_Pragma_Of(Node_Id e, Name_Id name, bool check_parents) {
  // Only the first item with a matching name is judged: if it is a clause or an aspect the answer
  // is Empty, and the chain is not searched further.
  Node_Id n = Rep_Item_Of(e, name, check_parents);
  return n != Empty && Nkind(n) == N_PRAGMA ? n : Empty;
}

Node_Id Earlier_Rep_Pragma_Of(Node_Id e, Name_Id name1, Name_Id name2, bool check_parents) {
  return Earlier_Of(e, Rep_Pragma_Of(e, name1, check_parents),
                    Rep_Pragma_Of(e, name2, check_parents));
}

bool Has_Rep_Item_Named(Node_Id e, Name_Id name, bool check_parents) {
  return Rep_Item_Of(e, name, check_parents) != Empty;
}
bool Has_Either_Rep_Item(Node_Id e, Name_Id name1, Name_Id name2, bool check_parents) {
  return Earlier_Rep_Item_Of(e, name1, name2, check_parents) != Empty;
}
bool Has_Rep_Pragma_Named(Node_Id e, Name_Id name, bool check_parents) {
  return Rep_Pragma_Of(e, name, check_parents) != Empty;
}
bool Has_Either_Rep_Pragma(Node_Id e, Name_Id name1, Name_Id name2, bool check_parents) {
  return Earlier_Rep_Pragma_Of(e, name1, name2, check_parents) != Empty;
}

bool Has_External_Tag_Item(Node_Id t) {
  Require(Is_Tagged_Type(t), "Has_External_Tag_Item");
  // Parents are excluded, so an external tag inherited from an ancestor does not count.
  return Rep_Item_Of(t, Snames::Name_External_Tag, false) != Empty;
}

}  // namespace Sem_Aux
