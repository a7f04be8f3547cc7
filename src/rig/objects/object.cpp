/*
 * Combines position, orientation, scale and two extra rotations into local and world matrices for
 * a node in an object hierarchy, and reports its change from rest as nine channel values. load()
 * creates the ports and children, and bindChildren() rebuilds the typed lists from them.
 * Constraints are added as inputs of the object. worldMatrix() updates the node, multiplies
 * through the parents and caches the result by generation, while evaluate() and rootChanged() keep
 * the stamps that decide when that cache may be used or filled.
 */
#include "rig/objects/object.h"

#include <cmath>

#include <tinyxml2.h>

#include "resources/xml_attributes.h"
#include "rig/nodes/control_node_factory.h"
#include "rig/nodes/node_lists.h"
#include "rig/objects/object_constraint.h"
#include "rig/nodes/scalar_array.h"
#include "rig/nodes/vector.h"
#include "rig/nodes/vector_array.h"

namespace pavilion::rig {

// The accessors below pick ports by index, so this order must match them.
const std::array<PortSpec, 5> Object::kPorts = {
    port<Vector>("position", "vector"),
    port<Vector>("orientation", "vector"),
    port<Vector>("scale", "vector", PortDefault::One),
    port<Vector>("joint_orientation", "vector"),
    port<Vector>("rotation_axis", "vector"),
};

namespace {

Eigen::Vector3d valueOf(const Vector* vector) {
  return vector != nullptr ? Eigen::Vector3d(vector->value().matrix()) : Eigen::Vector3d::Zero();
}

}  // namespace

Object::Object() : ControlNode("object") {}

// Typed lists, constraints and the cached matrix are left out, because they belong to the
// original's children, inputs and place in the tree.
Object::Object(const Object& other)
    : ControlNode(other), ports_(other.ports_), rotationOrder_(other.rotationOrder_) {}

std::unique_ptr<ControlNode> Object::cloneSelf() const { return std::unique_ptr<ControlNode>(new Object(*this)); }

void Object::load(const tinyxml2::XMLElement* element, const NodeBuildContext& context) {
  ControlNode::load(element, context);
  if (element != nullptr) {
    rotationOrder_ = parseRotationOrder(resources::readStringAttribute(element, "rotation_order", "XYZ"));
    // Either attribute selects transform channels; saving writes "joint" for both.
    if (resources::readBoolAttribute(element, "joint", false) || resources::readBoolAttribute(element, "deformer", false)) {
      setChannelKind(ChannelKind::Transform);
    }
  }
  ports_.load(*this, element, context);
  // The ports load with the default handed to this object, while the other children start again
  // from 0, so an inherited default goes no further down.
  const NodeBuildContext plain = context.withDefault(0.0);
  for (const char* tag : {"scalar_array", "vector_array", "object"}) {
    const std::size_t before = childCount();
    loadChildrenByTag(*this, element, tag, plain);
    // Counting from the earlier total marks just the children added for this tag and leaves the
    // port vectors alone.
    for (std::size_t i = before; i < childCount(); ++i) childNode(i)->setParentDriven();
  }
  bindChildren();
}

void Object::bindChildren() {
  ports_.bind(*this);
  scalarArrays_ = childrenOf<ScalarArray>(*this);
  vectorArrays_ = childrenOf<VectorArray>(*this);
  objects_ = childrenOf<Object>(*this);
}

void Object::writeAttributes(tinyxml2::XMLElement* element) const {
  if (rotationOrder_ != RotationOrder::XYZ) {
    resources::writeStringAttribute(element, "rotation_order", rotationOrderName(rotationOrder_));
  }
  if (channelKind() == ChannelKind::Transform) resources::writeBoolAttribute(element, "joint", true);
}

// The unchecked cast relies on kPorts declaring every port as a Vector. An unbound port stays
// null.
Vector* Object::portVector(std::size_t index) const { return static_cast<Vector*>(ports_.at(index)); }
Vector* Object::position() const { return portVector(0); }
Vector* Object::orientation() const { return portVector(1); }
Vector* Object::scale() const { return portVector(2); }
Vector* Object::jointOrientation() const { return portVector(3); }
Vector* Object::rotationAxis() const { return portVector(4); }

std::vector<ObjectConstraint*> Object::constraints() const {
  std::vector<ObjectConstraint*> list;
  for (ControlNode* node : constraints_) list.push_back(static_cast<ObjectConstraint*>(node));
  return list;
}

void Object::addConstraint(ObjectConstraint* constraint) {
  if (constraint == nullptr) return;
  constraints_.insert(constraint);
  addInput(constraint);
}

void Object::unlinkInput(ControlNode* node) {
  ControlNode::unlinkInput(node);
  // Without this, constraints() would go on returning a node that is no longer an input, perhaps
  // one already destroyed.
  constraints_.erase(node);
}

Object* Object::parentObject() const { return dynamic_cast<Object*>(parentNode()); }

Eigen::Quaterniond Object::localRotation() const {
  // Read from the right: a point is turned by the rotation axis, then the orientation, then the
  // joint orientation. The last is always XYZ, whatever rotationOrder_ says.
  return eulerToQuaternion(valueOf(jointOrientation()), RotationOrder::XYZ) *
         eulerToQuaternion(valueOf(orientation()), rotationOrder_) *
         eulerToQuaternion(valueOf(rotationAxis()), rotationOrder_);
}

Eigen::Matrix4d Object::localMatrix() const {
  // valueOf() reads a missing vector as zero, which would flatten the object, so a missing scale
  // becomes ones.
  const Eigen::Vector3d scaling = scale() != nullptr ? valueOf(scale()) : Eigen::Vector3d::Ones();
  return composeTransform(valueOf(position()), localRotation(), scaling);
}

Eigen::Matrix4d Object::parentWorldMatrix() {
  Object* parent = parentObject();
  return parent != nullptr ? parent->worldMatrix() : Eigen::Matrix4d::Identity();
}

Eigen::Matrix4d Object::worldMatrix() {
  // Updating comes before the cache test, so that the local values are current and evaluate() has
  // had the chance to set its stamp.
  update();
  const std::uint32_t current = generation();
  if (worldGeneration_ == current) return world_;
  Object* parent = parentObject();
  const Eigen::Matrix4d world =
      (parent != nullptr ? parent->worldMatrix() : Eigen::Matrix4d::Identity()) * localMatrix();
  // Asked for while this object or a parent is still evaluating (from a
  // constraint it depends on), the matrix may yet change: not kept then.
  if (evaluatedGeneration_ == current && (parent == nullptr || parent->worldGeneration_ == current)) {
    // The parent's stamp was refreshed by its worldMatrix() call above only if its own result was
    // final, so one unfinished ancestor keeps every object below it from caching.
    world_ = world;
    worldGeneration_ = current;
  }
  return world;
}

void Object::evaluate() {
  ControlNode::evaluate();
  // Stamped after the base call, so a worldMatrix() request made during it does not store its
  // result.
  evaluatedGeneration_ = generation();
}

void Object::rootChanged() {
  ControlNode::rootChanged();
  // A value other than the current generation makes both stamps stale, so the matrix is rebuilt
  // under the new parents even within the same generation.
  worldGeneration_ = evaluatedGeneration_ = generation() - 1;
}

bool Object::transformComplete() const {
  for (const Vector* vector : {position(), orientation(), scale()}) {
    if (vector == nullptr || !vector->complete()) return false;
  }
  return true;
}

std::span<ControlNode* const> Object::channelNodes() const {
  // Channels listed explicitly take precedence over the nine built from the transform.
  if (channelKind() != ChannelKind::Transform || !channels().empty()) return ControlNode::channelNodes();
  if (!transformComplete()) return {};
  std::size_t i = 0;
  for (const Vector* vector : {position(), orientation(), scale()}) {
    // The order is position, orientation, scale, each as x, y, z, and must match channelValues().
    // The returned span views this member, so it must not outlive the object.
    for (ControlNode* component : {vector->x(), vector->y(), vector->z()}) transformChannels_[i++] = component;
  }
  return transformChannels_;
}

const std::vector<float>& Object::channelValues() {
  if (channelKind() != ChannelKind::Transform || !channels().empty() || !transformComplete()) {
    return ControlNode::channelValues();
  }
  // A position of 5 with a rest of 3 gives 2.
  const Eigen::Array3d translation = position()->value() - position()->rest();
  const Eigen::Quaterniond rest = eulerToQuaternion(orientation()->rest().matrix(), rotationOrder_);
  const Eigen::Quaterniond current = eulerToQuaternion(orientation()->value().matrix(), rotationOrder_);
  // The turn is taken between the two rotations, because subtracting Euler angles does not in
  // general give the rotation from one to the other. At rest it is the identity.
  const Eigen::Vector3d rotation = quaternionToEuler(inverseRotation(rest) * current, rotationOrder_);
  // Scale is a ratio: 3 with a rest of 2 gives 1.5, and an unchanged nonzero scale gives 1. Zero
  // over zero is NaN and becomes 0 below.
  Eigen::Array3d scaling = scale()->value() / scale()->rest();
  for (double& s : scaling) {
    if (std::isnan(s)) s = 0.0;
  }
  std::vector<float>& values = channelBuffer();
  // Entries 0 to 2 hold translation, 3 to 5 rotation and 6 to 8 scale.
  values.resize(9);
  for (int i = 0; i < 3; ++i) {
    values[i] = static_cast<float>(translation[i]);
    values[3 + i] = static_cast<float>(rotation[i]);
    values[6 + i] = static_cast<float>(scaling[i]);
  }
  return values;
}

}  // namespace pavilion::rig
