/*
 * Loads the scene and function ports, and keeps a flat list of the nodes that hand out channels so
 * that evaluation need not walk the tree. The list holds references into the tree, so link and
 * prune rebuild it after their base class steps.
 */
#include "rig/base_rig.h"

#include <tinyxml2.h>

#include "resources/xml_attributes.h"
#include "rig/functions/function_group.h"
#include "rig/objects/object.h"
#include "rig/nodes/scalar.h"

namespace pavilion::rig {

// The order is fixed: scene() reads port 0 and functions() port 1, each with an unchecked
// static_cast.
const std::array<PortSpec, 2> BaseRig::kPorts = {
    port<Object>("scene", "object"),
    port<FunctionGroup>("functions", "function_group"),
};

BaseRig::BaseRig() : RigSection("base_rig") {}

std::unique_ptr<ControlNode> BaseRig::cloneSelf() const { return std::unique_ptr<ControlNode>(new BaseRig(*this)); }

Object* BaseRig::scene() const { return static_cast<Object*>(ports_.at(0)); }

FunctionGroup* BaseRig::functions() const { return static_cast<FunctionGroup*>(ports_.at(1)); }

void BaseRig::load(const tinyxml2::XMLElement* element, const NodeBuildContext& context) {
  ControlNode::load(element, context);
  if (element != nullptr) basePoseSet_ = resources::readBoolAttribute(element, "base_pose_set", false);
  ports_.load(*this, element, context);
}

void BaseRig::bindChildren() { ports_.bind(*this); }

void BaseRig::finishBuild(bool copied) {
  if (copied) sortChildren();
}

void BaseRig::writeAttributes(tinyxml2::XMLElement* element) const {
  // Written only when true, since load reads a missing attribute as false.
  if (basePoseSet_) resources::writeBoolAttribute(element, "base_pose_set", true);
}

void BaseRig::collectOutputs() {
  std::vector<ControlNode*> list;
  std::vector<ControlNode*> pending{this};
  while (!pending.empty()) {
    ControlNode* node = pending.back();
    pending.pop_back();
    if (node->channelKind() == ChannelKind::Transform || node->channelKind() == ChannelKind::WeightArray) {
      list.push_back(node);
    }
    // Children go on the stack in reverse so that the first is popped first: with children A and
    // B, A's whole subtree is visited before B.
    for (std::size_t i = node->childCount(); i > 0; --i) pending.push_back(node->childNode(i - 1));
  }
  outputs_ = std::move(list);
}

void BaseRig::link() {
  RigSection::link();
  collectOutputs();
}

bool BaseRig::prune() {
  analyseVariability();
  const bool invariant = ControlNode::prune();
  // Pruning can delete nodes that the old list refers to, so it must be collected again before the
  // next evaluateOutputs().
  collectOutputs();
  return invariant;
}

void BaseRig::evaluateOutputs() {
  for (ControlNode* node : outputs_) node->update();
}

void BaseRig::setRest(bool keepNeutral) {
  ControlNode::setRest(keepNeutral);
  basePoseSet_ = true;
}

}  // namespace pavilion::rig
