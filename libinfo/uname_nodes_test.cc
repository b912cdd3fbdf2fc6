// The unit names of tree nodes, over trees made in the test.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/namet.h"
#include "libinfo/uname.h"
#include "tree/atree.h"
#include "tree/einfo_entities.h"
#include "tree/nlists.h"
#include "tree/sinfo_nodes.h"
#include "tree/tree_test_support.h"

namespace {

using namespace Sinfo::Nodes;
using Atree::Create_Entity;
using Atree::Create_Node;
using Tree_Testing::Failure_Of;
using Types::Node_Id;

// Trees are built bottom up by the helpers below, and a helper sets only the fields that the walk
// to a unit name reads, so no parser is needed. What a case hands to the walk may be the top of
// its tree or a node inside it.
class UnameNodesTest : public Tree_Testing::Tree_Test {
 protected:
  // The base fixture is set up first, then the tree store, then the node lists. A test makes nodes
  // only after all three steps have run.
  void SetUp() override {
    Tree_Test::SetUp();
    Atree::Atree_Initialize();
    Nlists::Nlists_Initialize();
  }

  // The text is entered as written, so the cases give their names in lower case, the form a unit
  // name has.
  static Types::Name_Id Id(const char* text) { return Namet::Find_Name_For_Text(text); }
  static Node_Id Identifier(const char* text) {
    Node_Id n = Create_Node(N_IDENTIFIER, 0);
    Set_Chars(n, Id(text));
    return n;
  }
  static Node_Id Defining(const char* text) {
    Node_Id n = Create_Entity(N_DEFINING_IDENTIFIER, 0);
    Set_Chars(n, Id(text));
    return n;
  }
  // KIND is a parameter because a selected component and an expanded name have the same two
  // fields, and the walk treats them differently once an entity is set.
  static Node_Id Selected(Node_Kind_Type kind, Node_Id prefix, Node_Id selector) {
    Node_Id n = Create_Node(kind, 0);
    Set_Prefix(n, prefix);
    Set_Selector_Name(n, selector);
    return n;
  }
  // A node of KIND whose field, stored by SET, holds CHILD.
  static Node_Id Holding(Node_Kind_Type kind, void (*set)(Node_Id, Node_Id), Node_Id child) {
    // The setter must also make N the parent of CHILD: several cases drop the outer node and
    // return the inner one, and the walk then has to climb back up to the node made here.
    Node_Id n = Create_Node(kind, 0);
    set(n, child);
    return n;
  }
  static Node_Id Named(Node_Kind_Type kind, Node_Id name) {
    return Holding(kind, Set_Defining_Unit_Name, name);
  }
  static Node_Id With_Specification(Node_Kind_Type kind, Node_Id specification) {
    return Holding(kind, Set_Specification, specification);
  }
  static Node_Id With_Identifier(Node_Kind_Type kind, Node_Id identifier) {
    return Holding(kind, Set_Defining_Identifier, identifier);
  }
  // The top of a tree. The stub cases need it so that the climb from a stub ends at a library
  // unit.
  static Node_Id Compilation_Unit(Node_Id unit) {
    return Holding(N_COMPILATION_UNIT, Set_Unit, unit);
  }
  // The child unit name P.Q of a declaration.
  static Node_Id Child_Name(const char* parent, Node_Id child) {
    // The parent part is a plain identifier, while the child part stays a defining identifier.
    Node_Id n = Create_Node(N_DEFINING_PROGRAM_UNIT_NAME, 0);
    Set_Name(n, Identifier(parent));
    Set_Defining_Identifier(n, child);
    return n;
  }

