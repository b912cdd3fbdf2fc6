// The library and invocation graphs as their builders leave them, their
// components and cycles, and the validators.
#include "bind/order/bindo_graphs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>

#include "bind/order/bindo_builders.h"
#include "bind/order/bindo_test_support.h"
#include "bind/order/bindo_units.h"
#include "bind/order/bindo_validators.h"
#include "bind/order/bindo_writers.h"

namespace {

using namespace Bindo;
using Bindo_Test::Out;

// Fixture for the graph tests. A test first gives the ALI text to Read, then calls Build, and
// finds vertices by unit name through Vertex. The dump and elaboration-trace tests go through Bind
// instead, and Pair_Set and Id_Lists have tests of their own that need no fixture.
class Graphs : public Bindo_Test::Order_Test {
 protected:
  // Releases the unit sets before the base fixture takes down its own state. It runs after tests
  // that have already released them in their last round as well, so Release_Unit_Sets must bear
  // being called again.
  void TearDown() override {
    Release_Unit_Sets();
    Order_Test::TearDown();
  }
  // Needs every Read to have been done, since the units are collected here and the graph is made
  // from them. A test that builds twice must call Release_Unit_Sets in between, because
  // Prepare_Unit_Sets runs again on the same ALI data.
  std::unique_ptr<Library_Graph> Build() {
    Prepare_Unit_Sets();
    Collect_Units();
    return Construct_Library_Graph();
  }
  // Goes from text to name, from name to unit and from unit to vertex. The name must carry its
  // suffix, since "p%s" and "p%b" are different units with a vertex each.
  LGV_Id Vertex(const Library_Graph& g, const std::string& name) {
    return g.Vertex_Of_Unit(Unit_Of_Name(Namet::Find_Name_For_Text(name)));
  }
};

// The body of p withs its own spec as well as q's. The with on p%s asks for the same pair as the
// spec-before-body edge, so only one edge may come of the two.
TEST_F(Graphs, SecondConstraintOnAPairIsAbsorbed) {
  Read("p.ali",
       {{"p%b", "p.adb", "", {"p%s p.ads p.ali", "q%s q.ads q.ali"}}, {"p%s", "p.ads", "", {}}});
  Read("q.ali", {{"q%s", "q.ads", "", {}}});
  auto g = Build();
  LGV_Id ps = Vertex(*g, "p%s"), pb = Vertex(*g, "p%b"), q = Vertex(*g, "q%s");
  // Three constraints are asked for and two edges remain: p%s to p%b as Spec_Before_Body, and q%s
  // to p%b as With. Both enter p%b, so it waits for two strong predecessors, not three.
  EXPECT_EQ(g->Edge_Count(), 2);
  EXPECT_EQ(g->Edge_Count_Of_Kind(Spec_Before_Body_Edge), 1);
  EXPECT_EQ(g->Edge_Count_Of_Kind(With_Edge), 1);
  EXPECT_EQ(g->Pending_Strong_Predecessors(pb), 2);
  EXPECT_EQ(g->Corresponding_Item(ps), pb);
  EXPECT_EQ(g->Corresponding_Item(pb), ps);
  // q has a spec only, and 0 is the answer for a vertex without a counterpart.
  EXPECT_EQ(g->Corresponding_Item(q), 0);

  // An invocation asked for with the task-activation mark on the with pair.
  EXPECT_EQ(g->Add_Library_Edge(q, pb, Invocation_Edge, true), 0);
  // The refused edge still leaves its mark: the With edge keeps its kind but now passes task
  // activation. The weak count stays 0, as no Invocation edge was made.
  LGE_Id with = g->Find_Library_Edge(q, pb);
  ASSERT_NE(with, 0);
  EXPECT_EQ(g->Kind(with), With_Edge);
  EXPECT_TRUE(g->Passes_Task_Activation(with));
  EXPECT_EQ(g->Pending_Weak_Predecessors(pb), 0);
}

// Whether a pair is joined is told by a look through the predecessor's
// edges while it has few, by the pair set once it has more: through
// additions, repeated pairs and removals on both sides of that change, the
// graph agrees with a set of pairs, and each edge's successor word with
// its record.
TEST_F(Graphs, RepeatedPairsAreAbsorbedHoweverManyEdgesLeaveTheVertex) {
  constexpr int Count = 40;
  for (int k = 0; k < Count; ++k) {
    const std::string name = "u" + std::to_string(k);
    // The units are lone specs without withs, so the graph starts with no edges, and its counts at
    // the end come from the random steps alone.
    Read(name + ".ali", {{name + "%s", name + ".ads", "", {}}});
  }
  auto g = Build();
  ASSERT_EQ(g->Vertex_Count(), Count);
  // Holds the pairs that should be joined at each moment. The kind of an edge is left out, because
  // a pair is joined or not whatever its kind.
  std::set<std::pair<LGV_Id, LGV_Id>> model;
  // A fixed seed makes a failure repeatable, and the step number printed by the assertions tells
  // where it arose.
  std::mt19937 random(5);
  for (int step = 0; step < 6000; ++step) {
    // Vertex 1 takes most edges, so that it passes the limit early.
    LGV_Id p = random() % 3 == 0 ? 1 : static_cast<LGV_Id>(random() % Count + 1);
    LGV_Id s = static_cast<LGV_Id>(random() % Count + 1);
    LGE_Id found = g->Find_Library_Edge(p, s);
    ASSERT_EQ(found != 0, model.count({p, s}) != 0) << step;
    // About a third of the joined pairs met are removed. The others fall through to the addition
    // below as repeats, which must return 0 just as model.insert reports that nothing was
    // inserted.
    if (found != 0 && random() % 3 == 0) {
      g->Remove_Library_Edge(found);
      model.erase({p, s});
      continue;
    }
    Library_Edge_Kind kind = random() % 2 ? With_Edge : Invocation_Edge;
    LGE_Id added = g->Add_Library_Edge(p, s, kind, false);
    ASSERT_EQ(added != 0, model.insert({p, s}).second) << step;
  }
  ASSERT_EQ(g->Edge_Count(), static_cast<int32_t>(model.size()));
  // The With edges are the strong ones here and the Invocation edges the weak ones, as no other
  // kind is added. Summed over the vertices, the pending counts must therefore equal the counts by
  // kind, which also shows that removals took their share back.
  int32_t strong = 0, weak = 0;
  for (LGV_Id v = 1; v <= Count; ++v) {
    // The two spans run in parallel: the word at i packs the successor and the invocation mark of
    // the edge at i. An erasure that moved one list but not the other would show up in this loop.
    std::span<const LGE_Id> edges = g->Edges_Of(v);
    std::span<const uint32_t> words = g->Successor_Words_Of(v);
    ASSERT_EQ(edges.size(), words.size());
    for (size_t i = 0; i < edges.size(); ++i) {
      EXPECT_EQ(g->Predecessor(edges[i]), v);
      EXPECT_EQ(Library_Graph::Word_Successor(words[i]), g->Successor(edges[i]));
      EXPECT_EQ(Library_Graph::Word_Is_Invocation(words[i]), g->Kind(edges[i]) == Invocation_Edge);
      EXPECT_EQ(model.count({v, g->Successor(edges[i])}), 1u);
    }
    strong += g->Pending_Strong_Predecessors(v);
    weak += g->Pending_Weak_Predecessors(v);
  }
  EXPECT_EQ(strong, g->Edge_Count_Of_Kind(With_Edge));
  EXPECT_EQ(weak, g->Edge_Count_Of_Kind(Invocation_Edge));
}

// The edges of withs are added as pairs known not to be joined; a vertex
// that takes many of them has its pairs hashed when a later edge may
// repeat one (on the plain path as soon as it has many).  On both paths a
// later edge on a pair already joined is absorbed, with the task-activation
// mark, and a removed pair may be joined again.
TEST_F(Graphs, LaterEdgesKnowThePairsOfManyUnjoinedEdges) {
  constexpr int Count = 40;
  for (int k = 0; k < Count; ++k) {
    const std::string name = "u" + std::to_string(k);
    Read(name + ".ali", {{name + "%s", name + ".ads", "", {}}});
  }
  for (bool plain : {false, true}) {
    SCOPED_TRACE(plain ? "plain path" : "shortcut");
    // Set only around Build, and put back before any assertion can leave the test. The graph must
    // therefore settle on its path while it is built, since the additions below run with the flag
    // off.
    Debug::Plain_Path_From_Environment = plain;
    auto g = Build();
    Debug::Plain_Path_From_Environment = false;
    // The caller vouches that the pair is not yet joined. That holds here because the graph has no
    // edges at the start and each successor from 2 to 40 comes once, which makes 39 edges.
    for (LGV_Id s = 2; s <= Count; ++s) ASSERT_NE(g->Add_Unjoined_Library_Edge(1, s, With_Edge), 0);
    for (LGV_Id s = 2; s <= Count; ++s) {
      // Each repeat is refused with 0, but for an even successor it sets the task-activation mark
      // on the With edge already there. Odd ones ask without the mark and must leave it unset.
      EXPECT_EQ(g->Add_Library_Edge(1, s, Invocation_Edge, s % 2 == 0), 0) << s;
      EXPECT_EQ(g->Passes_Task_Activation(g->Find_Library_Edge(1, s)), s % 2 == 0) << s;
    }
    EXPECT_EQ(g->Edge_Count(), Count - 1);
    g->Remove_Library_Edge(g->Find_Library_Edge(1, 7));
    EXPECT_EQ(g->Find_Library_Edge(1, 7), 0);
    // With the pair gone from the set, the same two vertices can be joined by another kind. The
    // new edge is an Invocation edge and takes nothing from the With edge it follows.
    LGE_Id again = g->Add_Library_Edge(1, 7, Invocation_Edge, false);
    ASSERT_NE(again, 0);
    EXPECT_EQ(g->Kind(again), Invocation_Edge);
    EXPECT_EQ(g->Add_Library_Edge(1, 7, With_Edge, false), 0);
    // Unjoined edges added after the pairs were hashed are known too.
    for (LGV_Id s = 20; s <= Count; ++s) g->Remove_Library_Edge(g->Find_Library_Edge(1, s));
    // The 21 edges to vertices 20 to 40 have just been removed, so the pairs are free again and
    // the precondition of the unjoined addition holds.
    for (LGV_Id s = 20; s <= Count; ++s)
      ASSERT_NE(g->Add_Unjoined_Library_Edge(1, s, With_Edge), 0);
    // The pairs 2 to 19 date from before the removals, with 7 joined afresh, and 20 to 40 from
    // after them. A repeat on any of them must be refused, and the count stays at 39.
    for (LGV_Id s = 2; s <= Count; ++s) EXPECT_EQ(g->Add_Library_Edge(1, s, With_Edge, false), 0);
    EXPECT_EQ(g->Edge_Count(), Count - 1);
    // Vertex 30 lost one With edge and got another, so one strong predecessor remains; a removal
    // that forgot the count would leave 2. Vertex 7 now waits on its Invocation edge, which is
    // weak.
    EXPECT_EQ(g->Pending_Strong_Predecessors(30), 1);
    EXPECT_EQ(g->Pending_Weak_Predecessors(7), 1);
    // The next round collects the units again from the ALI data read once above.
    Release_Unit_Sets();
  }
}

// The edges of pairs and withs, which the builder adds before it lays
// out the lists of the edges leaving each vertex, give the graph of the
// plain path, which adds each edge to its list at once: the same edges,
// the same lists in the same order, the same counts; and so do the edges
// added to both afterwards, repeated pairs among them.
TEST_F(Graphs, DeferredListsGiveTheGraphOfThePlainPath) {
  constexpr int Count = 60;
  std::mt19937 random(11);
  for (int k = 0; k < Count; ++k) {
    const std::string name = "u" + std::to_string(k);
    std::vector<std::string> withs;
    // Unit 0 is withed by most, so that its list grows long; some withs
    // repeat, some name the unit's own spec, some ask for Elaborate or
    // Elaborate_All.
    if (k > 0) withs.push_back("u0%s u0.ads u0.ali");
    for (int i = 0, n = k == 0 ? 0 : static_cast<int>(random() % 6); i < n; ++i) {
      // The number is taken from 0 to k, so a unit withs only units numbered no higher than
      // itself, and k itself gives a with of its own spec.
      const std::string w = "u" + std::to_string(random() % static_cast<unsigned>(k + 1));
      std::string line = w + "%s " + w + ".ads " + w + ".ali";
      // Of the six values, 0 adds E and 1 adds EA, and the other four leave a plain with. A line
      // that is repeated keeps its suffix.
      const unsigned pragma = random() % 6;
      if (pragma == 0) line += " E";
      if (pragma == 1) line += " EA";
      withs.push_back(line);
      if (random() % 4 == 0) withs.push_back(line);
    }
    std::vector<Bindo_Test::Unit_Line> units;
    // Two units in three have a body, which then carries the withs while the spec has none. When k
    // is a multiple of 3 there is only a spec, and it carries them. That gives 40 bodies and 60
    // specs.
    if (k % 3 != 0) units.push_back({name + "%b", name + ".adb", "", withs});
    units.push_back({name + "%s", name + ".ads", k % 5 == 0 ? "EB" : "",
                     k % 3 == 0 ? withs : std::vector<std::string>{}});
    Read(name + ".ali", units);
  }
  // Writes the graph as text: the present edges with their ids, ends, kinds and marks, then the
  // pending counts and the edge list of each vertex in list order, then the totals. Two graphs
  // compare equal only if ids and list order agree too, not just the set of edges.
  auto image = [](const Library_Graph& g) {
    std::string text;
    for (LGE_Id e = 1; e <= g.Last_Edge_Id(); ++e) {
      // Ids run up to Last_Edge_Id, but a number in that range need not stand for an edge that is
      // still there.
      if (!g.Present_Edge(e)) continue;
      text += std::to_string(e) + ":" + std::to_string(g.Predecessor(e)) + ">" +
              std::to_string(g.Successor(e)) + "," + std::string(Image(g.Kind(e))) +
              (g.Passes_Task_Activation(e) ? ",T " : " ");
    }
    for (LGV_Id v = 1; v <= g.Vertex_Count(); ++v) {
      text += "\n" + std::to_string(v) + " " + std::to_string(g.Pending_Strong_Predecessors(v)) +
              "/" + std::to_string(g.Pending_Weak_Predecessors(v)) + ":";
      std::span<const LGE_Id> edges = g.Edges_Of(v);
      std::span<const uint32_t> words = g.Successor_Words_Of(v);
      for (size_t i = 0; i < edges.size(); ++i)
        text += " " + std::to_string(edges[i]) + "=" + std::to_string(words[i]);
    }
    for (int kind = 0; kind < Library_Edge_Kind_Count; ++kind)
      text += " " + std::to_string(g.Edge_Count_Of_Kind(static_cast<Library_Edge_Kind>(kind)));
    return text + " " + std::to_string(g.Edge_Count());
  };
  std::string images[2];
  for (bool plain : {false, true}) {
    Debug::Plain_Path_From_Environment = plain;
    auto g = Build();
    Debug::Plain_Path_From_Environment = false;
    // Guards the setup: each of the other 59 units withs u0 and each pair gives one edge, so the
    // list is long. With a short list the comparison would say little.
    ASSERT_GT(g->Edges_Of(Vertex(*g, "u0%s")).size(), 40u);
    // Seeded afresh in each round, so that both graphs are asked for the same 400 edges in the
    // same order.
    std::mt19937 more(3);
    for (int step = 0; step < 400; ++step) {
      const LGV_Id p =
          more() % 2 ? Vertex(*g, "u0%s") : static_cast<LGV_Id>(more() % g->Vertex_Count() + 1);
      const LGV_Id s = static_cast<LGV_Id>(more() % g->Vertex_Count() + 1);
      // The result is not looked at, since repeated pairs are expected here. Whether both paths
      // refuse the same ones shows in the ids and marks of the image.
      g->Add_Library_Edge(p, s, more() % 2 ? Invocation_Edge : Forced_Edge, more() % 3 == 0);
    }
    // The flag serves as the index: false is 0, the shortcut, and true is 1, the plain path.
    images[plain] = image(*g);
    Release_Unit_Sets();
  }
  EXPECT_EQ(images[0], images[1]);
}

// A root that calls many constructs, each twice, on both sides of the
// number of edges past which a source's pairs are hashed: one edge for
// each, in the order of the first calls, each word giving its target.
TEST_F(Graphs, InvocationEdgesOfOneSourceArePairedOnceHoweverMany) {
  std::string lines = "G c b s b [p__elab_body p 1 1 none]\n";
  constexpr int Count = 40;
  for (int k = 0; k < Count; ++k)
    lines += "G c Z s b [f" + std::to_string(k) + " p " + std::to_string(k + 2) + " 4 none]\n";
  // The second round repeats every call of the first. As 7 and 40 have no common factor, k * 7 %
  // 40 takes each number once, in the order 0, 7, 14, 21, 28, 35, 2 and so on, so the order of the
  // calls differs from that of the constructs.
  for (int round = 0; round < 2; ++round)
    for (int k = 0; k < Count; ++k)
      lines += "G r c none [p__elab_body p 1 1 none] [f" + std::to_string((k * 7) % Count) + " p " +
               std::to_string((k * 7) % Count + 2) + " 4 none]\n";
  Read("p.ali", {{"p%b", "p.adb", "", {}}, {"p%s", "p.ads", "", {}}}, lines);
  auto g = Build();
  auto ig = Construct_Invocation_Graph(*g);
  // The 40 constructs and the root that calls them. The 80 relations come down to 40 edges.
  ASSERT_EQ(ig->Vertex_Count(), Count + 1);
  ASSERT_EQ(ig->Edge_Count(), Count);
  // The root is vertex 1 because its construct comes first in the ALI lines, and every edge leaves
  // it.
  std::span<const IGE_Id> edges = ig->Edges_Of(1);
  std::span<const uint32_t> words = ig->Target_Words_Of(1);
  ASSERT_EQ(edges.size(), static_cast<size_t>(Count));
  ASSERT_EQ(words.size(), edges.size());
  for (size_t i = 0; i < edges.size(); ++i) {
    EXPECT_EQ(Invocation_Graph::Word_Target(words[i]), ig->Target(edges[i]));
    EXPECT_EQ(Invocation_Graph::Word_Kind(words[i]), ALI::Call);
    // The order of the first calls must be kept: edge 6, counted from 0, leads to f2, since 42 %
    // 40 is 2. Edges in the order of the constructs would give f6 there.
    EXPECT_EQ(Namet::Name_Text(ig->Construct_Name(ig->Target(edges[i]))),
              "f" + std::to_string((i * 7) % Count));
  }
}

// Two edges are built, both leaving p%s: one to its body and one to q%s, which withs it.
TEST_F(Graphs, ComponentsJoinSpecAndBodyAndLeaveTheCountsAsTheyWere) {
  Read("p.ali", {{"p%b", "p.adb", "", {}}, {"p%s", "p.ads", "", {}}});
  Read("q.ali", {{"q%s", "q.ads", "", {"p%s p.ads p.ali"}}});
  auto g = Build();
  LGV_Id ps = Vertex(*g, "p%s"), pb = Vertex(*g, "p%b"), q = Vertex(*g, "q%s");
  g->Discover_Components();
  // Spec and body must end in one component although the only edge between them runs from spec to
  // body. No Body_Before_Spec edge may be left behind, and p%s must not be left waiting for its
  // body, or the order could not start.
  EXPECT_EQ(g->Edge_Count_Of_Kind(Body_Before_Spec_Edge), 0);
  EXPECT_EQ(g->Edge_Count(), 2);
  EXPECT_EQ(g->Pending_Strong_Predecessors(ps), 0);
  EXPECT_TRUE(g->Same_Component(ps, pb));
  EXPECT_FALSE(g->Same_Component(ps, q));
  EXPECT_EQ(g->Component_Count(), 2);
  // Only edges between components count here. The edge from p%s to q%s gives q's component one
  // strong predecessor, while the edge from p%s to p%b lies inside p's component and leaves that
  // component free.
  EXPECT_EQ(g->Component_Of(g->Component(q)).Pending_Strong_Predecessors, 1);
  EXPECT_TRUE(g->Is_Free_Component(g->Component(ps)));
  // Being inside one component does not make the spec-before-body edge a cycle edge, so no present
  // edge may be one.
  for (LGE_Id e = 1; e <= g->Last_Edge_Id(); ++e) {
    if (g->Present_Edge(e)) {
      EXPECT_FALSE(g->Is_Cycle_Edge(e));
    }
  }
  g->Discover_Cycles();
  EXPECT_EQ(g->Cycle_Count(), 0);
  // A vertex compared with itself still gets Lower_Precedence as the answer.
  EXPECT_EQ(g->Compare_Vertex_Names(ps, ps), Lower_Precedence);
}

TEST_F(Graphs, SelfEdgeIsACycleOfOneEdge) {
  Read("p.ali", {{"p%s", "p.ads", "", {}}});
  auto g = Build();
  LGV_Id p = Vertex(*g, "p%s");
  // An edge from a vertex to itself is accepted like any other, and the vertex then waits on
  // itself with one weak predecessor.
  LGE_Id self = g->Add_Library_Edge(p, p, Invocation_Edge, false);
  ASSERT_NE(self, 0);
  EXPECT_EQ(g->Pending_Weak_Predecessors(p), 1);
  // The components come first, since whether an edge is a cycle edge is asked right after them,
  // before the search for cycles has run.
  g->Discover_Components();
  EXPECT_TRUE(g->Is_Cycle_Edge(self));
  EXPECT_EQ(g->Edge_Cycle_Kind(self), Invocation_Cycle);
  g->Discover_Cycles();
  ASSERT_EQ(g->Cycle_Count(), 1);
  EXPECT_EQ(g->Length(g->Top_Cycle()), 1);
  EXPECT_EQ(g->Cycle(g->Top_Cycle()).Invocation_Edge_Count, 1);
}

TEST_F(Graphs, InvocationGraphSharesSignaturesAndPairs) {
  Read("p.ali", {{"p%b", "p.adb", "", {}}, {"p%s", "p.ads", "", {}}},
       "G c b s b [p__elab_body p 1 1 none]\n"
       "G c Z s b [f p 2 4 none]\n"
       "G c Z s b [f p 2 4 none]\n"
       "G r c none [p__elab_body p 1 1 none] [f p 2 4 none]\n"
       "G r i none [p__elab_body p 1 1 none] [f p 2 4 none]\n");
  Read("q.ali", {{"q%s", "q.ads", "", {}}}, "G c Z s s [f p 2 4 none]\n");
  auto g = Build();
  auto ig = Construct_Invocation_Graph(*g);
  // The vertices are p__elab_body and one f for all three declarations. The two relations share a
  // pair, so the first one makes the edge, which stays a Call, and the Instantiation adds nothing
  // to its count.
  EXPECT_EQ(ig->Vertex_Count(), 2);
  EXPECT_EQ(ig->Edge_Count(), 1);
  EXPECT_EQ(ig->Root_Count(), 1);
  EXPECT_EQ(ig->Relation_Kind_Of(1), ALI::Call);
  EXPECT_EQ(ig->Edge_Count_Of_Relation_Kind(ALI::Call), 1);
  EXPECT_EQ(ig->Edge_Count_Of_Relation_Kind(ALI::Instantiation), 0);
  // The construct of p met first: its body in p's body.
  IGV_Id f = ig->Target(1);
  // Had q's declaration won, both vertices would be q%s. The first one puts the spec of f in p%s
  // and its body in p%b.
  EXPECT_EQ(ig->Body_Vertex(f), Vertex(*g, "p%b"));
  EXPECT_EQ(ig->Spec_Vertex(f), Vertex(*g, "p%s"));
  // The root belongs to the unit whose elaboration procedure it is, here p's body. q%s has no such
  // construct and gets 0.
  EXPECT_EQ(ig->Root_Of_Library_Vertex(Vertex(*g, "p%b")), 1);
  EXPECT_EQ(ig->Root_Of_Library_Vertex(Vertex(*g, "q%s")), 0);
}

TEST_F(Graphs, LibraryGraphValidatorReportsAndRaises) {
  Read("p.ali", {{"p%b", "p.adb", "", {}}, {"p%s", "p.ads", "", {}}});
  auto g = Build();
  // The validators look at the graph only with this flag on. The sound graph is checked first, so
  // that the text compared below comes from the added edge alone.
  Debug::Store_Underscore_Debug_Flag('V', true);
  Check_Library_Graph(*g);
  EXPECT_EQ(Out(), "");
  // Puts in an edge of a kind the validator reports. It gets id 2, as the spec-before-body edge of
  // p has id 1, and the expected text names that id.
  g->Add_Library_Edge(Vertex(*g, "p%b"), Vertex(*g, "p%s"), Body_Before_Spec_Edge, false);
  try {
    Check_Library_Graph(*g);
    ADD_FAILURE() << "no condition raised";
  } catch (const Types::Ada_Exception& e) {
    EXPECT_STREQ(e.Name, Invalid_Library_Graph);
  }
  EXPECT_EQ(Out(),
            "ERROR: Validate_Library_Graph_Edge\n"
            "  library graph edge (LGE_Id_2) is a Body_Before_Spec edge\n"
            "\n");
}

TEST_F(Graphs, OrderValidatorReportsSpuriousThenMissingUnits) {
  Read("a.ali", {{"a%s", "a.ads", "", {}}});
  Read("b.ali", {{"b%s", "b.ads", "", {}}});
  Read("c.ali", {{"c%s", "c.ads", "", {}}});
  Prepare_Unit_Sets();
  Collect_Units();
  Check_Elaboration_Order({1, 1, 2});  // without -d_V nothing is looked at
  EXPECT_EQ(Out(), "");
  Debug::Store_Underscore_Debug_Flag('V', true);
  // Unit 1 stands twice and unit 3 is missing, yet the list has as many entries as there are
  // units, so its length alone would not tell. Both reports come out before the exception, the
  // spurious unit first.
  EXPECT_THROW(Check_Elaboration_Order({1, 1, 2}), Types::Ada_Exception);
  EXPECT_EQ(Out(),
            "ERROR: Report_Spurious_Elaboration\n"
            "unit (U_Id_1) name = a%s must not be elaborated\n"
            "ERROR: Report_Missing_Elaboration\n"
            "unit (U_Id_3) name = c%s must be elaborated\n");
}

TEST_F(Graphs, LibraryGraphDump) {
  Read("main.ali", {{"main%b", "main.adb", "", {"p%s p.ads p.ali"}}});
  Read("p.ali", {{"p%b", "p.adb", "", {}}, {"p%s", "p.ads", "", {}}});
  // Turns on the dump of the library graph, which Bind then writes on its way to the order.
  Debug::Store_Underscore_Debug_Flag('L', true);
  Bindo::Elaboration_Order order;
  ASSERT_TRUE(Bind(order));
  // Vertices are numbered as their units were read, so main%b is 1, p%b is 2 and p%s is 3. The
  // spec-before-body edge has id 1 although the with of main was read first. The graph is shown
  // with its components found but before elaboration, so no vertex is in the order yet and the
  // counts are still whole.
  EXPECT_EQ(Out(),
            "Library Graph Augmentation\n\n"
            "Vertices visited   :      0\n"
            "Longest path length:      0\n\n"
            "Library Graph Augmentation end\n\n"
            "Library Graph\n\n"
            "Components:      2\n"
            "Edges     :      2\n"
            "Vertices  :      3\n\n"
            "       1 - SPEC_BEFORE_BODY_EDGE\n"
            "       0 - ELABORATE_EDGE\n"
            "       0 - ELABORATE_ALL_EDGE\n"
            "       1 - WITH_EDGE\n"
            "       0 - FORCED_EDGE\n"
            "       0 - INVOCATION_EDGE\n"
            "       0 - BODY_BEFORE_SPEC_EDGE\n"
            "       0 - NO_EDGE\n\n"
            "library graph vertex (LGV_Id_1) name = main%b\n"
            "  Corresponding_Item = none\n"
            "  In_Elaboration_Order = False\n"
            "  Pending_Strong_Predecessors = 1\n"
            "  Pending_Weak_Predecessors   = 0\n"
            "  Component (Comp_Id_1)\n"
            "  Unit (U_Id_1) name = main%b\n"
            "  Edges to successors: 0\n\n"
            "library graph vertex (LGV_Id_2) name = p%b\n"
            "  Corresponding_Item (LGV_Id_3) name = p%s\n"
            "  In_Elaboration_Order = False\n"
            "  Pending_Strong_Predecessors = 1\n"
            "  Pending_Weak_Predecessors   = 0\n"
            "  Component (Comp_Id_2)\n"
            "  Unit (U_Id_2) name = p%b\n"
            "  Edges to successors: 0\n\n"
            "library graph vertex (LGV_Id_3) name = p%s\n"
            "  Corresponding_Item (LGV_Id_2) name = p%b\n"
            "  In_Elaboration_Order = False\n"
            "  Pending_Strong_Predecessors = 0\n"
            "  Pending_Weak_Predecessors   = 0\n"
            "  Component (Comp_Id_2)\n"
            "  Unit (U_Id_3) name = p%s\n"
            "  Edges to successors: 2\n"
            "    library graph edge (LGE_Id_1)\n"
            "      Kind = SPEC_BEFORE_BODY_EDGE\n"
            "      Predecessor (LGV_Id_3) name = p%s\n"
            "      Successor   (LGV_Id_2) name = p%b\n\n"
            "    library graph edge (LGE_Id_2)\n"
            "      Kind = WITH_EDGE\n"
            "      Predecessor (LGV_Id_3) name = p%s\n"
            "      Successor   (LGV_Id_1) name = main%b\n\n"
            "Library Graph components\n\n"
            "Components:      2\n"
            "component (Comp_1)\n"
            "  Pending_Strong_Predecessors = 1\n"
            "  Pending_Weak_Predecessors   = 0\n"
            "  Vertices: 1\n"
            "    library graph vertex (LGV_Id_1) name = main%b\n\n"
            "component (Comp_2)\n"
            "  Pending_Strong_Predecessors = 0\n"
            "  Pending_Weak_Predecessors   = 0\n"
            "  Vertices: 2\n"
            "    library graph vertex (LGV_Id_2) name = p%b\n"
            "    library graph vertex (LGV_Id_3) name = p%s\n\n"
            "Library Graph components end\n\n"
            "Library Graph end\n\n");
}

TEST_F(Graphs, InvocationGraphAndTablesDumps) {
  Read("p.ali", {{"p%s", "p.ads", "", {}}},
       "G c s s s [p__elab_spec p 1 1 none]\n"
       "G c Z s s [f p 2 4 loc]\n"
       "G r c none [p__elab_spec p 1 1 none] [f p 2 4 loc]\n");
  // With both flags on, the ALI tables are written before the invocation graph, and the expected
  // text below holds the two in that order.
  Debug::Store_Underscore_Debug_Flag('I', true);
  Debug::Store_Underscore_Debug_Flag('A', true);
  Bindo::Elaboration_Order order;
  ASSERT_TRUE(Bind(order));
  std::string kinds;
  // Builds the lines of counts from the enumeration itself, in its order and with its images. The
  // single relation is a call, so only that line has a 1.
  for (int k = 0; k < Relation_Kind_Count; ++k) {
    kinds += std::string("  ") + (k == ALI::Call ? "     1" : "     0") + " - " +
             std::string(Image(static_cast<ALI::Relation_Kind>(k))) + "\n";
  }
  // Each signature is printed twice in the tables, under its construct and again in the relation,
  // so its text is kept once here. The ALI text gives the line before the column, 2 and then 4,
  // while the dump shows the column first.
  const std::string signature_f =
      "    Signature (IS_Id_2)\n"
      "      Column = 4\n"
      "      Line = 2\n"
      "      Locations = loc\n"
      "      Name = f\n"
      "      Scope = p\n";
  const std::string signature_root =
      "    Signature (IS_Id_1)\n"
      "      Column = 1\n"
      "      Line = 1\n"
      "      Locations = none\n"
      "      Name = p__elab_spec\n"
      "      Scope = p\n";
  // The root's construct is read first, which gives it signature 1, construct 1 and vertex 1; f
  // gets 2 in each. Both are placed in the spec, so Body_Vertex and Spec_Vertex name the same
  // library vertex, p%s.
  EXPECT_EQ(Out(),
            "ALI Tables\n\n"
            "Units             :      1\n"
            "Units to elaborate:      1\n\n"
            "unit (U_Id_1) name = p%s\n"
            "  First_Invocation_Construct (IC_Id_1)\n"
            "  Last_Invocation_Construct  (IC_Id_2)\n"
            "  First_Invocation_Relation  (IR_Id_1)\n"
            "  Last_Invocation_Relation   (IR_Id_1)\n"
            "  Invocation_Graph_Encoding = NO_ENCODING\n\n"
            "  invocation construct (IC_Id_1)\n"
            "    Body_Placement = IN_SPEC\n"
            "    Kind = ELABORATE_SPEC_PROCEDURE\n"
            "    Spec_Placement = IN_SPEC\n" +
                signature_root +
                "\n"
                "  invocation construct (IC_Id_2)\n"
                "    Body_Placement = IN_SPEC\n"
                "    Kind = REGULAR_CONSTRUCT\n"
                "    Spec_Placement = IN_SPEC\n" +
                signature_f +
                "\n"
                "  invocation relation (IR_Id_1)\n"
                "    Extra = none\n"
                "    Invoker\n" +
                signature_root + "    Kind = CALL\n    Target\n" + signature_f +
                "\n"
                "ALI Tables end\n\n"
                "Invocation Graph\n\n"
                "Edges   :      1\n"
                "Roots   :      1\n"
                "Vertices:      2\n\n" +
                kinds +
                "\n"
                "invocation graph vertex (IGV_Id_1) name = p__elab_spec\n"
                "  Body_Vertex (LGV_Id_1) name = p%s\n"
                "  Construct (IC_Id_1)\n"
                "  Spec_Vertex (LGV_Id_1) name = p%s\n"
                "  Edges to targets: 1\n"
                "    invocation graph edge (IGE_Id_1)\n"
                "      Relation (IR_Id_1)\n"
                "      Target (IGV_Id_2) name = f\n\n"
                "invocation graph vertex (IGV_Id_2) name = f\n"
                "  Body_Vertex (LGV_Id_1) name = p%s\n"
                "  Construct (IC_Id_2)\n"
                "  Spec_Vertex (LGV_Id_1) name = p%s\n"
                "  Edges to targets: 0\n\n"
                "Elaboration roots: 1\n"
                "elaboration root (IGV_Id_1) name = p__elab_spec\n"
                "Invocation Graph end\n\n");
}

}  // namespace

