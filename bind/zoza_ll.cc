#include "bind/zoza_ll.h"

#include "bind/chained_map.h"

namespace Zoza_LL {

bool Analyser_Mode = false;

namespace {

using Node_Map = Chained_Map::Map<Node_Id, Node_Id, 4096>;

Node_Map& Nodes() {
  static Node_Map map;
  return map;
}

}  // namespace

void Initialize() {
  Nodes().Reset();
  Analyser_Mode = false;
}

Node_Id Get_Zoza_Node(Node_Id node) { return Nodes().Get(node).value_or(Types::Empty); }

void Set_Zoza_Node(Node_Id node, Node_Id zoza) { Nodes().Set(node, zoza); }

void Copy_Zoza_Node(Node_Id source, Node_Id target) {
  const bool copy = source != Types::Empty && Analyser_Mode;
  Nodes().Set(target, copy ? Get_Zoza_Node(source) : Types::Empty);
}

}  // namespace Zoza_LL
