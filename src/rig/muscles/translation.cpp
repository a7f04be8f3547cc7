/*
 * Reads one amount at load and adds it, scaled by the activation, to whatever value the target
 * scalar holds at that moment. Because each apply starts from the present value, several
 * components on one scalar add up, and repeated applies accumulate.
 */
#include "rig/muscles/translation.h"

#include "resources/xml_attributes.h"
#include "rig/nodes/scalar.h"

namespace pavilion::rig {

Translation::Translation() : MuscleComponent("translation") {}

std::unique_ptr<ControlNode> Translation::cloneSelf() const {
  return std::unique_ptr<ControlNode>(new Translation(*this));
}

void Translation::load(const tinyxml2::XMLElement* element, const NodeBuildContext& context) {
  MuscleComponent::load(element, context);
  if (element != nullptr) amount_ = resources::readRealAttribute(element, "translation", 0.0);
}

void Translation::writeAttributes(tinyxml2::XMLElement* element) const {
  MuscleComponent::writeAttributes(element);
  resources::writeRealAttribute(element, "translation", amount_);
}

ControlNode* Translation::resolveTarget() { return resolveAs<Scalar>(targetPath()); }

Scalar* Translation::targetScalar() const { return static_cast<Scalar*>(target()); }

void Translation::apply(double activation) {
  Scalar* scalar = targetScalar();
  if (scalar == nullptr || scalar->mode() == ScalarMode::Set) return;
  // From a value of 10, an amount of 4 at activation 0.5 asks for 12.
  scalar->force(scalar->value() + activation * amount_);
}

}  // namespace pavilion::rig
