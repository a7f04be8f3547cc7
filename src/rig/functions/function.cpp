/*
 * Connects a function node to its ports: load and bindChildren hand them the node, and evaluate
 * skips compute until all are in place.
 */
#include "rig/functions/function.h"

namespace pavilion::rig {

Function::Function(std::string tag, std::span<const PortSpec> ports) : ControlNode(std::move(tag)), ports_(ports) {}

void Function::load(const tinyxml2::XMLElement* element, const NodeBuildContext& context) {
  ControlNode::load(element, context);
  ports_.load(*this, element, context);
}

void Function::bindChildren() { ports_.bind(*this); }

void Function::evaluate() {
  if (ports_.complete()) compute();
}

}  // namespace pavilion::rig
