// The locations that the subtree of a node covers in the node's own source
// (declared with the source locations, source/sinput.h).
#include "source/sinput.h"
#include "tree/atree.h"
#include "tree/errout_spans.h"

namespace Sinput {

Location_Range Location_Range_Of_Node(Types::Node_Id node) {
  const Source_Ptr own = Atree::Sloc_Of(node);
  const Source_Index source = Source_Index_Of(own);
  Location_Range range{own, own};
  // Every child field is walked in the order of its kind; a node of another
  // source (an instantiation or inlined copy) is left out with its subtree.
  Errout::Traverse_Syntactic_Tree(node, [&](Types::Node_Id m) {
    const Source_Ptr l = Atree::Sloc_Of(Atree::Original_Of(m));
    if (Source_Index_Of(l) != source) return Errout::Traverse_Result::Skip;
    if (l >= 0) {
      if (l < range.First) {
        range.First = l;
      } else if (l > range.Last) {
        range.Last = l;
      }
    }
    return Errout::Traverse_Result::Descend;
  });
  return range;
}

}  // namespace Sinput
