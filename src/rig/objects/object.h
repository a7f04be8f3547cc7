#pragma once
// A transform node of the rig's scene (a joint, a deformer or an
// intermediate transform): position, orientation and scale relative to its
// parent object, child objects and extra arrays. Transform outputs hand the
// host nine channels (tx..tz, rx..rz, sx..sz) measured against the rest pose.

#include <array>
#include <cstdint>
#include <set>

#include <Eigen/Geometry>

#include "rig/nodes/control_node.h"
#include "rig/nodes/node_ports.h"
#include "rig/nodes/node_ref.h"
#include "rig/objects/rotation_order.h"
#include "rig/objects/transform_math.h"

namespace pavilion::rig {

class ObjectConstraint;
class ScalarArray;
class Vector;
class VectorArray;

class Object : public ControlNode {
 public:
  Object();

  Vector* position() const;
  Vector* orientation() const;
  Vector* scale() const;
  Vector* jointOrientation() const;
  Vector* rotationAxis() const;
  RotationOrder rotationOrder() const { return rotationOrder_; }
  void setRotationOrder(RotationOrder order) { rotationOrder_ = order; }

  const std::vector<ScalarArray*>& scalarArrays() const { return scalarArrays_.get(); }
  const std::vector<VectorArray*>& vectorArrays() const { return vectorArrays_.get(); }
  const std::vector<Object*>& objects() const { return objects_.get(); }
  // The constraints whose constrained object this is.
  std::vector<ObjectConstraint*> constraints() const;
  // Registers a constraint, which also becomes an input of this object.
  void addConstraint(ObjectConstraint* constraint);

  // R(joint orientation, XYZ) * R(orientation, order) * R(rotation axis,
  // order), from the current values.
  Eigen::Quaterniond localRotation() const;
  // T(position) * R * S(scale).
  Eigen::Matrix4d localMatrix() const;
  // The parent object's world matrix times the local one; evaluates this
  // object (and so its parents) first. Once the object and its parents have
  // evaluated in the current generation the matrix is kept for the rest of
  // it, so every constraint and child reads it without composing again.
  Eigen::Matrix4d worldMatrix();
  // The world matrix of the parent object; identity under a non-object.
  Eigen::Matrix4d parentWorldMatrix();
  Object* parentObject() const;

  void load(const tinyxml2::XMLElement* element, const NodeBuildContext& context) override;
  std::unique_ptr<ControlNode> cloneSelf() const override;
  void bindChildren() override;
  void unlinkInput(ControlNode* node) override;
  std::span<ControlNode* const> channelNodes() const override;
  // Transform outputs: position - rest position; the Euler angles of
  // q_rest^-1 * q_current of the orientation; scale / rest scale (0/0 gives 0).
  const std::vector<float>& channelValues() override;

  static const std::array<PortSpec, 5> kPorts;

 protected:
  Object(const Object& other);

  void writeAttributes(tinyxml2::XMLElement* element) const override;
  // Marks the object evaluated in this generation (its world matrix may be kept).
  void evaluate() override;
  void rootChanged() override;

 private:
  Vector* portVector(std::size_t index) const;
  // Position, orientation and scale, each with its three components.
  bool transformComplete() const;

  NodePorts ports_{kPorts};
  NodeRefs<ScalarArray> scalarArrays_;
  NodeRefs<VectorArray> vectorArrays_;
  NodeRefs<Object> objects_;
  // Kept as plain nodes: a constraint being destroyed unregisters itself
  // through unlinkInput when only its node part is left.
  std::set<ControlNode*> constraints_;
  RotationOrder rotationOrder_ = RotationOrder::XYZ;
  // The x, y, z of position, orientation and scale, refreshed by channelNodes.
  mutable std::array<ControlNode*, 9> transformChannels_{};
  // The world matrix kept for generation worldGeneration_, and the last
  // generation in which the object finished evaluating.
  Eigen::Matrix4d world_ = Eigen::Matrix4d::Identity();
  std::uint32_t worldGeneration_ = UINT32_MAX;
  std::uint32_t evaluatedGeneration_ = UINT32_MAX;
};

}  // namespace pavilion::rig
