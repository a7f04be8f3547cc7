#pragma once
// What a muscle does to the base rig when it is active: the base of
// Translation and Rotation. A component with sign "false" acts only for the
// negative half of a bidirectional muscle.

#include <string>

#include "rig/nodes/control_node.h"

namespace pavilion::rig {

class MuscleComponent : public ControlNode {
 public:
  bool positive() const { return positive_; }
  const std::string& targetPath() const { return targetPath_; }

  // Acts on the target with this activation (the muscle's value, negated
  // for negative components).
  virtual void apply(double activation) = 0;

  void load(const tinyxml2::XMLElement* element, const NodeBuildContext& context) override;
  // The component is evaluated by its muscle; its target depends on it.
  void link() override;

 protected:
  explicit MuscleComponent(std::string tag);
  MuscleComponent(const MuscleComponent& other);

  void writeAttributes(tinyxml2::XMLElement* element) const override;
  // The target node of the class's kind; null when it is not one.
  virtual ControlNode* resolveTarget() = 0;
  // The resolved target while it exists, else null.
  ControlNode* target() const;

 private:
  bool positive_ = true;
  std::string targetPath_;
  NodeRef<ControlNode> target_;
};

}  // namespace pavilion::rig
