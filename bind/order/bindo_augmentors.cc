#include "bind/order/bindo_augmentors.h"

#include <vector>

#include "bind/order/bindo_phases.h"
#include "core/debug.h"
#include "core/output.h"

namespace Bindo {

int32_t Vertices_Visited = 0;
int32_t Longest_Path = 0;

namespace {

bool Is_Internal_Controlled(ALI::Relation_Kind kind) {
  return kind == ALI::Internal_Controlled_Adjustment ||
         kind == ALI::Internal_Controlled_Finalization ||
         kind == ALI::Internal_Controlled_Initialization;
}

// The depth-first walk from one root, on an explicit stack that visits in
// the order a recursive walk would.
// VISITED holds, for each vertex, the number of the last walk that visited
// it: a walk's visited set is made empty by taking a new number.
// One step of a walk: an invoker reached and the next of its edges.
struct Frame {
  IGV_Id Invoker;
  LGV_Id Vertex;  // the invoker's body vertex
  bool Task;
  bool Controlled;
  int32_t Length;
  size_t Next;
};

// FRAMES: the walk's stack, empty, kept from walk to walk.
void Augment_From_Root(Invocation_Graph& g, IGV_Id root, std::vector<int32_t>& visited,
                       int32_t walk, std::vector<Frame>& frames) {
  Library_Graph& lg = g.Owner_Library_Graph();
  LGV_Id b = g.Body_Vertex(root);
  if (lg.Lacks_Elaboration_Code(b)) return;
  auto visit = [&](IGV_Id invoker, LGV_Id previous, bool task, bool controlled, int32_t length) {
    if (visited[static_cast<size_t>(invoker)] == walk) return;
    visited[static_cast<size_t>(invoker)] = walk;
    ++Vertices_Visited;
    if (length + 1 > Longest_Path) Longest_Path = length + 1;
    LGV_Id v = g.Body_Vertex(invoker);
    if (v != previous && !(v == b && controlled)) lg.Add_Library_Edge(v, b, Invocation_Edge, task);
    frames.push_back({invoker, v, task, controlled, length, 0});
  };
  visit(root, b, false, false, 0);
  while (!frames.empty()) {
    Frame& f = frames.back();
    const std::span<const uint32_t> out = g.Target_Words_Of(f.Invoker);
    if (f.Next >= out.size()) {
      frames.pop_back();
      continue;
    }
    const uint32_t word = out[f.Next++];
    ALI::Relation_Kind k = Invocation_Graph::Word_Kind(word);
    Frame current = f;
    visit(Invocation_Graph::Word_Target(word), current.Vertex,
          current.Task || k == ALI::Task_Activation,
          current.Controlled || Is_Internal_Controlled(k), current.Length + 1);
  }
}

}  // namespace

void Library_Graph_Augmentation(Invocation_Graph* graph) {
  if (graph == nullptr) return;
  Phase_Start_Text(Library_Graph_Augmentation_Phase);
  Vertices_Visited = 0;
  Longest_Path = 0;
  std::vector<int32_t> visited(static_cast<size_t>(graph->Vertex_Count()) + 1, 0);
  int32_t walk = 0;
  std::vector<Frame> frames;
  for (IGV_Id root : graph->Elaboration_Roots())
    Augment_From_Root(*graph, root, visited, ++walk, frames);
  if (Debug::Underscore_Flag('L')) {
    Output::Put_String_Line("Library Graph Augmentation");
    Output::Put_Line_End();
    Output::Put_String("Vertices visited   : ");
    Put_Int_In_Field(Vertices_Visited, 6);
    Output::Put_Line_End();
    Output::Put_String("Longest path length: ");
    Put_Int_In_Field(Longest_Path, 6);
    Output::Put_Line_End();
    Output::Put_Line_End();
    Output::Put_String_Line("Library Graph Augmentation end");
    Output::Put_Line_End();
  }
  Phase_End_Text(Library_Graph_Augmentation_Phase);
}

}  // namespace Bindo
