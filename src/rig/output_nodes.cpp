/*
 * Gathers the nodes to output by a recursive walk from the rig's root, and yields an empty list
 * when there is no root. Selection 1 also fills each chosen node's channel list.
 */
#include "rig/output_nodes.h"

#include "rig/base_rig.h"
#include "rig/control_rig.h"
#include "rig/control_rig_root.h"
#include "rig/nodes/scalar.h"

namespace pavilion::rig {

namespace {

void visit(ControlNode& node, int selection, std::vector<ControlNode*>& nodes) {
  // Clearing comes before the selection test, so nodes that are not chosen also lose the channels
  // left by an earlier walk.
  node.channels().clear();
  node.channelBuffer().clear();
  if (selection == 0) {
    if (node.channelKind() == ChannelKind::Transform || node.channelKind() == ChannelKind::WeightArray) {
      nodes.push_back(&node);
    }
  } else if (selection == 1 && node.unique()) {
    std::vector<Scalar*> scalars;
    node.collectScalars(scalars, ScalarSelection{.free = true});
    if (!scalars.empty()) {
      node.channels().assign(scalars.begin(), scalars.end());
      nodes.push_back(&node);
    }
  }
  for (std::size_t i = 0; i < node.childCount(); ++i) visit(*node.childNode(i), selection, nodes);
}

}  // namespace

std::vector<ControlNode*> collectOutputNodes(ControlRig& rig, int selection) {
  std::vector<ControlNode*> nodes;
  ControlRigRoot* root = rig.root();
  if (root == nullptr) return nodes;
  if (selection == 0 && rig.baseRig() != nullptr) rig.baseRig()->link();
  visit(*root, selection, nodes);
  return nodes;
}

}  // namespace pavilion::rig
