/*
 * Reduces three Euler degrees to one axis and one angle at load, so that applying the component
 * only has to scale the angle by the activation. The degrees are stored beside the derived pair
 * because saving writes them back and the pair is recomputed on the next load. Each apply starts
 * from the target's current orientation, so turns by several components on one object build on
 * each other.
 */
#include "rig/muscles/rotation.h"

#include <cmath>
#include <string>

#include <Eigen/Geometry>

#include "resources/xml_attributes.h"
#include "rig/nodes/checked_attribute.h"
#include "rig/objects/object.h"
#include "rig/objects/rotation_order.h"
#include "rig/nodes/vector.h"

namespace pavilion::rig {

namespace {

constexpr double kFullTurn = 2.0 * 3.141592653589793;

struct Turn {
  Eigen::Vector3d axis = Eigen::Vector3d::UnitX();
  double angle = 0.0;
};

Turn turnOf(const Eigen::Vector3d& degrees) {
  Turn turn;
  int turning = 0;
  for (int i = 0; i < 3; ++i) {
    if (degrees[i] == 0.0) continue;
    ++turning;
    turn.axis = Eigen::Vector3d::Unit(i);
    turn.angle = degreesToRadians(degrees[i]);
  }
  // With no turning axis this is the X axis and angle 0. With one, the sign stays in the angle:
  // -90 on y gives +Y and minus a quarter turn.
  if (turning <= 1) return turn;
  // Several axes: the combined rotation's axis, pointing along the degrees,
  // and of the angles that end on it (2 pi apart) the one nearest to the
  // degrees' length, so that large turns keep their size.
  const Eigen::AngleAxisd principal(eulerToQuaternion(degrees, RotationOrder::XYZ));
  // A combined angle of exactly 0 has no axis of its own, so the degrees' direction stands in.
  turn.axis = principal.angle() > 0.0 ? principal.axis() : degrees.normalized();
  turn.angle = principal.angle();
  // Negating both axis and angle describes the same rotation, so this only picks the direction.
  if (turn.axis.dot(degrees) < 0.0) {
    turn.axis = -turn.axis;
    turn.angle = -turn.angle;
  }
  const double size = degreesToRadians(degrees.norm());
  // Whole turns leave the end orientation as it is. With an angle of 1 and a size of 7 radians, 6
  // / 6.28 rounds to 1 and the angle becomes 7.28.
  turn.angle += kFullTurn * std::round((size - turn.angle) / kFullTurn);
  return turn;
}

}  // namespace

Rotation::Rotation() : MuscleComponent("rotation") {}

std::unique_ptr<ControlNode> Rotation::cloneSelf() const { return std::unique_ptr<ControlNode>(new Rotation(*this)); }

void Rotation::load(const tinyxml2::XMLElement* element, const NodeBuildContext& context) {
  MuscleComponent::load(element, context);
  if (element == nullptr) return;
  const std::string owner = "rotation " + targetPath();
  const char* const names[] = {"x", "y", "z"};
  // A missing or refused component counts as 0 and the other two still apply.
  for (int i = 0; i < 3; ++i) degrees_[i] = readCheckedReal(element, names[i], kAnyFinite, owner).value_or(0.0);
  const Turn turn = turnOf(degrees_);
  axis_ = turn.axis;
  angle_ = turn.angle;
}

void Rotation::writeAttributes(tinyxml2::XMLElement* element) const {
  MuscleComponent::writeAttributes(element);
  resources::writeRealAttribute(element, "x", degrees_.x());
  resources::writeRealAttribute(element, "y", degrees_.y());
  resources::writeRealAttribute(element, "z", degrees_.z());
}

ControlNode* Rotation::resolveTarget() { return resolveAs<Object>(targetPath()); }

Object* Rotation::targetObject() const { return static_cast<Object*>(target()); }

void Rotation::apply(double activation) {
  Object* object = targetObject();
  Vector* orientation = object != nullptr ? object->orientation() : nullptr;
  if (orientation == nullptr) return;
  const RotationOrder order = object->rotationOrder();
  const Eigen::Quaterniond current = eulerToQuaternion(orientation->value().matrix(), order);
  // The turn is multiplied on the right, so its axis is taken in the object's already turned
  // frame, not its parent's.
  const Eigen::Quaterniond turn(Eigen::AngleAxisd(activation * angle_, axis_));
  orientation->set(quaternionToEuler(current * turn, order).array());
}

}  // namespace pavilion::rig
