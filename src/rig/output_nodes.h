#pragma once
// The nodes whose channels a player hands to the host, chosen by the output
// node selection:
// 0: transform objects and weight arrays (the base rig is linked first);
// 1: every node forming its own channel group (a muscle, say) that has free
//    scalars in its subtree, with those scalars as its channel list;
// anything else: none.

#include <vector>

namespace pavilion::rig {

class ControlNode;
class ControlRig;

// Walks the rig from its root, each node before its children, emptying
// every node's channel list and value buffer on the way.
std::vector<ControlNode*> collectOutputNodes(ControlRig& rig, int selection);

}  // namespace pavilion::rig