namespace {

// Builds the block the trace writes for a vertex, as it looks for the single unit a%s: vertex 1,
// component 1, nothing pending. Each line starts with the step, the heading follows after indent
// blanks and the details two deeper. The three blanks before the step fit a one-digit number only.
std::string Vertex_Trace(int step, int indent, const std::string& text) {
  std::string prefix = "   " + std::to_string(step) + ": ";
  std::string in(static_cast<size_t>(indent), ' ');
  std::string more(static_cast<size_t>(indent + 2), ' ');
  return prefix + in + text + " (LGV_Id_1)\n" + prefix + more + "name = a%s\n" + prefix + more +
         "Component (Comp_Id_1)\n" + prefix + more + "pending strong predecessors:      0\n" +
         prefix + more + "pending weak predecessors  :      0\n" + prefix + more +
         "pending strong components  :      0\n" + prefix + more +
         "pending weak components    :      0\n";
}

TEST_F(Graphs, ElaborationTrace) {
  Read("a.ali", {{"a%s", "a.ads", "", {}}});
  Debug::Store_Underscore_Debug_Flag('T', true);
  Bindo::Elaboration_Order order;
  ASSERT_TRUE(Bind(order));
  // The same vertex passes through the trace at both levels, first among the elaborable vertices
  // of the graph, then among those of its component. Step 0 is the filling of the set, step 1 the
  // choice and elaboration of the vertex, and step 2 finds both sets empty, which ends the run.
  EXPECT_EQ(Out(), Vertex_Trace(0, 0, "add elaborable vertex") + "   1: elaborable vertices: 1\n" +
                       Vertex_Trace(1, 2, "elaborable vertex") + "   1: waiting vertices: 0\n" +
                       Vertex_Trace(1, 0, "initial best elaborable vertex") +
                       "   1: elaborating component (Comp_Id_1)\n"
                       "   1:   pending strong predecessors:      0\n"
                       "   1:   pending weak predecessors  :      0\n" +
                       Vertex_Trace(1, 0, "add elaborable component vertex") +
                       "   1:   elaborable component vertices: 1\n" +
                       Vertex_Trace(1, 4, "elaborable component vertex") +
                       "   1:   waiting component vertices: 0\n" +
                       Vertex_Trace(1, 2, "initial best elaborable vertex") +
                       Vertex_Trace(1, 2, "elaborating vertex") +
                       "   1:   elaborable component vertices: 0\n"
                       "   1:   waiting component vertices: 0\n"
                       "   2: elaborable vertices: 0\n"
                       "   2: waiting vertices: 0\n");
}

TEST_F(Graphs, CycleSearchTrace) {
  Read("a.ali", {{"a%s", "a.ads", "", {}}});
  auto g = Build();
  LGE_Id self = g->Add_Library_Edge(1, 1, Invocation_Edge, false);
  g->Discover_Components();
  // Set after the components are found, so that the text holds only the search for cycles. It is a
  // different flag from the capital T that traces elaboration.
  Debug::Store_Underscore_Debug_Flag('t', true);
  g->Discover_Cycles();
  // The phases are called directly here and not through Bind, so the text left in the buffer is
  // pushed out before it is compared.
  Output::Flush_Buffer();
  ASSERT_EQ(self, 1);
  // The indentation follows the descent: component, starting vertex, edge, the vertex it leads to,
  // and the cycle recorded there. As the edge leads back to its own start, the vertex appears
  // twice and the cycle has length 1.
  EXPECT_EQ(Out(),
            "\n"
            "component (Comp_1)\n"
            "  library graph vertex (LGV_Id_1)\n"
            "    Unit (U_Id_1) name = a%s\n"
            "    library graph edge (LGE_Id_1)\n"
            "      kind = INVOCATION_EDGE\n"
            "      Predecessor (LGV_Id_1) name = a%s\n"
            "      Successor   (LGV_Id_1) name = a%s\n"
            "      library graph vertex (LGV_Id_1)\n"
            "        Unit (U_Id_1) name = a%s\n"
            "      cycle (LGC_Id_1)\n"
            "        kind = INVOCATION_CYCLE\n"
            "        invocation edges = 1\n"
            "        length: 1\n"
            "          library graph edge (LGE_Id_1)\n");
}

}  // namespace

