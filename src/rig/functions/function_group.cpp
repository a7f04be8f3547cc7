/*
 * Loads a group by building each child element through the factory and keeping those that fit.
 */
#include "rig/functions/function_group.h"

#include <tinyxml2.h>

#include "rig/nodes/control_node_factory.h"
#include "rig/functions/function.h"

namespace pavilion::rig {

FunctionGroup::FunctionGroup() : ControlNode("function_group") {}

std::unique_ptr<ControlNode> FunctionGroup::cloneSelf() const {
  return std::unique_ptr<ControlNode>(new FunctionGroup(*this));
}

void FunctionGroup::load(const tinyxml2::XMLElement* element, const NodeBuildContext& context) {
  ControlNode::load(element, context);
  if (element == nullptr) return;
  for (const tinyxml2::XMLElement* c = element->FirstChildElement(); c != nullptr; c = c->NextSiblingElement()) {
    std::unique_ptr<ControlNode> node = context.factory.create(*c, context);
    // A null result fails both casts, and a node of another type is destroyed when the iteration
    // ends, so other elements drop out without stopping the load.
    if (dynamic_cast<Function*>(node.get()) != nullptr || dynamic_cast<FunctionGroup*>(node.get()) != nullptr) {
      addChild(std::move(node));
    }
  }
}

}  // namespace pavilion::rig