  // Goes through the name table and back, so that a failed case shows the text and not a name id.
  static std::string Unit_Name(Node_Id n) { return Namet::Name_Text(Uname::Unit_Name_Of_Node(n)); }
};

// A case pairs a tree with the full text expected for it, the suffix included. The trees are made
// by functions, so that one is built just before it is walked.
TEST_F(UnameNodesTest, UnitNamesByKind) {
  struct Case {
    const char* Name;
    std::function<Node_Id()> Make;
    const char* Expected;
  };
  const Case cases[] = {
      {"package spec of a child unit",
       [] {
         // The name sits two levels down: declaration, specification, then the child name, which
         // gives "p.q". The declaration at the top decides the 's'.
         return With_Specification(N_PACKAGE_DECLARATION,
                                   Named(N_PACKAGE_SPECIFICATION, Child_Name("p", Defining("q"))));
       },
       "p.q%s"},
      {"the specification stands for its declaration",
       [] {
         // Only the specification is returned. The 'b' can come only from its parent, the
         // subprogram body made on the next line.
         Node_Id spec = Named(N_PROCEDURE_SPECIFICATION, Defining("run"));
         With_Specification(N_SUBPROGRAM_BODY, spec);
         return spec;
       },
       "run%b"},
      {"a defining identifier by its declaration",
       [] {
         // Two steps up from the identifier: the function specification, then the subprogram
         // declaration, which gives both the name "f" and the 's'.
         Node_Id id = Defining("f");
         With_Specification(N_SUBPROGRAM_DECLARATION, Named(N_FUNCTION_SPECIFICATION, id));
         return id;
       },
       "f%s"},
      {"an expanded name by the declaration of its entity",
       [] {
         // The entity decides, not the written prefix: R is declared under its simple name, so the
         // result is "r%s" although the node reads P.R.
         Node_Id id = Defining("r");
         With_Identifier(N_PROTECTED_TYPE_DECLARATION, id);
         Node_Id name = Selected(N_EXPANDED_NAME, Identifier("p"), Identifier("r"));
         Set_Entity_Or_Associated_Node(name, id);
         return name;
       },
       "r%s"},
      {"package body", [] { return Named(N_PACKAGE_BODY, Defining("p")); }, "p%b"},
      {"instantiation", [] { return Named(N_PACKAGE_INSTANTIATION, Defining("i")); }, "i%s"},
      {"generic renaming",
       [] { return Named(N_GENERIC_FUNCTION_RENAMING_DECLARATION, Defining("g")); }, "g%s"},
      {"subprogram renaming",
       [] {
         // A subprogram renaming keeps its name in a specification, whereas the generic renaming
         // above holds it directly.
         return With_Specification(N_SUBPROGRAM_RENAMING_DECLARATION,
                                   Named(N_PROCEDURE_SPECIFICATION, Defining("s")));
       },
       "s%s"},
      {"generic package",
       [] {
         return With_Specification(N_GENERIC_PACKAGE_DECLARATION,
                                   Named(N_PACKAGE_SPECIFICATION, Defining("gp")));
       },
       "gp%s"},
      {"task body", [] { return With_Identifier(N_TASK_BODY, Defining("t")); }, "t%b"},
      {"single protected object",
       [] { return With_Identifier(N_SINGLE_PROTECTED_DECLARATION, Defining("po")); }, "po%s"},
      {"subunit of a child unit",
       [] {
         // Two sources are joined: the Name field gives the parent "p.q" and the proper body gives
         // "r", hence "p.q.r" with the 'b' of a subunit.
         Node_Id sub = Create_Node(N_SUBUNIT, 0);
         Set_Name(sub, Selected(N_SELECTED_COMPONENT, Identifier("p"), Identifier("q")));
         Set_Proper_Body(sub, Named(N_PACKAGE_BODY, Defining("r")));
         return sub;
       },
       "p.q.r%b"},
      {"package body stub: the enclosing unit's name first",
       [] {
         // The stub's own name is only "s". It has to stand in the declarations of a body that is
         // itself the unit of a compilation unit, because the prefix "a.b" is found by climbing
         // from the stub.
         Node_Id stub = With_Identifier(N_PACKAGE_BODY_STUB, Defining("s"));
         Node_Id body = Named(N_PACKAGE_BODY, Child_Name("a", Defining("b")));
         Set_Declarations(body, Nlists::New_List_From(stub));
         Compilation_Unit(body);
         return stub;
       },
       "a.b.s%b"},
      {"subprogram body stub",
       [] {
         // The same climb as for the package stub, but the stub's own name is read through its
         // specification.
         Node_Id stub = With_Specification(N_SUBPROGRAM_BODY_STUB,
                                           Named(N_PROCEDURE_SPECIFICATION, Defining("s")));
         Node_Id body = Named(N_PACKAGE_BODY, Defining("p"));
         Set_Declarations(body, Nlists::New_List_From(stub));
         Compilation_Unit(body);
         return stub;
       },
       "p.s%b"},
      {"with clause",
       [] {
         // A with clause names a declaration, so the same kind of selected component that would
         // end in "%b" by itself ends in "%s" here.
         Node_Id with = Create_Node(N_WITH_CLAUSE, 0);
         Set_Name(with, Selected(N_SELECTED_COMPONENT, Identifier("ada"), Identifier("text_io")));
         return with;
       },
       "ada.text_io%s"},
      {"pragma: its first argument",
       [] {
         // Two arguments are given so that the case fails if the walk takes another than the
         // first: "y%s" would be wrong.
         Node_Id first = Create_Node(N_PRAGMA_ARGUMENT_ASSOCIATION, 0);
         Set_Expression(first, Identifier("x"));
         Node_Id second = Create_Node(N_PRAGMA_ARGUMENT_ASSOCIATION, 0);
         Set_Expression(second, Identifier("y"));
         Node_Id pragma = Create_Node(N_PRAGMA, 0);
         Set_Pragma_Argument_Associations(pragma, Nlists::New_List_Of(first, second));
         return pragma;
       },
       "x%s"},
      {"identifier", [] { return Identifier("u"); }, "u%b"},
      {"the error node ends a walk",
       [] { return Selected(N_SELECTED_COMPONENT, Atree::Error_Node, Identifier("q")); }, ".q%b"},
  };
  // The label of the case is printed on failure, since all cases share this one check.
  for (const Case& c : cases) EXPECT_EQ(Unit_Name(c.Make()), c.Expected) << c.Name;
}

// Appending writes the expanded name without a suffix and keeps what the buffer already holds.
TEST_F(UnameNodesTest, AppendingAddsToTheBuffer) {
  Namet::Local_Name_Builder<64> b;
  Namet::Append_Text_To(b, "with ");
  // No entity is set on this expanded name: the append walks its prefix and its selector, and does
  // not ask for a declaration.
  Uname::Append_Node_Unit_Name(b, Selected(N_EXPANDED_NAME, Identifier("a"), Identifier("b")));
  EXPECT_EQ(b.Text(), "with a.b");
  // The text stays the same, not even a '.' is added. This is why the walk over the error prefix
  // in the table above gives ".q".
  Uname::Append_Node_Unit_Name(b, Atree::Error_Node);
  EXPECT_EQ(b.Text(), "with a.b");
}

TEST_F(UnameNodesTest, KindsWithoutAUnitName) {
  // A kind the walk does not know, and a compilation unit, whose name can be
  // walked but which has no kind letter of its own.
  Node_Id null = Create_Node(N_NULL_STATEMENT, 0);
  // The walk itself fails here, before a suffix is chosen, so the message names the appending
  // routine.
  EXPECT_EQ(Failure_Of([&] { Uname::Unit_Name_Of_Node(null); }),
            "PROGRAM_ERROR: uname.cc: Append_Node_Unit_Name");
  Node_Id cu = Compilation_Unit(Named(N_PACKAGE_BODY, Defining("p")));
  // Here the walk succeeds with "p" and the choice of the suffix fails, so the message names the
  // outer routine. The two texts tell the two failures apart.
  EXPECT_EQ(Failure_Of([&] { Uname::Unit_Name_Of_Node(cu); }),
            "PROGRAM_ERROR: uname.cc: Unit_Name_Of_Node");
}

}  // namespace
