#pragma once
// An ordered group of function nodes and nested groups.

#include "rig/nodes/control_node.h"

namespace pavilion::rig {

class FunctionGroup : public ControlNode {
 public:
  FunctionGroup();

  // Keeps the child elements that build a function or a group, in order.
  void load(const tinyxml2::XMLElement* element, const NodeBuildContext& context) override;
  std::unique_ptr<ControlNode> cloneSelf() const override;

 protected:
  FunctionGroup(const FunctionGroup& other) = default;
};

}  // namespace pavilion::rig
