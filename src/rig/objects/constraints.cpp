/*
 * Turns a blended source transform into the values that five kinds of constraint write to their
 * output ports. The kinds with a single "offset" combine it with the blend inside apply(), while
 * PoseConstraint works its offsets into each source beforehand, in sourceTransform(). Results pass
 * through the constrained object's parent frame, so they end up in its parent's space. Ports are
 * addressed by their index in the kPorts tables, so the order of a table and the port numbers used
 * in apply() must change together.
 */
#include "rig/objects/constraints.h"

#include <cmath>

#include "resources/xml_attributes.h"
#include "rig/objects/object.h"
#include "rig/objects/rotation_order.h"
#include "rig/nodes/scalar_array.h"
#include "rig/nodes/vector.h"
#include "rig/nodes/vector_array.h"

namespace pavilion::rig {

namespace {

// Shared as port 0 by all five tables, so the weights sit at the same index whatever the kind.
constexpr PortSpec kWeights = port<ScalarArray>("weights", "scalar_array");

Eigen::Vector3d valueOf(const Vector& vector) { return vector.value().matrix(); }

// The i-th vector of an array; zero past its end.
Eigen::Vector3d offsetAt(const VectorArray& offsets, std::size_t i) {
  const std::vector<Vector*>& vectors = offsets.vectors();
  return i < vectors.size() ? valueOf(*vectors[i]) : Eigen::Vector3d::Zero();
}

}  // namespace

const std::array<PortSpec, 3> PositionConstraint::kPorts = {
    kWeights, pavilion::rig::port<Vector>("offset", "vector"), pavilion::rig::outputPort<Vector>("constrained_position", "vector")};
const std::array<PortSpec, 3> OrientationConstraint::kPorts = {
    kWeights, pavilion::rig::port<Vector>("offset", "vector"), pavilion::rig::outputPort<Vector>("constrained_orientation", "vector")};
const std::array<PortSpec, 3> ScaleConstraint::kPorts = {
    kWeights, pavilion::rig::port<Vector>("offset", "vector"), pavilion::rig::outputPort<Vector>("constrained_scale", "vector")};
// The two offset arrays take ports 1 and 2, which moves the outputs to 3 and 4; the other kinds
// have theirs at 2.
const std::array<PortSpec, 5> PoseConstraint::kPorts = {
    kWeights, pavilion::rig::port<VectorArray>("position_offsets", "vector_array"),
    pavilion::rig::port<VectorArray>("orientation_offsets", "vector_array"), pavilion::rig::outputPort<Vector>("constrained_position", "vector"),
    pavilion::rig::outputPort<Vector>("constrained_orientation", "vector")};
const std::array<PortSpec, 3> AimConstraint::kPorts = {
    kWeights, pavilion::rig::port<Vector>("offset", "vector"), pavilion::rig::outputPort<Vector>("constrained_orientation", "vector")};

PositionConstraint::PositionConstraint() : Cloneable("position_constraint", kPorts) {}
OrientationConstraint::OrientationConstraint() : Cloneable("orientation_constraint", kPorts) {}
ScaleConstraint::ScaleConstraint() : Cloneable("scale_constraint", kPorts) {}
PoseConstraint::PoseConstraint() : Cloneable("pose_constraint", kPorts) {}
AimConstraint::AimConstraint() : Cloneable("aim_constraint", kPorts) {}

void PositionConstraint::apply(const TransformParts& blend, Object& constrained) {
  // The offset is added before the change to parent space, so it runs along the world axes and
  // does not turn with the parent.
  writePosition(port<Vector>(2), parentFrame(constrained), blend.position + valueOf(port<Vector>(1)));
}

void OrientationConstraint::apply(const TransformParts& blend, Object& constrained) {
  const Eigen::Quaterniond offset = eulerToQuaternion(valueOf(port<Vector>(1)), RotationOrder::XYZ);
  // Multiplying on the right turns the offset about the blended rotation's own axes.
  writeOrientation(port<Vector>(2), constrained, parentFrame(constrained), blend.rotation * offset);
}

void ScaleConstraint::apply(const TransformParts& blend, Object& constrained) {
  // Worked per component: a blended scale of 6 with an offset of 0.5 under a parent scaled by 2
  // gives 6 * 0.5 / 2 = 1.5.
  Eigen::Array3d scale = blend.scale.array() * port<Vector>(1).value() / parentFrame(constrained).parts.scale.array();
  for (double& s : scale) {
    // A zero scale divided by a zero parent scale is NaN, and is written as 0.
    if (std::isnan(s)) s = 0.0;
  }
  port<Vector>(2).set(scale);
}

TransformParts PoseConstraint::sourceTransform(std::size_t index, Object& source) {
  const Eigen::Vector3d positionOffset = offsetAt(port<VectorArray>(1), index);
  const Eigen::Vector3d orientationOffset = offsetAt(port<VectorArray>(2), index);
  // The offset is multiplied on the right of the source's world matrix, so it follows the source's
  // rotation and scale. Its angles are read in the source's own rotation order, not in fixed XYZ.
  // A source past the end of an array gets a zero offset for that part.
  const Eigen::Matrix4d offset = composeTransform(
      positionOffset, eulerToQuaternion(orientationOffset, source.rotationOrder()), Eigen::Vector3d::Ones());
  return decomposeTransform(source.worldMatrix() * offset);
}

void PoseConstraint::apply(const TransformParts& blend, Object& constrained) {
  const ParentFrame parent = parentFrame(constrained);
  // The offsets are already inside the blend, so only the change to parent space is left to do.
  writePosition(port<Vector>(3), parent, blend.position);
  writeOrientation(port<Vector>(4), constrained, parent, blend.rotation);
}

void AimConstraint::load(const tinyxml2::XMLElement* element, const NodeBuildContext& context) {
  ObjectConstraint::load(element, context);
  if (element == nullptr) return;
  // The fallbacks repeat the member's initial value, so a null element and one without these
  // attributes give the same axis.
  aimAxis_ = {resources::readRealAttribute(element, "aim_x", 0.0), resources::readRealAttribute(element, "aim_y", 0.0),
              resources::readRealAttribute(element, "aim_z", -1.0)};
}

void AimConstraint::writeAttributes(tinyxml2::XMLElement* element) const {
  ObjectConstraint::writeAttributes(element);
  resources::writeRealAttribute(element, "aim_x", aimAxis_.x());
  resources::writeRealAttribute(element, "aim_y", aimAxis_.y());
  resources::writeRealAttribute(element, "aim_z", aimAxis_.z());
}

void AimConstraint::apply(const TransformParts& blend, Object& constrained) {
  const ParentFrame parent = parentFrame(constrained);
  // The object's world position needs only its parent and its position, not
  // its orientation, which this constraint is computing.
  Vector* position = constrained.position();
  // Only the position is updated here. Updating the whole object could lead back to this
  // constraint, which is one of its inputs.
  if (position != nullptr) position->update();
  const Eigen::Vector3d local = position != nullptr ? valueOf(*position) : Eigen::Vector3d::Zero();
  const Eigen::Vector3d world = (parent.matrix * local.homogeneous()).head<3>();
  Eigen::Vector3d direction = blend.position - world;
  // An object exactly on its target has no direction to aim in; the zero vector is then passed on
  // without being normalised.
  if (direction.norm() > 0.0) direction.normalize();
  Eigen::Vector3d axis = aimAxis_;
  if (axis.norm() > 0.0) axis.normalize();
  const Eigen::Quaterniond aim = shortestRotation(axis, direction);
  const Eigen::Quaterniond offset = eulerToQuaternion(valueOf(port<Vector>(1)), RotationOrder::XYZ);
  // The offset stands on the left, unlike in OrientationConstraint, so it turns the aimed result
  // about the world axes.
  writeOrientation(port<Vector>(2), constrained, parent, offset * aim);
}

}  // namespace pavilion::rig
