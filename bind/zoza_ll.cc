/*
 * Links one tree node to another through a single static map, built on first use, that lookups,
 * checked sets and mode-dependent copies share; Initialize empties it and also turns the mode off.
 */
#include "bind/zoza_ll.h"

#include "bind/chained_map.h"
#include "tree/atree.h"
#include "tree/tree_tables.h"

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

// Two steps are needed so that __LINE__ becomes its number before # turns it into text.
#define ZOZA_LL_SITE_TEXT(line) "zoza_ll.cc:" #line
#define ZOZA_LL_SITE(line) ZOZA_LL_SITE_TEXT(line)

void Set_Zoza_Node(Node_Id node, Node_Id zoza) {
  const uint8_t kind = Atree::Nkind_Of(zoza);
  Types::Internal_Check(
      zoza == Types::Empty || (Atree::Node_Exists(zoza) && kind >= Sinfo::Nodes::ZOZA_Kinds_First &&
                               kind <= Sinfo::Nodes::ZOZA_Kinds_Last),
      ZOZA_LL_SITE(__LINE__));
  Nodes().Set(node, zoza);
}

void Copy_Zoza_Node(Node_Id source, Node_Id target) {
  const bool copy = source != Types::Empty && Analyser_Mode;
  Nodes().Set(target, copy ? Get_Zoza_Node(source) : Types::Empty);
}

}  // namespace Zoza_LL