namespace {

TEST(Pair_Set, AgreesWithAnOrderedSetThroughInsertionsAndDeletions) {
  Bindo::Pair_Set pairs;
  std::set<uint64_t> model;
  std::mt19937_64 random(7);
  for (int step = 0; step < 200'000; ++step) {
    // Few distinct keys, so that runs of collisions form and break up.
    uint64_t key = (random() % 3000 + 1) << (step % 2 ? 32 : 0) | (random() % 4 + 1);
    switch (random() % 3) {
      case 0:
        // Insert must tell whether the key was new, as std::set does.
        ASSERT_EQ(pairs.Insert(key), model.insert(key).second);
        break;
      case 1:
        // The key is often not there, and erasing it must then change nothing. When it is there,
        // the other keys of its run must still be found afterwards.
        pairs.Erase(key);
        model.erase(key);
        break;
      default:
        ASSERT_EQ(pairs.Contains(key), model.count(key) != 0);
        break;
    }
  }
  for (uint64_t key : model) ASSERT_TRUE(pairs.Contains(key));
}

// Lists that grow in turn (so that stretches move past one another and the
// last one grows in place, and the pool itself outgrows its room), with
// removals among them, hold what vectors would, each id with its tag.
TEST(Id_Lists, AgreeWithVectorsThroughAppendsAndErasures) {
  Bindo::Id_Lists lists;
  std::vector<std::vector<int32_t>> model;
  std::mt19937 random(11);
  for (int step = 0; step < 50'000; ++step) {
    // The first step has to add a list, as there is none to choose from. After that about one step
    // in 50 adds another, so lists keep appearing while older ones grow.
    if (model.empty() || random() % 50 == 0) {
      lists.Add_List();
      model.emplace_back();
      continue;
    }
    // Later lists more often, so that the last stretch is often the one grown.
    size_t list = random() % 4 == 0 ? model.size() - 1 : random() % model.size();
    // With only 20 ids, a list soon holds the same id several times, which makes it matter which
    // one is erased.
    int32_t id = static_cast<int32_t>(random() % 20);
    if (random() % 4 == 0) {
      // Erase takes out the last occurrence of the id and closes the gap in order; an id not in
      // the list changes nothing.
      lists.Erase(list, id);
      auto at = std::find(model[list].rbegin(), model[list].rend(), id);
      // Turns the reverse iterator into a forward one on the same element: base() points one past
      // it, hence the step by next. For 3, 5, 3 and id 3 this erases the element at index 2,
      // leaving 3, 5.
      if (at != model[list].rend()) model[list].erase(std::next(at).base());
    } else {
      // The tag follows from the id, 3 giving 3007, so that the check at the end can tell a tag
      // that was parted from its id when a stretch moved or an entry was erased.
      lists.Append(list, id, static_cast<uint32_t>(id) * 1000 + 7);
      model[list].push_back(id);
    }
  }
  ASSERT_EQ(lists.List_Count(), model.size());
  for (size_t i = 0; i < model.size(); ++i) {
    std::span<const int32_t> got = lists.Of(i);
    ASSERT_EQ(std::vector<int32_t>(got.begin(), got.end()), model[i]) << i;
    std::span<const uint32_t> tags = lists.Tags_Of(i);
    ASSERT_EQ(tags.size(), got.size());
    for (size_t k = 0; k < got.size(); ++k)
      ASSERT_EQ(tags[k], static_cast<uint32_t>(got[k]) * 1000 + 7) << i << " " << k;
  }
}

}  // namespace
