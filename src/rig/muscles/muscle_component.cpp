#include "rig/muscles/muscle_component.h"

#include "logging/log.h"
#include "resources/xml_attributes.h"

namespace pavilion::rig {

MuscleComponent::MuscleComponent(std::string tag) : ControlNode(std::move(tag)) {}

MuscleComponent::MuscleComponent(const MuscleComponent& other)
    : ControlNode(other),
      positive_(other.positive_),
      targetPath_(other.target() != nullptr ? other.target()->rootedPath() : other.targetPath_) {}

void MuscleComponent::load(const tinyxml2::XMLElement* element, const NodeBuildContext& context) {
  ControlNode::load(element, context);
  // Driven by the muscle that holds it: evaluating it evaluates the muscle.
  setParentDriven();
  if (element == nullptr) return;
  positive_ = resources::readBoolAttribute(element, "sign", true);
  targetPath_ = resources::readStringAttribute(element, "target", "");
}

void MuscleComponent::link() {
  ControlNode::link();
  if (target_ != nullptr) return;
  ControlNode* node = resolveTarget();
  if (node == nullptr) {
    PAV_LOG(Error) << "Target not found: " << targetPath_;
    return;
  }
  target_ = node;
  node->addInput(this);
}

ControlNode* MuscleComponent::target() const {
  // The target lists this component among its inputs for as long as it
  // exists; a destroyed target has left the dependents.
  if (target_ == nullptr || dependents().count(target_.get()) == 0) return nullptr;
  return target_;
}

void MuscleComponent::writeAttributes(tinyxml2::XMLElement* element) const {
  if (!positive_) resources::writeBoolAttribute(element, "sign", false);
  const ControlNode* node = target();
  const std::string path = node != nullptr ? node->rootedPath() : targetPath_;
  if (!path.empty()) resources::writeStringAttribute(element, "target", path);
}

}  // namespace pavilion::rig
