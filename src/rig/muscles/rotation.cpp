#include "rig/muscles/rotation.h"

#include <Eigen/Geometry>

#include "resources/xml_attributes.h"
#include "rig/objects/object.h"
#include "rig/objects/rotation_order.h"
#include "rig/nodes/vector.h"

namespace pavilion {

Rotation::Rotation() : MuscleComponent("rotation") {}

std::unique_ptr<ControlNode> Rotation::cloneSelf() const { return std::unique_ptr<ControlNode>(new Rotation(*this)); }

void Rotation::load(const tinyxml2::XMLElement* element, const NodeBuildContext& context) {
  MuscleComponent::load(element, context);
  if (element == nullptr) return;
  const Eigen::Vector3d degrees(readRealAttribute(element, "x", 0.0), readRealAttribute(element, "y", 0.0),
                                readRealAttribute(element, "z", 0.0));
  const Eigen::AngleAxisd turn(eulerToQuaternion(degrees, RotationOrder::XYZ));
  axis_ = turn.axis();
  angle_ = turn.angle();
}

void Rotation::writeAttributes(tinyxml2::XMLElement* element) const {
  MuscleComponent::writeAttributes(element);
  const Eigen::Vector3d degrees =
      quaternionToEuler(Eigen::Quaterniond(Eigen::AngleAxisd(angle_, axis_)), RotationOrder::XYZ);
  writeRealAttribute(element, "x", degrees.x());
  writeRealAttribute(element, "y", degrees.y());
  writeRealAttribute(element, "z", degrees.z());
}

ControlNode* Rotation::resolveTarget() { return resolveAs<Object>(targetPath()); }

Object* Rotation::targetObject() const { return static_cast<Object*>(target()); }

void Rotation::apply(double activation) {
  Object* object = targetObject();
  Vector* orientation = object != nullptr ? object->orientation() : nullptr;
  if (orientation == nullptr) return;
  const RotationOrder order = object->rotationOrder();
  const Eigen::Quaterniond current = eulerToQuaternion(orientation->value().matrix(), order);
  const Eigen::Quaterniond turn(Eigen::AngleAxisd(activation * angle_, axis_));
  orientation->set(quaternionToEuler(current * turn, order).array());
}

}  // namespace pavilion
